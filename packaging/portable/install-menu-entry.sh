#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Adds Quillborne, as unpacked in this folder, to the current user's menu: the
# desktop entry (which Steam's "Add a Non-Steam Game" lists), its icon, and the
# save states' file types, so that the file manager offers it for them. Nothing
# outside $XDG_DATA_HOME (~/.local/share) is touched. With --remove, takes the same
# files away again. Run it again after moving the folder.
set -eu
here=$(cd "$(dirname "$(readlink -f "$0")")" && pwd)
id=io.github.quillborne.Quillborne
data=${XDG_DATA_HOME:-$HOME/.local/share}
case $data in /*) ;; *) data=$HOME/.local/share ;; esac
entry=$data/applications/$id.desktop
icon=$data/icons/hicolor/32x32/apps/$id.png
mime=$data/mime/packages/$id.xml

# The caches of the folders changed, where the tools that keep them are there.
refresh() {
    if command -v update-desktop-database >/dev/null 2>&1; then
        update-desktop-database "$data/applications" 2>/dev/null || true
    fi
    if command -v update-mime-database >/dev/null 2>&1 && [ -d "$data/mime/packages" ]; then
        update-mime-database "$data/mime" 2>/dev/null || true
    fi
    if command -v gtk-update-icon-cache >/dev/null 2>&1 && [ -f "$data/icons/hicolor/index.theme" ]; then
        gtk-update-icon-cache -q "$data/icons/hicolor" 2>/dev/null || true
    fi
}

case ${1:-} in
--remove)
    rm -f "$entry" "$icon" "$mime"
    refresh
    echo "Removed Quillborne's menu entry, icon and file types from $data."
    exit 0
    ;;
'') ;;
*)
    echo "Usage: $0 [--remove]" >&2
    exit 2
    ;;
esac

# Exec's argument quoted as desktop entries want it: in double quotes, with ",
# `, $ and \ escaped by a backslash, then every backslash doubled for the string
# value, and % doubled, so that spaces, & and the like in the folder's path stay.
quoted=$(printf '%s' "$here/quillborne" | sed -e 's/[\\"`$]/\\&/g' -e 's/\\/\\\\/g' -e 's/%/%%/g')
case $here in
*"
"*)
    echo "install-menu-entry.sh: the folder's path holds a line break, which a menu entry cannot" >&2
    exit 1
    ;;
esac
mkdir -p "$(dirname "$entry")" "$(dirname "$icon")" "$(dirname "$mime")"
sed -e "s|^Exec=.*|Exec=\"$(printf '%s' "$quoted" | sed 's/[|&\\]/\\&/g')\" %f|" \
    -e '/^TryExec=/d' "$here/$id.desktop" >"$entry.new"
mv "$entry.new" "$entry"
cp "$here/$id.png" "$icon.new" && mv "$icon.new" "$icon"
cp "$here/share/mime/packages/$id.xml" "$mime.new" && mv "$mime.new" "$mime"
refresh
echo "Added Quillborne to the menu of $(id -un): $entry"
