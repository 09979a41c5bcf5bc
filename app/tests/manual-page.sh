#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Usage: manual-page.sh PAGE.gz SERVED-FORMATS
# Lets groff and man judge the manual page with every warning on, then checks that
# it tells what a reader comes for. SERVED-FORMATS prints what the tests' table of
# the formats expects of them (tests/served-formats.cpp).
set -eu
page=$1 served_formats=$2

failed=0
fail() { echo "FAIL $*"; failed=1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
gzip -dc "$page" >"$work/quillborne.1" || { echo "FAIL $page: not gzip"; exit 1; }

# -ww: all of groff's warnings; man --warnings is what lintian runs.
groff -man -ww -z "$work/quillborne.1" 2>"$work/groff.err" || fail "groff ended with $?"
[ ! -s "$work/groff.err" ] || fail "groff: $(cat "$work/groff.err")"
LC_ALL=C.UTF-8 man --warnings -E UTF-8 -l -Tutf8 -Z "$work/quillborne.1" >/dev/null 2>"$work/man.err" ||
    fail "man ended with $?"
[ ! -s "$work/man.err" ] || fail "man: $(cat "$work/man.err")"

# As a reader sees it, without bold or underlining.
groff -man -Tascii -P-cbou -rLL=200n "$work/quillborne.1" >"$work/page.txt"
has() {
    grep -Fq -- "$1" "$work/page.txt" || fail "no '$1' in the page"
}
has 'quillborne - edit the player status in Super Mario Bros 3 emulator save states'
has 'Quillborne opens its window'
for option in --help --version --print --json '--set <key=value>' '--expect <key=value>' --dry-run --copies '--restore <copy>' --live; do
    has "$option"
done
has 'item1 to item28'
has 'EXIT STATUS'
sed -n '/^EXIT STATUS$/,/^[A-Z]/p' "$work/page.txt" >"$work/statuses.txt"
for status in 0 1 2; do
    grep -Eq "^ +$status +[A-Z]" "$work/statuses.txt" || fail "exit status $status not listed"
done
grep -Fq 'no display' "$work/statuses.txt" || fail "exit status 1 does not name the missing display"
has "quillborne --set lives=99 --expect lives=4 'World 1.ss0'"
# The emulators whose states it edits, and their files: on one line each
# however wide the names' column is.
tr -s ' \n' '  ' <"$work/page.txt" >"$work/flat.txt"
flat_has() {
    grep -Fq -- "$1" "$work/flat.txt" || fail "no '$1' in the page"
}
names=$("$served_formats" names) || fail "$served_formats names ended with $?"
files=$("$served_formats" help) || fail "$served_formats help ended with $?"
flat_has "save states of $names."
flat_has "Save states, each told by its content, whatever its name: $files"

[ $failed -eq 0 ] || { echo "--- the page as read:"; cat "$work/page.txt"; }
exit $failed
