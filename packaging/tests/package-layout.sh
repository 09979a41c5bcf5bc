#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Usage: package-layout.sh CPACK BUILD-DIR WORK-DIR SOURCE-DIR
# Builds the Debian package from BUILD-DIR into WORK-DIR, unpacks it and checks
# its control fields and every file it installs.
set -eu
cpack=$1 build=$2 work=$3 source=$4

failed=0
fail() { echo "FAIL $*"; failed=1; }

rm -rf "$work"
mkdir -p "$work"
"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; exit 1; }
deb="$work/quillborne_1.0.0.0_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || { ls "$work"; echo "FAIL no $deb"; exit 1; }

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = quillborne ] || fail "Package: $(field Package)"
[ "$(field Version)" = 1.0.0.0 ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture: $(field Architecture)"
[ "$(field Homepage)" = https://quillborne.github.io ] || fail "Homepage: $(field Homepage)"
[ "$(field Maintainer)" = "Quillborne <quillborne@users.noreply.github.com>" ] ||
    fail "Maintainer: $(field Maintainer)"
# dpkg-shlibdeps names the libraries' packages with their minimum versions.
depends=$(field Depends)
for lib in libc6 libjpeg62-turbo libqt6core6 libqt6gui6 libqt6widgets6; do
    echo "$depends" | grep -Eq "(^|, )$lib \(>= [^)]+\)" || fail "Depends lacks $lib: $depends"
done
# The fonts the windows were laid out in.
for font in fonts-liberation2 fonts-wine; do
    echo "$depends" | grep -Eq "(^|, )$font(,|$)" || fail "Depends lacks $font: $depends"
done
[ "$(field Recommends)" = qt6-wayland ] || fail "Recommends: $(field Recommends)"

root="$work/root"
dpkg-deb -x "$deb" "$root"
actual=$(cd "$root" && find . ! -type d | sort)
expected='./usr/bin/quillborne
./usr/share/applications/io.github.quillborne.Quillborne.desktop
./usr/share/doc/quillborne/changelog.gz
./usr/share/doc/quillborne/copyright
./usr/share/icons/hicolor/32x32/apps/io.github.quillborne.Quillborne.png
./usr/share/man/man1/quillborne.1.gz
./usr/share/metainfo/io.github.quillborne.Quillborne.metainfo.xml
./usr/share/mime/packages/io.github.quillborne.Quillborne.xml
./usr/share/quillborne/quillborne-live.lua'
[ "$actual" = "$expected" ] || fail "files:
$actual"

same() { # INSTALLED SOURCE
    cmp -s "$root/$1" "$2" || fail "$1 differs from $2"
}
same usr/share/applications/io.github.quillborne.Quillborne.desktop \
    "$build/resources/freedesktop/io.github.quillborne.Quillborne.desktop"
same usr/share/metainfo/io.github.quillborne.Quillborne.metainfo.xml \
    "$build/resources/freedesktop/io.github.quillborne.Quillborne.metainfo.xml"
same usr/share/mime/packages/io.github.quillborne.Quillborne.xml \
    "$build/resources/freedesktop/io.github.quillborne.Quillborne.mime.xml"
same usr/share/icons/hicolor/32x32/apps/io.github.quillborne.Quillborne.png \
    "$source/resources/icons/quillborne.png"
same usr/share/man/man1/quillborne.1.gz "$build/app/quillborne.1.gz"
same usr/share/quillborne/quillborne-live.lua "$source/resources/live/quillborne-live.lua"

[ -x "$root/usr/bin/quillborne" ] || fail "usr/bin/quillborne is not executable"
# The stripped program still answers, and names the version the package carries.
[ "$(QT_QPA_PLATFORM= DISPLAY= "$root/usr/bin/quillborne" --version)" = "Quillborne 1.0.0.0" ] ||
    fail "usr/bin/quillborne --version"
# The description, filled in from the formats' list, names every emulator whose
# states the program edits, as its help lists them.
QT_QPA_PLATFORM= DISPLAY= "$root/usr/bin/quillborne" --help >"$work/help.txt"
sed -n '/^Save states, /,/^[^ ]/p' "$work/help.txt" | grep '^  ' | grep -v 'refused' | cut -c3-23 |
    sed 's/ *$//' >"$work/emulators.txt"
[ -s "$work/emulators.txt" ] || fail "--help lists no save states"
description=$(field Description)
while IFS= read -r emulator; do
    echo "$description" | grep -Fq "$emulator" || fail "Description does not name $emulator"
done <"$work/emulators.txt"

copyright="$root/usr/share/doc/quillborne/copyright"
[ "$(head -n 1 "$copyright")" = \
    "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] ||
    fail "copyright: not in the machine-readable format"
grep -q '^License: GPL-3+$' "$copyright" || fail "copyright: no GPL-3+ license"
grep -q '"/usr/share/common-licenses/GPL-3"' "$copyright" || fail "copyright: no reference to common-licenses"
if grep -q '@[A-Z_]*@' "$copyright"; then fail "copyright: placeholder left"; fi
grep -q '^Source: https://quillborne.github.io$' "$copyright" || fail "copyright: no Source"
grep -q '^Upstream-Contact: Quillborne <quillborne@users.noreply.github.com>$' "$copyright" ||
    fail "copyright: no Upstream-Contact"

changelog="$root/usr/share/doc/quillborne/changelog.gz"
gzip -t "$changelog" || fail "changelog.gz: not gzip"
gzip -dc "$changelog" | head -n 1 | grep -q '^quillborne (1\.0\.0\.0) ' || fail "changelog: not for 1.0.0.0"
# gzip -9n: maximum compression flag, no file name, no time stamp.
header=$(od -An -tx1 -N10 "$changelog" | tr -d ' \n')
[ "$header" = 1f8b0800000000000203 ] || fail "changelog.gz header $header"

# Modes as Debian wants them, whatever the umask was.
odd=$(cd "$root" && find . \( -type d ! -perm 755 \) -o \( -type f ! -perm 644 ! -path ./usr/bin/quillborne \) -o \
    \( -path ./usr/bin/quillborne ! -perm 755 \))
[ -z "$odd" ] || fail "modes: $odd"

exit $failed
