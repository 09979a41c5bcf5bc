#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds (optimised) and measures how long the program
# takes to its first frame, against the same window in plain Qt with the same
# fonts (bench/startup_plain.cpp), in alternating runs on a private Xvfb. The
# argument is the number of runs, 21 unless given.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" --all-packages -DQUILLBORNE_BUILD_BENCH=ON
export QT_QPA_PLATFORM=xcb
# A black root: the centre of the screen stays one colour until a window is drawn there.
exec xvfb-run --auto-servernum --server-args='-screen 0 1280x1024x24 -nolisten tcp -br' \
    "$root/build/bench/bench_startup" "${1:-21}" "$root/build/app/quillborne" "$root/build/bench/startup_plain"
