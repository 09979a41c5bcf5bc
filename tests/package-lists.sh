#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Usage: package-lists.sh SOURCE-DIR
# The two package lists of scripts/debian-packages.txt as scripts/setup.sh reads
# them: run.sh's holds what building and running need and nothing of the tests';
# test.sh's, which CI runs, holds every package of the file.
set -eu
root=$1
failed=0
fail() { echo "FAIL $*"; failed=1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$root/scripts/setup.sh" --list >"$work/run" || fail "setup.sh --list ended with $?"
"$root/scripts/setup.sh" --all-packages --list >"$work/all" || fail "setup.sh --all-packages --list ended with $?"

for pkg in cmake g++ make qt6-base-dev libjpeg62-turbo-dev zlib1g-dev help2man fonts-liberation2 fonts-wine x11-utils; do
    grep -qx -- "$pkg" "$work/run" || fail "run.sh's list lacks $pkg"
done
for pkg in xvfb wine64 g++-mingw-w64-x86-64-posix nsis clang lintian fceux mednafen retroarch libbenchmark-dev strace; do
    grep -qx -- "$pkg" "$work/run" && fail "run.sh's list holds $pkg, which only the tests need"
    grep -qx -- "$pkg" "$work/all" || fail "test.sh's list lacks $pkg"
done
# Every package line of the file, once, in the whole list; the run list a part of it.
grep -vE '^[[:space:]]*(#|$|\[)' "$root/scripts/debian-packages.txt" | sort >"$work/lines"
sort "$work/all" >"$work/all.sorted"
cmp -s "$work/lines" "$work/all.sorted" || fail "test.sh's list is not every package of the file: $(diff "$work/lines" "$work/all.sorted" | tr '\n' ' ')"
[ "$(sort -u "$work/all" | wc -l)" -eq "$(wc -l <"$work/all")" ] || fail "a package is listed twice"
[ -z "$(sort "$work/run" | comm -23 - "$work/all.sorted")" ] || fail "run.sh's list holds packages the whole list lacks"

# Who asks for which.
grep -q '^"$root/scripts/setup.sh"$' "$root/scripts/run.sh" || fail "run.sh does not install the run list alone"
grep -q '"$root/scripts/setup.sh" --all-packages ' "$root/scripts/test.sh" || fail "test.sh does not install every package"
grep -q 'scripts/test.sh' "$root/.ci/run" || fail ".ci/run does not run scripts/test.sh"
exit $failed
