# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the fceux-*.sh scripts: runs Debian's fceux on the caller's X display
# with a private HOME, a clean environment and a time limit.

die() {
    echo "$(basename "$0"): $*" >&2
    exit 1
}

fceux_find() {
    # Debian puts it in /usr/games, which is not on every PATH.
    FCEUX=$(command -v fceux || true)
    [ -n "$FCEUX" ] || FCEUX=/usr/games/fceux
    [ -x "$FCEUX" ] || die "fceux is not installed (Debian package fceux)"
    [ -n "${DISPLAY:-}" ] || die "no X display: run under xvfb-run"
}

# Makes $work, a private folder removed on exit, holding the emulator's HOME. An
# emulator still running then is stopped first.
fceux_pid=
fceux_workdir() {
    work=$(mktemp -d "${TMPDIR:-/tmp}/quillborne-fceux.XXXXXX")
    trap '[ -z "$fceux_pid" ] || fceux_kill; rm -rf "$work"' EXIT
    mkdir "$work/home"
}

# fceux_start LUA ROM [fceux options...]: starts the cartridge with the Lua script
# (which finds the private folder in FCEUX_WORK) in the background. Only what the
# emulator needs comes from the caller's environment, so the user's settings
# (FCEUX_HOME, styles, Lua paths) cannot change what it does. env becomes timeout,
# which puts itself and fceux in a process group of their own: $fceux_pid.
fceux_start() {
    local lua=$1 rom=$2
    shift 2
    chmod 700 "$work/home"
    env -i PATH=/usr/bin:/bin HOME="$work/home" XDG_RUNTIME_DIR="$work/home" FCEUX_WORK="$work" \
        DISPLAY="$DISPLAY" ${XAUTHORITY:+XAUTHORITY="$XAUTHORITY"} \
        SDL_AUDIODRIVER=dummy SDL_JOYSTICK_DISABLE=1 QT_QPA_PLATFORM=xcb LANG=C.UTF-8 \
        timeout --signal=KILL "${FCEUX_TIMEOUT:-30}" \
        "$FCEUX" --sound 0 "$@" --loadlua "$lua" "$rom" >"$work/log" 2>&1 &
    fceux_pid=$!
}

# An emulator holding an error window ignores SIGTERM.
fceux_kill() {
    kill -KILL -- "-$fceux_pid" 2>/dev/null || true
    wait "$fceux_pid" 2>/dev/null || true
    fceux_pid=
}

fceux_failed() {
    tail -n 20 "$work/log" >&2
    die "$@"
}

# Waits for fceux to close by itself (the Lua script's emu.exit()).
fceux_wait() {
    local status=0
    wait "$fceux_pid" || status=$?
    fceux_pid=
    [ "$status" -eq 0 ] || fceux_failed "fceux failed or did not close in time (status $status)"
}

# fceux_wait_for FILE: waits until the Lua script has made FILE, then for fceux to
# close. An error fceux reports opens a window that keeps it from closing: then
# it is stopped, its messages are shown, and FILE stands.
fceux_wait_for() {
    local file=$1 i
    while [ ! -e "$file" ] && kill -0 "$fceux_pid" 2>/dev/null; do
        sleep 0.1
    done
    [ -e "$file" ] || { fceux_kill; fceux_failed "fceux closed or timed out without writing $(basename "$file")"; }
    for ((i = 0; i < 30; i++)); do
        kill -0 "$fceux_pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$fceux_pid" 2>/dev/null; then
        fceux_kill
        echo "$(basename "$0"): fceux did not close after the dump and was stopped; it said:" >&2
        grep -vE '^(Starting FCEUX|Loading|Power on|Running on|Initializing|NTSC|No Debug| PRG| CHR| ROM| Mapper| Mirroring| Battery| Trained|\s*$)' \
            "$work/log" >&2 || true
    else
        wait "$fceux_pid" || true
        fceux_pid=
    fi
}
