#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what building and running need (the [run] section of
# scripts/debian-packages.txt), builds and starts the editor.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
# Qt runs here on X11 (XWayland included); without an X server it aborts with
# pages of plugin errors, so say it in one line instead.
if [ -z "${DISPLAY:-}" ]; then
    echo "Quillborne is built ($root/build/app/quillborne) but cannot start: there is no display (DISPLAY is not set)." >&2
    exit 1
fi
if ! xdpyinfo >/dev/null 2>&1; then
    echo "Quillborne is built ($root/build/app/quillborne) but cannot start: the display $DISPLAY does not answer." >&2
    exit 1
fi
exec "$root/build/app/quillborne"
