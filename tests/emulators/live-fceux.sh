#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# live-fceux.sh BRIDGE ROM NAME DIR [PORT]
# Debian's fceux runs the cartridge ROM, copied as NAME.nes (the name the bridge
# reports), with the Lua bridge BRIDGE, until this script is ended (SIGTERM) or
# two minutes pass. A starter script sets QUILLBORNE_LIVE_PORT to PORT (without
# PORT the bridge takes its default), copies what the bridge prints in FCEUX's
# script window to DIR/printed, and on a file DIR/dump-request writes the
# console RAM and the work RAM to DIR/dump (the request removed) before a frame;
# while a file DIR/every-frame holds "ADDRESS VALUE" (hexadecimal), it writes that
# byte before every frame, as a game that writes it again.
# fceux's own messages go to the standard error as the script ends.
# Needs an X display (xvfb-run) and Debian's lua-socket.
set -uo pipefail
# shellcheck source=tests/emulators/fceux-common.sh
. "$(dirname "$0")/fceux-common.sh"

[ $# -eq 4 ] || [ $# -eq 5 ] || die "usage: live-fceux.sh BRIDGE ROM NAME DIR [PORT]"
bridge=$1 rom=$2 name=$3 dir=$4 port=${5:-}
[ -f "$bridge" ] || die "no such bridge: $bridge"
[ -f "$rom" ] || die "no such cartridge: $rom"
[ -d "$dir" ] || die "no such folder: $dir"
for path in "$bridge" "$dir"; do
    case $path in *[\\\"]* | *$'\n'*) die "a path the starter script cannot quote: $path" ;; esac
done
case $name in */* | '') die "the name is a file name: $name" ;; esac
fceux_find
fceux_workdir
cp "$rom" "$work/$name.nes"
lua=$work/start.lua
{
    [ -z "$port" ] || printf 'QUILLBORNE_LIVE_PORT = "%s"\n' "$port"
    printf 'local dir = "%s"\n' "$dir"
    cat <<'LUA'
local shown = print
print = function(text)
    shown(text)
    local f = assert(io.open(dir .. "/printed", "a"))
    f:write(tostring(text), "\n")
    f:close()
end
-- Before each frame, as the bridge answers after each: the bridge takes
-- registerafter's one place.
emu.registerbefore(function()
    local again = io.open(dir .. "/every-frame", "rb")
    if again then
        local address, value = again:read("*a"):match("^(%x+) (%x%x)\n?$")
        again:close()
        if address then memory.writebyte(tonumber(address, 16), tonumber(value, 16)) end
    end
    local request = io.open(dir .. "/dump-request", "rb")
    if not request then return end
    request:close()
    os.remove(dir .. "/dump-request")
    local f = assert(io.open(dir .. "/dump.part", "wb"))
    f:write(memory.readbyterange(0x0000, 0x0800))
    f:write(memory.readbyterange(0x6000, 0x2000))
    f:close()
    os.rename(dir .. "/dump.part", dir .. "/dump")
end)
LUA
    printf 'dofile("%s")\n' "$bridge"
} >"$lua"

finish() {
    [ -z "$fceux_pid" ] || fceux_kill
    cat "$work/log" >&2 2>/dev/null
    rm -rf "$work"
}
trap finish EXIT
trap 'exit 0' TERM INT
FCEUX_TIMEOUT=120 fceux_start "$lua" "$work/$name.nes"
status=0
wait "$fceux_pid" || status=$?
fceux_pid=
die "fceux ended by itself (status $status)"
