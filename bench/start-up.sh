#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Usage: bench/start-up.sh [RUNS]
# How long the built program takes, as a whole process, to run `--set` of one field
# (and `--version`, its floor: starting the program and loading Qt) beside the time
# from its start to its window on screen, under a private Xvfb. Prints the median of
# RUNS runs (default 50; the window 10 times) in milliseconds.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program=$root/build/app/quillborne
runs=${1:-50}
[ -x "$program" ] || { echo "Build first: scripts/bench.sh or scripts/run.sh" >&2; exit 1; }

work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
head -c 16384 /dev/zero >"$work/bench.ss0"

now() { date +%s%N; }
median() { sort -n | awk '{ v[NR] = $1 } END { printf "%.1f ms\n", (v[int((NR + 1) / 2)] + v[int(NR / 2) + 1]) / 2 / 1e6 }'; }
timed() { # RUNS COMMAND...: the duration of each run, in nanoseconds
    local n=$1 start
    shift
    for ((i = 0; i < n; i++)); do
        start=$(now)
        "$@" >/dev/null
        echo $(($(now) - start))
    done
}

echo "--version:          $(timed "$runs" env -u DISPLAY "$program" --version | median)"
echo "--set lives=7:      $(timed "$runs" env -u DISPLAY "$program" --set lives=7 "$work/bench.ss0" | median)"
echo "--print:            $(timed "$runs" env -u DISPLAY "$program" --print "$work/bench.ss0" | median)"

# The window: from the start of the process until X reports it viewable, on a
# display of its own.
number=150
while [ -e "/tmp/.X$number-lock" ] || [ -e "/tmp/.X11-unix/X$number" ]; do number=$((number + 1)); done
export DISPLAY=:$number
Xvfb "$DISPLAY" -screen 0 1280x1024x24 -nolisten tcp 2>/dev/null &
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
for ((i = 0; i < 10; i++)); do
    start=$(now)
    QT_QPA_PLATFORM=xcb "$program" "$work/bench.ss0" 2>/dev/null &
    shown=$(now)
    until xwininfo -name Quillborne 2>/dev/null | grep -q IsViewable; do
        kill -0 $! 2>/dev/null || { echo "the program ended before its window was shown" >&2; exit 1; }
        shown=$(now)
    done
    echo $((shown - start))
    kill $!
    wait $! 2>/dev/null || true
done | median | sed 's/^/window on screen:   /'
