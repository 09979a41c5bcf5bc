#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Windows benchmark (build-windows/, with the prefix scripts/build-windows.sh
# uses) and runs it under Wine, in a private Wine prefix and a private Xvfb: the
# Load and Save passes beside the floor of bare Win32 calls, in one run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-windows
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DQUILLBORNE_WERROR=ON -DQUILLBORNE_BUILD_BENCH=ON
cmake --build "$build" --target bench_windows quillborne_dlls --parallel "$(nproc)"
export WINEPREFIX=$build/wineprefix WINEPATH="Z:$build" WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="
unset QT_QPA_PLATFORM
exec xvfb-run --auto-servernum --server-args='-screen 0 1280x1024x24 -nolisten tcp' \
    /usr/lib/wine/wine64 "$build/bench/bench_windows.exe"
