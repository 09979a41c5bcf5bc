#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# mesen2-resave.sh ROM IN OUT
# Mesen 2's core starts the cartridge ROM, loads the state IN, runs a moment and
# saves again to OUT; OUT.memory gets the console's RAM and the work RAM as the
# core holds them after the load. A state the core refuses leaves the memory the
# cartridge made: judge OUT by its values.
# shellcheck source=tests/emulators/mesen2-common.sh
. "$(dirname "$0")/mesen2-common.sh"

[ $# -eq 3 ] || die "usage: ${0##*/} ROM IN OUT"
need_rom "$1"
[ -f "$2" ] && [ -r "$2" ] || die "cannot read the state $2"
run_mesen2 "$1" "$3" "$2"
