#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Usage: mime-type.sh CMAKE BUILD-DIR WORK-DIR UPDATE-MIME-DATABASE GIO
# Installs the build into WORK-DIR/prefix, builds the MIME database there and
# checks which type GLib gives to file names around the save states' globs.
set -eu
cmake=$1 build=$2 work=$3 update_mime_database=$4 gio=$5

rm -rf "$work"
mkdir -p "$work/files" "$work/home"
"$cmake" --install "$build" --prefix "$work/prefix" >/dev/null
package="$work/prefix/share/mime/packages/io.github.quillborne.Quillborne.xml"
[ -f "$package" ] || { echo "not installed: $package"; exit 1; }
# Look only here and in the system's database, never in the user's.
export XDG_DATA_DIRS="$work/prefix/share:/usr/share" XDG_DATA_HOME="$work/home"
# The database tool reports a malformed package on stderr but still succeeds.
messages=$("$update_mime_database" "$work/prefix/share/mime" 2>&1)
[ -z "$messages" ] || { echo "update-mime-database: $messages"; exit 1; }

failed=0
check() { # NAME EXPECTED-TYPE [FIRST-BYTES]
    { printf '%s' "${3-}"; head -c 16384 /dev/zero; } >"$work/files/$1"
    type=$("$gio" info --attributes=standard::content-type "$work/files/$1" |
        sed -n 's/^ *standard::content-type: //p')
    if [ "$type" = "$2" ]; then
        echo "ok   $1: $type"
    else
        echo "FAIL $1: $type, expected $2"
        failed=1
    fi
}
check 'Super Mario Bros 3.ss0' application/x-nesten-save-state
check 'world 4.ss3' application/x-nesten-save-state
check 'LAST.SS9' application/x-nesten-save-state
# Names around the globs keep the system's types.
check 'no digit.ss' text/x-scheme
check 'two digits.ss10' application/octet-stream
check 'subtitles.ssa' text/x-ssa
# FCEUX's slots by name, and its states by their first bytes whatever the name.
check 'Super Mario Bros 3.fc0' application/x-fceux-save-state
check 'world 8.fc9' application/x-fceux-save-state
check 'renamed state' application/x-fceux-save-state FCSX
check 'older state' application/x-fceux-save-state FCS
check 'no digit.fc' application/octet-stream
exit $failed
