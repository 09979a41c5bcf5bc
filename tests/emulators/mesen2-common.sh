# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck shell=bash
# Sourced by the Mesen 2 scripts beside it. Mesen 2's core (libMesenCore.so) is
# not packaged by Debian: it lies in QUILLBORNE_SHARED_EMULATORS, by default
# ../shared/emulators beside the repository. The program that drives it,
# mesen2-run (built from mesen2-run.cpp), is named by QUILLBORNE_MESEN2_RUN. Each
# run gets a private home folder (removed on exit) and is bounded by timeout.

set -u

die() {
    printf '%s: %s\n' "${0##*/}" "$*" >&2
    exit 1
}

need_rom() {
    [ -f "$1" ] && [ -r "$1" ] || die "cannot read the cartridge $1"
}

mesen2_core() {
    local folder=${QUILLBORNE_SHARED_EMULATORS:-$(cd "$(dirname "$0")/../../.." && pwd)/shared/emulators}
    [ -f "$folder/libMesenCore.so" ] || die "no Mesen 2 core (libMesenCore.so) in $folder"
    echo "$folder/libMesenCore.so"
}

# run_mesen2 ROM OUT [IN]: the cartridge starts, IN is loaded if given, and the
# state is saved to OUT, the core's memories to OUT.memory.
run_mesen2() {
    local core rc
    core=$(mesen2_core) || exit 1
    [ -x "${QUILLBORNE_MESEN2_RUN:-}" ] || die "QUILLBORNE_MESEN2_RUN does not name the built mesen2-run"
    MESEN2_HOME=$(mktemp -d "${TMPDIR:-/tmp}/quillborne-mesen2.XXXXXXXX") || die "cannot make a private folder"
    trap 'rm -rf -- "$MESEN2_HOME"' EXIT
    SDL_AUDIODRIVER=dummy timeout -k 5 60 "$QUILLBORNE_MESEN2_RUN" "$core" "$MESEN2_HOME" "$@"
    rc=$?
    [ "$rc" -eq 0 ] || die "mesen2-run ended with status $rc"
    [ -s "$2" ] || die "Mesen 2 wrote no state"
}
