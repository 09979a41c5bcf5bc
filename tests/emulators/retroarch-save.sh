#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# retroarch-save.sh ROM OUT compressed|plain
# RetroArch with the Nestopia core (or the core RETROARCH_CORE names) runs the cartridge ROM for 30 frames and
# writes its auto-save state (.state.auto) as it ends, RZIP-compressed or
# plain (savestate_file_compression); the state is copied to OUT.
# Needs an X display (DISPLAY).
# shellcheck source=tests/emulators/mednafen-retroarch-common.sh
. "$(dirname "$0")/mednafen-retroarch-common.sh"

[ $# -eq 3 ] || die "usage: ${0##*/} ROM OUT compressed|plain"
case $3 in
    compressed) compress=true ;;
    plain) compress=false ;;
    *) die "the form is compressed or plain, not $3" ;;
esac
need_display
need_rom "$1"
private_home

run_retroarch "$1" "$compress" false
state=$RUN_DIR/states/game.state.auto
[ -s "$state" ] || die "RetroArch wrote no auto-save state"
if starts_with "$state" '#RZIPv'; then form=compressed; else form=plain; fi
[ "$form" = "$3" ] || die "RetroArch's state is $form, not $3"
cp -- "$state" "$2" || die "cannot write $2"
