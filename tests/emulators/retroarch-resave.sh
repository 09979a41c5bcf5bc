#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# retroarch-resave.sh ROM IN OUT
# RetroArch with the Nestopia core (or the core RETROARCH_CORE names) starts the cartridge ROM, loads the state IN
# as its auto-save state (savestate_auto_load), runs 30 frames and saves again
# in IN's form (RZIP or plain); the new state is copied to OUT.
# RetroArch reports that the auto-load succeeded even when the core refused
# the state, and Nestopia then resets the console: judge OUT by its values.
# Needs an X display (DISPLAY).
# shellcheck source=tests/emulators/mednafen-retroarch-common.sh
. "$(dirname "$0")/mednafen-retroarch-common.sh"

[ $# -eq 3 ] || die "usage: ${0##*/} ROM IN OUT"
need_display
need_rom "$1"
[ -f "$2" ] && [ -r "$2" ] || die "cannot read the state $2"
if starts_with "$2" '#RZIPv'; then compress=true; else compress=false; fi
private_home

state=$RUN_DIR/states/game.state.auto
mkdir -p "$RUN_DIR/states"
cp -- "$2" "$state" || die "cannot copy $2"
touch -d @0 -- "$state"
before=$(mtime "$state")
run_retroarch "$1" "$compress" true
[ -s "$state" ] && [ "$(mtime "$state")" != "$before" ] || die "RetroArch did not save its state again"
# Not a failure: the caller judges the values, which are then the console's own.
if grep -q 'Failed to load state' "$RETROARCH_LOG"; then
    echo "${0##*/}: note: RetroArch's log says it could not load $2" >&2
fi
cp -- "$state" "$3" || die "cannot write $3"
