#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# fceux-save.sh ROM OUT plain|compressed
# Runs ROM in Debian's fceux for a few frames and writes a save state to OUT:
#   plain       uncompressed, through Lua's savestate.save (slot 1)
#   compressed  zlib-compressed, as fceux saves a slot by default: --savestate 0
#               makes it save slot 0 when the game closes.
# Needs an X display (xvfb-run); takes a few seconds.
set -euo pipefail
. "$(dirname "$0")/fceux-common.sh"

[ $# -eq 3 ] || die "usage: fceux-save.sh ROM OUT plain|compressed"
rom=$1 out=$2 mode=$3
[ -f "$rom" ] || die "no such cartridge: $rom"
fceux_find
fceux_workdir
cp "$rom" "$work/status.nes"

# 20 frames: the cartridge's reset code needs about 6 to fill both RAMs.
case $mode in
plain)
    cat >"$work/save.lua" <<'LUA'
for i = 1, 20 do emu.frameadvance() end
local state = savestate.object(1)
savestate.save(state)
savestate.persist(state)
emu.exit()
LUA
    fceux_start "$work/save.lua" "$work/status.nes"
    made=$work/home/.fceux/fcs/status.fc1
    ;;
compressed)
    cat >"$work/save.lua" <<'LUA'
for i = 1, 20 do emu.frameadvance() end
emu.exit()
LUA
    fceux_start "$work/save.lua" "$work/status.nes" --savestate 0
    made=$work/home/.fceux/fcs/status.fc0
    ;;
*)
    die "the mode is plain or compressed, not: $mode"
    ;;
esac
fceux_wait
[ -s "$made" ] || fceux_failed "fceux wrote no save state"
cp "$made" "$out"
