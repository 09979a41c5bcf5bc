#!/usr/bin/env bash
# Installs what is missing, builds and runs the whole test suite. GUI tests talk to
# a real X server: a private Xvfb, one test at a time so that none steals another's focus.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" -DQUILLBORNE_BUILD_TESTS=ON
cd "$root/build"
export QT_QPA_PLATFORM=xcb
exec xvfb-run --auto-servernum --server-args='-screen 0 1280x1024x24 -nolisten tcp' \
    ctest --output-on-failure --timeout 300
