#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Refreshes docs/editor.png: starts the real program on a private Xvfb, loads a
# made-up save state through the Load button and its file dialog, and captures
# the editor window. Needs xdotool and imagemagick besides the build's packages
# (apt-get install xdotool imagemagick); nothing else uses them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" --all-packages
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null; rm -rf "$work"' EXIT

# Lives 4, Tanooki Suit, 73 coins, three cards and a varied item list.
python3 - "$work/World 4.ss0" <<'PY'
import sys
data = bytearray(16 * 1024)
data[1875], data[1891], data[14068] = 4, 5, 73
data[14062:14065] = bytes([1, 3, 2])
items = [8, 2, 1, 3, 5, 9, 12, 1, 1, 7, 6, 4, 11, 13, 2, 2, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0]
data[14034:14062] = bytes(items)
open(sys.argv[1], 'wb').write(data)
PY

export DISPLAY=:97
Xvfb "$DISPLAY" -screen 0 1024x600x24 -nolisten tcp &
sleep 1
"$root/build/app/quillborne" &
window=$(xdotool search --sync --onlyvisible --name '^Quillborne$' | head -1)
sleep 1
eval "$(xdotool getwindowgeometry --shell "$window")"
# The Load button: client position (620, 44), inside the one-pixel border and
# below the 22-pixel title bar.
xdotool mousemove $((X + 1 + 620)) $((Y + 1 + 22 + 44)) click 1
sleep 1.5
xdotool type --delay 20 "$work/World 4.ss0"
xdotool key Return
sleep 1
xdotool mousemove $((X + 300)) $((Y + 200))
xdotool windowfocus "$window" # no window manager here to give the focus back
sleep 0.5
mkdir -p "$root/docs"
import -window "$window" "$root/docs/editor.png"
echo "Wrote docs/editor.png"
