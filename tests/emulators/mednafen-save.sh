#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# mednafen-save.sh ROM OUT gzip|raw
# Mednafen runs the cartridge ROM a moment and writes its auto-save state when
# ended with SIGTERM, gzip-compressed (its default, level 6) or raw; the state
# is copied to OUT. Needs an X display (DISPLAY).
# shellcheck source=tests/emulators/mednafen-retroarch-common.sh
. "$(dirname "$0")/mednafen-retroarch-common.sh"

[ $# -eq 3 ] || die "usage: ${0##*/} ROM OUT gzip|raw"
case $3 in
    gzip) level=6 magic=$'\x1f\x8b' ;;
    raw) level=-1 magic=MDFNSVST ;;
    *) die "the form is gzip or raw, not $3" ;;
esac
need_display
need_rom "$1"
private_home

run_mednafen "$1" "$level"
state=$RUN_DIR/mcs/state.mca
[ -s "$state" ] || { log_tail "$MEDNAFEN_LOG"; die "Mednafen wrote no auto-save state"; }
starts_with "$state" "$magic" || die "Mednafen's state is not $3"
cp -- "$state" "$2" || die "cannot write $2"
