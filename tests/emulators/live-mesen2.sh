#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# live-mesen2.sh BRIDGE IMAGE NAME DIR [PORT] [--no-network]
# The bridge as Mesen 2 runs it, under Debian's lua5.4 with lua-socket's core and
# a stand-in for Mesen 2's Lua library (tests/live/mesen2-standin.lua, which says
# what DIR gets), on a memory image, until this script is ended or two minutes pass.
set -u
die() {
    printf '%s: %s\n' "${0##*/}" "$*" >&2
    exit 1
}
[ $# -ge 4 ] || die "usage: ${0##*/} BRIDGE IMAGE NAME DIR [PORT] [--no-network]"
command -v lua5.4 >/dev/null 2>&1 || die "lua5.4 is not installed (Debian package lua5.4)"
lua5.4 -e 'require("socket.core")' 2>/dev/null || die "LuaSocket for Lua 5.4 is missing (Debian package lua-socket)"
standin=$(dirname "$0")/../live/mesen2-standin.lua
# exec: the test's SIGTERM ends the stand-in itself.
exec env -i PATH=/usr/bin:/bin LANG=C.UTF-8 lua5.4 "$standin" "$@"
