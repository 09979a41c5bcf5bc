#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# live-retroarch.sh CORE CONTENT PORT
# RetroArch runs CORE on CONTENT with its network commands on at UDP PORT, until
# this script is ended (SIGTERM) or two minutes pass. CORE is the path of a core,
# or "nestopia" for Debian's Nestopia core. The content keeps its file name, which
# RetroArch reports in GET_STATUS. A core of ours gets an .info file naming the
# system "nes", as the NES cores' have. Needs an X display (DISPLAY).
# shellcheck source=tests/emulators/mednafen-retroarch-common.sh
. "$(dirname "$0")/mednafen-retroarch-common.sh"

[ $# -eq 3 ] || die "usage: ${0##*/} CORE CONTENT PORT"
core=$1 content=$2 port=$3
need_display
[ -f "$content" ] && [ -r "$content" ] || die "cannot read the content $content"
command -v retroarch >/dev/null 2>&1 || die "retroarch is not installed (Debian package retroarch)"
command -v dbus-run-session >/dev/null 2>&1 || die "dbus-run-session is missing (Debian package dbus)"
private_home

mkdir -p "$RUN_DIR/cores" "$RUN_DIR/info" "$RUN_DIR/content" "$RUN_DIR/states" "$RUN_DIR/saves" "$RUN_DIR/system"
if [ "$core" = nestopia ]; then
    core=$(nestopia_core) || exit 1
    info_path=/usr/share/libretro/info
else
    [ -f "$core" ] || die "no core at $core"
    name=${core##*/}
    cp -- "$core" "$RUN_DIR/cores/$name" || die "cannot copy $core"
    core=$RUN_DIR/cores/$name
    cat >"$RUN_DIR/info/${name%.so}.info" <<INFO
display_name = "Quillborne test core"
corename = "Quillborne test core"
systemname = "Nintendo Entertainment System"
systemid = "nes"
supported_extensions = "bin"
INFO
    info_path=$RUN_DIR/info
fi
cp -- "$content" "$RUN_DIR/content/" || die "cannot copy $content"
game=$RUN_DIR/content/${content##*/}

{
    retroarch_config "$core" "$info_path"
    cat <<CFG
savestate_auto_save = "false"
savestate_auto_load = "false"
network_cmd_enable = "true"
network_cmd_port = "$port"
stdin_cmd_enable = "false"
CFG
} >"$RUN_DIR/retroarch.cfg"
RETROARCH_LOG=$RUN_DIR/retroarch.log

# timeout puts itself, dbus-run-session and RetroArch in a process group of their own.
pid=
stop() {
    [ -z "$pid" ] || kill -KILL -- "-$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    pid=
    rm -rf -- "$RUN_DIR"
}
trap stop EXIT
trap 'exit 0' TERM INT
timeout -k 5 120 dbus-run-session -- retroarch --verbose -c "$RUN_DIR/retroarch.cfg" -L "$core" "$game" \
    >"$RETROARCH_LOG" 2>&1 &
pid=$!
wait "$pid"
rc=$?
pid=
log_tail "$RETROARCH_LOG"
die "RetroArch ended by itself (status $rc)"
