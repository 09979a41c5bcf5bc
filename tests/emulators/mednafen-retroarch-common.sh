# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck shell=bash
# Sourced by the Mednafen and RetroArch scripts beside it. Each run gets a private
# HOME (removed on exit), no sound and the caller's X display; every emulator run
# is bounded by timeout, and every failure ends the script with a message.

set -u

die() {
    printf '%s: %s\n' "${0##*/}" "$*" >&2
    exit 1
}

# The last lines of an emulator's log, for a failure message.
log_tail() {
    [ -f "$1" ] && tail -n 15 "$1" | sed 's/^/    /' >&2
}

need_display() {
    [ -n "${DISPLAY:-}" ] || die "no X display (DISPLAY is empty); run under xvfb-run"
}

need_rom() {
    [ -f "$1" ] && [ -r "$1" ] || die "cannot read the cartridge $1"
}

# A private HOME for this run; the caller's settings and files stay out of it.
private_home() {
    RUN_DIR=$(mktemp -d "${TMPDIR:-/tmp}/quillborne-emu.XXXXXXXX") || die "cannot make a private folder"
    trap 'rm -rf -- "$RUN_DIR"' EXIT
    export HOME=$RUN_DIR
    export XDG_CONFIG_HOME=$RUN_DIR/.config XDG_DATA_HOME=$RUN_DIR/.local/share
    export XDG_CACHE_HOME=$RUN_DIR/.cache XDG_RUNTIME_DIR=$RUN_DIR/runtime
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    export SDL_AUDIODRIVER=dummy
    # X only: no Wayland, no Mednafen base folder but the private one.
    unset WAYLAND_DISPLAY MEDNAFEN_HOME
}

# The file's modification time with nanoseconds: tells a state saved again from
# the one put in place.
mtime() {
    stat -c %y -- "$1" 2>/dev/null
}

# The emulators write gzip, RZIP or plain states; the resave scripts keep the form.
starts_with() {
    [ "$(head -c "${#2}" -- "$1" 2>/dev/null)" = "$2" ]
}

mednafen_binary() {
    command -v mednafen 2>/dev/null || { [ -x /usr/games/mednafen ] && echo /usr/games/mednafen; } \
        || die "mednafen is not installed (Debian package mednafen)"
}

# run_mednafen ROM LEVEL: Mednafen starts the cartridge with its auto-save state
# $RUN_DIR/mcs/state.mca (loaded at start if present), runs it a moment, and is
# ended with SIGTERM, on which it writes that state again; LEVEL is
# filesys.state_comp_level (-1 plain, 0-9 gzip).
run_mednafen() {
    local rom=$1 level=$2 bin pid rc waited=0
    bin=$(mednafen_binary) || exit 1
    cp -- "$rom" "$RUN_DIR/game.nes" || die "cannot copy $rom"
    MEDNAFEN_LOG=$RUN_DIR/mednafen.log
    # Line-buffered, so that the log shows when the game is running.
    timeout -k 5 30 stdbuf -oL -eL "$bin" -autosave 1 -sound 0 -video.driver softfb -video.fs 0 \
        -filesys.path_state "$RUN_DIR/mcs" -filesys.fname_state 'state.%X' \
        -filesys.state_comp_level "$level" "$RUN_DIR/game.nes" >"$MEDNAFEN_LOG" 2>&1 &
    pid=$!
    # The video starts once the game and its auto-save state have loaded.
    until grep -q 'Initializing video' "$MEDNAFEN_LOG" 2>/dev/null; do
        if ! kill -0 "$pid" 2>/dev/null || [ "$waited" -ge 200 ]; then
            kill -TERM "$pid" 2>/dev/null
            wait "$pid"
            log_tail "$MEDNAFEN_LOG"
            die "Mednafen did not start the cartridge (a state it cannot load stops it)"
        fi
        sleep 0.05
        waited=$((waited + 1))
    done
    # The cartridge writes its values in its first frames; on a busy machine the
    # first frames can come late.
    sleep 1.5
    kill -TERM "$pid" 2>/dev/null
    wait "$pid"
    rc=$?
    if [ "$rc" -ne 0 ]; then
        log_tail "$MEDNAFEN_LOG"
        die "Mednafen ended with status $rc"
    fi
}

# NESTOPIA_CORE names another build of the core.
nestopia_core() {
    local core
    if [ -n "${NESTOPIA_CORE:-}" ]; then
        [ -f "$NESTOPIA_CORE" ] || die "no Nestopia core at $NESTOPIA_CORE"
        echo "$NESTOPIA_CORE"
        return
    fi
    for core in /usr/lib/*/libretro/nestopia_libretro.so; do
        [ -f "$core" ] && { echo "$core"; return; }
    done
    die "the Nestopia core is not installed (Debian package libretro-nestopia)"
}

# The core RetroArch runs: RETROARCH_CORE names one (FCEUmm's or Mesen's from
# ../shared/emulators), or else Nestopia's. RetroArch saves states only for a
# core that lies in its libretro_directory and has an .info file in
# libretro_info_path, so another core is linked into a private folder.
retroarch_core() {
    local core name
    if [ -z "${RETROARCH_CORE:-}" ]; then
        nestopia_core
        return
    fi
    [ -f "$RETROARCH_CORE" ] || die "no core at $RETROARCH_CORE"
    name=${RETROARCH_CORE##*/}
    [ -f "/usr/share/libretro/info/${name%.so}.info" ] \
        || die "no /usr/share/libretro/info/${name%.so}.info (Debian package libretro-core-info)"
    mkdir -p "$RUN_DIR/cores" || die "cannot make $RUN_DIR/cores"
    core=$RUN_DIR/cores/$name
    ln -sf -- "$(readlink -f -- "$RETROARCH_CORE")" "$core" || die "cannot link $RETROARCH_CORE"
    echo "$core"
}

# retroarch_config CORE INFO_PATH: the settings every run here shares, printed:
# nothing written back, the run's own folders, no window, sound or joypad of the
# machine's, and no pause when the window is not in front.
retroarch_config() {
    cat <<CFG
config_save_on_exit = "false"
libretro_directory = "${1%/*}"
libretro_info_path = "$2"
system_directory = "$RUN_DIR/system"
savefile_directory = "$RUN_DIR/saves"
savestate_directory = "$RUN_DIR/states"
video_driver = "gl"
video_fullscreen = "false"
video_vsync = "false"
audio_driver = "null"
audio_enable = "false"
input_joypad_driver = "null"
menu_driver = "rgui"
pause_nonactive = "false"
CFG
}

# run_retroarch ROM COMPRESS AUTOLOAD: RetroArch with the core above runs the
# cartridge for a fixed number of frames and writes its auto-save state
# $RUN_DIR/states/game.state.auto when it ends (compressed when COMPRESS is
# true); with AUTOLOAD true it loads that file first.
run_retroarch() {
    local rom=$1 compress=$2 autoload=$3 core rc
    command -v retroarch >/dev/null 2>&1 || die "retroarch is not installed (Debian package retroarch)"
    command -v dbus-run-session >/dev/null 2>&1 || die "dbus-run-session is missing (Debian package dbus)"
    core=$(retroarch_core) || exit 1
    cp -- "$rom" "$RUN_DIR/game.nes" || die "cannot copy $rom"
    mkdir -p "$RUN_DIR/states" "$RUN_DIR/saves" "$RUN_DIR/system"
    {
        retroarch_config "$core" /usr/share/libretro/info
        cat <<CFG
sort_savefiles_enable = "false"
sort_savestates_enable = "false"
sort_savefiles_by_content_enable = "false"
sort_savestates_by_content_enable = "false"
savestate_auto_save = "true"
savestate_auto_load = "$autoload"
savestate_auto_index = "false"
savestate_file_compression = "$compress"
savestate_thumbnail_enable = "false"
CFG
    } >"$RUN_DIR/retroarch.cfg"
    RETROARCH_LOG=$RUN_DIR/retroarch.log
    # The cartridge writes its values in its first frames.
    timeout -k 5 60 dbus-run-session -- timeout -k 5 45 retroarch --verbose \
        -c "$RUN_DIR/retroarch.cfg" -L "$core" --max-frames=30 "$RUN_DIR/game.nes" \
        >"$RETROARCH_LOG" 2>&1
    rc=$?
    if [ "$rc" -ne 0 ]; then
        log_tail "$RETROARCH_LOG"
        die "RetroArch ended with status $rc"
    fi
    # The file alone does not show that this run wrote it.
    if ! grep -q 'Auto save state to ".*game\.state\.auto" succeeded' "$RETROARCH_LOG"; then
        log_tail "$RETROARCH_LOG"
        die "RetroArch did not write its auto-save state"
    fi
}
