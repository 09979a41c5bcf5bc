#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a program of the Windows build under Wine, for CTest: wine-run.sh <wine64>
# <program> [arguments]. The caller gives WINEPREFIX (a private one) and WINEPATH;
# Wine's own chatter stays out of the test's output.
set -eu
wine=$1
shift
# The Linux tests' platform plugin is no Windows one.
unset QT_QPA_PLATFORM
export WINEDEBUG="${WINEDEBUG:--all}"
case "$1" in
*/tst_*.exe) ;;
*) exec "$wine" "$@" ;;
esac
# A Qt test without a console window of its own logs through OutputDebugString,
# which nobody reads here: its log goes to a file, shown when it ends.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
"$wine" "$@" -o "Z:$log,txt" || status=$?
cat "$log"
exit "$status"
