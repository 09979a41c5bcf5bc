#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# mednafen-resave.sh ROM IN OUT
# Mednafen starts the cartridge ROM with the state IN as its auto-save state,
# runs it a moment and saves again, in IN's form (gzip or raw); the new state
# is copied to OUT. Mednafen refuses a state it cannot load: then this fails.
# Needs an X display (DISPLAY).
# shellcheck source=tests/emulators/mednafen-retroarch-common.sh
. "$(dirname "$0")/mednafen-retroarch-common.sh"

[ $# -eq 3 ] || die "usage: ${0##*/} ROM IN OUT"
need_display
need_rom "$1"
[ -f "$2" ] && [ -r "$2" ] || die "cannot read the state $2"
if starts_with "$2" $'\x1f\x8b'; then level=6; else level=-1; fi
private_home

state=$RUN_DIR/mcs/state.mca
mkdir "$RUN_DIR/mcs"
cp -- "$2" "$state" || die "cannot copy $2"
# An old time, so that a state saved again is told from the one put in place.
touch -d @0 -- "$state"
before=$(mtime "$state")
run_mednafen "$1" "$level"
[ -s "$state" ] && [ "$(mtime "$state")" != "$before" ] \
    || { log_tail "$MEDNAFEN_LOG"; die "Mednafen did not save its state again"; }
cp -- "$state" "$3" || die "cannot write $3"
