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
check() { # NAME EXPECTED-TYPE [FIRST-BYTES, with printf's backslash escapes]
    { printf '%b' "${3-}"; head -c 16384 /dev/zero; } >"$work/files/$1"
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
# FCEUX's slots and its "Save State As" names, and its states by their first
# bytes whatever the name.
check 'Super Mario Bros 3.fc0' application/x-fceux-save-state
check 'world 8.fc9' application/x-fceux-save-state
check 'Super Mario Bros 3-resume.fcs' application/x-fceux-save-state
check 'renamed state' application/x-fceux-save-state FCSX
check 'older state' application/x-fceux-save-state FCS
check 'no digit.fc' application/octet-stream
# Mednafen's slots and its state at a game's end, gzip-compressed as it saves them,
# and its raw states by their first bytes.
check 'Super Mario Bros 3.mc0' application/x-mednafen-save-state '\037\213\010'
check 'world 8.mc9' application/x-mednafen-save-state
check 'Super Mario Bros 3.mca' application/x-mednafen-save-state '\037\213\010'
check 'renamed raw state' application/x-mednafen-save-state MDFNSVST
check 'older raw state' application/x-mednafen-save-state MEDNAFENSVESTATE
check 'just gzip.gz' application/gzip '\037\213\010'
# RetroArch's slots, its state at a game's end and its states by their first bytes;
# the screenshots beside them stay pictures.
check 'Super Mario Bros 3.state' application/x-retroarch-save-state
check 'Super Mario Bros 3.state1' application/x-retroarch-save-state
check 'Super Mario Bros 3.state9' application/x-retroarch-save-state
check 'Super Mario Bros 3.state10' application/x-retroarch-save-state
check 'Super Mario Bros 3.state99' application/x-retroarch-save-state
check 'Super Mario Bros 3.state.auto' application/x-retroarch-save-state
check 'Super Mario Bros 3.state1.png' image/png '\211PNG\r\n\032\n'
check 'renamed RetroArch state' application/x-retroarch-save-state RASTATE
check 'renamed RZIP state' application/x-retroarch-save-state '#RZIPv\001#'
# Nestopia's states, and a file that only shares the first three letters.
check 'Super Mario Bros 3.nst' application/x-nestopia-save-state
check 'renamed Nestopia state' application/x-nestopia-save-state 'NST\032'
check 'not Nestopia' application/octet-stream NSTX
# Mesen's and Mesen 2's states, by name and by their first bytes.
check 'Super Mario Bros 3.mst' application/x-mesen-save-state
check 'renamed Mesen state' application/x-mesen-save-state 'MST\001'
check 'Super Mario Bros 3.mss' application/x-mesen2-save-state
check 'renamed Mesen 2 state' application/x-mesen2-save-state 'MSS\001'
exit $failed
