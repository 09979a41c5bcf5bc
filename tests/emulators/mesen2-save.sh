#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# mesen2-save.sh ROM OUT compressed
# Mesen 2's core starts the cartridge ROM, lets it run its first frames and saves
# a state to OUT, compressed as Mesen 2 saves every state (the form argument is
# there to match the other emulators' scripts). OUT.memory gets the console's RAM
# and the work RAM as the core holds them.
# shellcheck source=tests/emulators/mesen2-common.sh
. "$(dirname "$0")/mesen2-common.sh"

[ $# -eq 3 ] || die "usage: ${0##*/} ROM OUT compressed"
[ "$3" = compressed ] || die "Mesen 2 saves compressed states only, not $3"
need_rom "$1"
run_mesen2 "$1" "$2"
