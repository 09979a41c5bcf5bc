#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing of every package the tests need (both sections of
# scripts/debian-packages.txt), builds and runs the whole test suite, then runs it once
# more built with AddressSanitizer and UndefinedBehaviorSanitizer (build-sanitize/),
# where any report fails the test that made it, and fuzzes the save-state formats
# for a minute (build-fuzz/, clang's libFuzzer), and, where a Windows prefix is
# found, builds for Windows and runs that build's tests under Wine (build-windows/).
# GUI tests talk to a real X server:
# a private Xvfb, one test at a time so that none steals another's focus.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" --all-packages -DQUILLBORNE_BUILD_TESTS=ON
cmake -S "$root" -B "$root/build-sanitize" -DQUILLBORNE_WERROR=ON -DQUILLBORNE_BUILD_TESTS=ON -DQUILLBORNE_SANITIZE=ON
cmake --build "$root/build-sanitize" --parallel "$(nproc)"
CC=clang CXX=clang++ cmake -S "$root" -B "$root/build-fuzz" -DQUILLBORNE_WERROR=ON -DQUILLBORNE_FUZZ=ON
cmake --build "$root/build-fuzz" --parallel "$(nproc)"

# The Windows build and its tests under Wine, where a Windows prefix is found
# (QUILLBORNE_WINDOWS_PREFIX, else ../shared/windows/prefix beside the clone).
# Where ../shared/windows exists, as in CI, they are required.
builds=("$root/build" "$root/build-sanitize" "$root/build-fuzz")
shared_windows=$(dirname "$root")/shared/windows
windows_prefix=${QUILLBORNE_WINDOWS_PREFIX:-$shared_windows/prefix}
if [ -d "$windows_prefix/lib/cmake/Qt6" ]; then
    QUILLBORNE_WINDOWS_PREFIX=$windows_prefix cmake -S "$root" -B "$root/build-windows" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release -DQUILLBORNE_WERROR=ON \
        -DQUILLBORNE_BUILD_TESTS=ON
    cmake --build "$root/build-windows" --parallel "$(nproc)"
    builds+=("$root/build-windows")
elif [ -d "$shared_windows" ]; then
    echo "The Windows tests are required here, but $windows_prefix holds no Qt for Windows." >&2
    exit 1
else
    echo "Skipping the Windows build and its tests under Wine: no Windows prefix in $windows_prefix."
fi
# The portable tarball runs in a clean Debian 12 (packaging/portable): where
# ../shared exists, as in CI, that test may not skip.
if [ -d "$root/../shared" ]; then
    export QUILLBORNE_REQUIRE_CLEAN_SYSTEM=1
fi
export QT_QPA_PLATFORM=xcb
# The emulator cores beside the clone (CI has them there): the tests that need
# them then fail where a core cannot run, rather than skip.
if [ -d "$root/../shared/emulators" ]; then
    export QUILLBORNE_REQUIRE_CORES=1
fi
# Both runs always run; either one failing fails the whole.
exec xvfb-run --auto-servernum --server-args='-screen 0 1280x1024x24 -nolisten tcp' \
    bash -c 'status=0
        for build; do
            echo "== Tests in $build"
            ctest --test-dir "$build" --output-on-failure --timeout 300 || status=1
        done
        exit $status' test "${builds[@]}"
