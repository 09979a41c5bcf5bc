#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# fceux-peek.sh ROM STATE OUT
# Loads STATE into Debian's fceux running ROM and writes to OUT the console RAM
# ($0000-$07FF, 2048 bytes) followed by the work RAM ($6000-$7FFF, 8192 bytes).
#
# After one frame the Lua script fills both RAMs with $A5, loads the state and
# takes the dump at once, with no emulated cycle in between: every byte of OUT
# is what fceux took from the state or $A5, never what the cartridge's own code
# writes. fceux says nothing when it refuses a state, so a console RAM that is
# still all $A5 ends the script with status 3 (OUT is written all the same).
# Status 1: no dump. Needs an X display (xvfb-run); takes a few seconds.
set -euo pipefail
. "$(dirname "$0")/fceux-common.sh"

[ $# -eq 3 ] || die "usage: fceux-peek.sh ROM STATE OUT"
rom=$1 state=$2 out=$3
[ -f "$rom" ] || die "no such cartridge: $rom"
[ -f "$state" ] || die "no such save state: $state"
fceux_find
fceux_workdir
cp "$rom" "$work/status.nes"
cp "$state" "$work/state"

# emu.exit() before the first frame is lost, and fceux would never close.
cat >"$work/peek.lua" <<'LUA'
emu.frameadvance()
for a = 0x0000, 0x07FF do memory.writebyte(a, 0xA5) end
for a = 0x6000, 0x7FFF do memory.writebyte(a, 0xA5) end
local work = os.getenv("FCEUX_WORK")
savestate.load(savestate.create(work .. "/state"))
local f = assert(io.open(work .. "/dump.part", "wb"))
f:write(memory.readbyterange(0x0000, 0x0800))
f:write(memory.readbyterange(0x6000, 0x2000))
f:close()
os.rename(work .. "/dump.part", work .. "/dump")
emu.exit()
LUA
fceux_start "$work/peek.lua" "$work/status.nes"
fceux_wait_for "$work/dump"

size=$(stat -c %s "$work/dump")
[ "$size" -eq 10240 ] || fceux_failed "fceux wrote $size bytes of memory, not 10240"
cp "$work/dump" "$out"
if [ "$(head -c 2048 "$work/dump" | tr -d '\245' | wc -c)" -eq 0 ]; then
    echo "$(basename "$0"): fceux did not load $state: its console RAM is still the filler" >&2
    exit 3
fi
