#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the portable tarball in a clean Debian 12: a minimal system made with
# debootstrap that holds only the libraries packaging/portable/host-libraries.txt
# leaves to the host, cached in $QUILLBORNE_PORTABLE_CACHE
# (/var/cache/quillborne-portable-test) under a key of that list. The tarball is
# unpacked into an ordinary user's home, in a folder whose path holds spaces and
# an &, and run as that user, with an empty environment, under a private Xvfb.
# Every write lands in an overlay over the cached system, which shows afterwards
# where the program wrote.
#
#   clean-system.sh TARBALL SOURCE_DIR [DEBIAN_PROGRAM]
#
# DEBIAN_PROGRAM, the Debian build's program, draws the window the portable one
# must draw pixel for pixel. Needs root (debootstrap, chroot, mounts): without it,
# or without debootstrap, says so and ends with 77 (skipped), unless
# QUILLBORNE_REQUIRE_CLEAN_SYSTEM is set, as in CI, where that is a failure.
set -euo pipefail
tarball=$(readlink -f "$1")
source=$(readlink -f "$2")
debian_program=${3:-}

skip() {
    if [ -n "${QUILLBORNE_REQUIRE_CLEAN_SYSTEM:-}" ]; then
        echo "FAIL: the clean-system test is required here, but $1" >&2
        exit 1
    fi
    echo "SKIP: $1"
    exit 77
}
[ "$(id -u)" -eq 0 ] || skip "it needs root, for debootstrap, chroot and its mounts"
for tool in debootstrap unshare chroot Xvfb xwininfo xwd xdotool python3; do
    command -v "$tool" >/dev/null || skip "$tool is missing (scripts/setup.sh installs it)"
done

# The mirror apt uses here for Debian 12 itself (not its security archive).
mirror=$(python3 - /etc/apt/sources.list /etc/apt/sources.list.d/* <<'PY'
import re, sys
for name in sys.argv[1:]:
    try:
        text = open(name).read()
    except OSError:
        continue
    if name.endswith('.sources'):
        for stanza in re.split(r'\n\s*\n', text):
            fields = dict(re.findall(r'^(\w[\w-]*):\s*(.*)$', stanza, re.M))
            if 'bookworm' in fields.get('Suites', '').split() and 'deb' in fields.get('Types', '').split():
                print(fields['URIs'].split()[0]); sys.exit()
    else:
        for line in text.splitlines():
            m = re.match(r'^deb\s+(?:\[[^]]*\]\s+)?(\S+)\s+bookworm\s', line)
            if m:
                print(m.group(1)); sys.exit()
PY
)
[ -n "$mirror" ] || skip "apt here names no mirror of Debian 12 (bookworm)"

# The cached system, made once for each list of packages.
mapfile -t packages < <(grep -vE '^\s*(#|$)' "$source/packaging/portable/host-libraries.txt" | awk '{print $2}' | sort -u)
cache=${QUILLBORNE_PORTABLE_CACHE:-/var/cache/quillborne-portable-test}
key=$(printf 'bookworm minbase user player 1000\n%s\n' "${packages[@]}" | sha256sum | cut -c1-16)
system=$cache/$key
if [ ! -f "$system/ready" ]; then
    echo "Making the clean Debian 12 in $system from $mirror"
    mkdir -p "$cache"
    making=$(mktemp -d "$cache/making.XXXXXX")
    trap 'rm -rf --one-file-system "$making"' EXIT
    debootstrap --variant=minbase bookworm "$making/root" "$mirror" >"$making/debootstrap.log" 2>&1 ||
        { tail -20 "$making/debootstrap.log" >&2; skip "debootstrap could not reach $mirror"; }
    unshare -m --propagation private bash -euc '
        root=$1; shift
        mount -t proc proc "$root/proc"
        chroot "$root" apt-get update -qq
        DEBIAN_FRONTEND=noninteractive chroot "$root" apt-get install -qq -y --no-install-recommends "$@"
        chroot "$root" apt-get clean
        chroot "$root" useradd -m -u 1000 -s /bin/sh player
        ' clean "$making/root" "${packages[@]}" >"$making/packages.log" 2>&1 ||
        { tail -20 "$making/packages.log" >&2; exit 1; }
    rm -rf "$making/root/var/lib/apt/lists/"*
    touch "$making/ready"
    # Another run may have made the same meanwhile; older keys are of no use.
    find "$cache" -mindepth 1 -maxdepth 1 -regextype egrep -regex '.*/[0-9a-f]{16}' -not -name "$key" \
        -exec rm -rf --one-file-system {} +
    mv -T "$making" "$system" 2>/dev/null || rm -rf --one-file-system "$making"
    trap - EXIT
fi

# From here on in a mount namespace of our own: the mounts end with it.
if [ -z "${QUILLBORNE_CLEAN_SYSTEM_INSIDE:-}" ]; then
    QUILLBORNE_CLEAN_SYSTEM_INSIDE=$system exec unshare -m --propagation private "$0" "$@"
fi
work=$(mktemp -d)
xvfb=
cleanup() {
    [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
    # The system's /dev is bound inside: nothing is removed while a mount is left.
    umount -R "$work/root" 2>/dev/null || true
    mountpoint -q "$work/root" || rm -rf --one-file-system "$work"
}
trap cleanup EXIT
mkdir "$work"/{upper,over,root}
mount -t overlay overlay -o "lowerdir=$system/root,upperdir=$work/upper,workdir=$work/over" "$work/root"
mount -t proc proc "$work/root/proc"
mount --rbind /dev "$work/root/dev"
sys=$work/root

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# The private X server, reached through its abstract socket, which a chroot shares.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -nolisten unix 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 300); do
    [ ! -s "$work/display" ] || break
    kill -0 "$xvfb" 2>/dev/null || { cat "$work/xvfb.log" >&2; exit 1; }
    sleep 0.1
done
display=:$(head -1 "$work/display")

home=/home/player
folder="$home/Games & Tools/Quill borne"
name=$(basename "$tarball" .tar.xz)
app=$folder/$name
install -d -o 1000 -g 1000 "$sys$home/Games & Tools" "$sys$folder" "$sys$home/states"
install -d -m 700 -o 1000 -g 1000 "$sys/run/user/1000"

# As the user, with nothing of this machine's environment.
player=(chroot --userspec=1000:1000 "$sys" /usr/bin/env -i HOME=$home USER=player LOGNAME=player
    PATH=/usr/bin:/bin LANG=C.UTF-8 XDG_RUNTIME_DIR=/run/user/1000)
as_player() {
    "${player[@]}" "$@"
}
# xz is not in a minimal Debian; the user's tar unpacks what this one's xz inflates.
xz -dc "$tarball" | as_player tar -xf - -C "$folder"

# A state of every format the program serves, each holding the status the test
# cartridge's reset code leaves: the emulators' own fixtures, and NESten's and
# Nestopia's own states, made here.
cp "$source"/tests/fixtures/{fceux/status-compressed.fc0,fceux/status-plain.fc1,mednafen/status.mc0} \
    "$source"/tests/fixtures/{mednafen/status-raw.mc0,retroarch/status.state,retroarch/fceumm.state} \
    "$source"/tests/fixtures/{retroarch/mesen.state,mesen/status.mst,mesen2/status.mss} "$sys$home/states/"
python3 - "$sys$home/states" "$source/tests/fixtures/retroarch/status-plain.state" <<'PY'
import sys
folder, retroarch = sys.argv[1:]
nesten = bytearray(16 * 1024)
nesten[1875], nesten[1891], nesten[14068] = 5, 3, 42  # lives, suit, coins
nesten[14062:14065] = bytes([1, 0, 3])                  # cards
nesten[14034:14062] = bytes(i % 14 for i in range(28))  # items
open(folder + '/status.ss0', 'wb').write(nesten)
# Nestopia's own state is the data RetroArch's Nestopia core keeps in its MEM block.
open(folder + '/status.nst', 'wb').write(open(retroarch, 'rb').read()[16:16 + 13301])
PY
# The window's own copy, which its Save changes.
cp "$sys$home/states/status-plain.fc1" "$sys$home/states/window.fc1"
chown -R 1000:1000 "$sys$home/states"
states=(status.ss0 status-compressed.fc0 status-plain.fc1 status.mc0 status-raw.mc0 status.state
    fceumm.state mesen.state status.nst status.mst status.mss)

expected_status='lives=5
suit=Racoon Suit
coins=42
card1=Mushroom
card2=None
card3=Star'
for i in $(seq 0 27); do
    item=(None Mushroom Flower Leaf Frog Tanooki 'Hammer Suit' Cloud P-Wing Star Anchor Hammer Whistle 'Music Box')
    expected_status+=$'\n'"item$((i + 1))=${item[i % 14]}"
done

echo "== Every library and plugin the tree carries finds what it needs"
# The Wayland plugins among them, which no run here loads.
while read -r elf; do
    missing=$(as_player ldd "${elf#"$sys"}" 2>&1 | grep 'not found' || true)
    [ -z "$missing" ] || fail "${elf#"$sys$app/"}: $missing"
done < <(find "$sys$app/bin" "$sys$app/lib" "$sys$app/plugins" -type f \( -name '*.so*' -o -name quillborne \))

echo "== --print on a state of every format"
formats=()
for state in "${states[@]}"; do
    if ! printed=$(as_player "$app/quillborne" --print "$home/states/$state" 2>"$work/stderr"); then
        fail "--print $state: $(head -3 "$work/stderr")"
        continue
    fi
    [ "$printed" = "$expected_status" ] || fail "--print $state printed: $(diff <(echo "$expected_status") <(echo "$printed") | head -5)"
    formats+=("$(as_player "$app/AppRun" --format "$home/states/$state" | sed 's/,.*//')")
done
# Any user: one without an account or a home, too.
printed=$(chroot --userspec=4242:4242 "$sys" /usr/bin/env -i HOME=/nonexistent PATH=/usr/bin:/bin \
    "$app/quillborne" --print "$home/states/status.mss" 2>&1 || true)
[ "$printed" = "$expected_status" ] || fail "--print as a user without an account printed: $(head -3 <<<"$printed")"
served=$(printf '%s\n' "${formats[@]}" | sort -u | paste -sd,)
[ "$served" = "FCEUX,Mednafen,Mesen,Mesen 2,NESten,Nestopia,RetroArch" ] || fail "the states were of: $served"

echo "== --set writes exactly the fields, and keeps the state as it was"
python3 - "$sys$home/states" "$work" <<'PY'
import sys
states, work = sys.argv[1:]
# lives=99 coins=7: NESten at bytes 1875 and 14068, raw Mednafen at 2232 and 13673.
for state, lives, coins in (('status.ss0', 1875, 14068), ('status-raw.mc0', 2232, 13673)):
    data = bytearray(open(f'{states}/{state}', 'rb').read())
    open(f'{work}/{state}.before', 'wb').write(data)
    data[lives], data[coins] = 99, 7
    open(f'{work}/{state}.expected', 'wb').write(data)
PY
for state in status.ss0 status-raw.mc0; do
    as_player "$app/quillborne" --set lives=99 coins=7 "$home/states/$state" >/dev/null 2>"$work/stderr" ||
        fail "--set on $state: $(head -3 "$work/stderr")"
    cmp -s "$work/$state.expected" "$sys$home/states/$state" || fail "--set on $state changed other bytes: $(cmp -l "$work/$state.expected" "$sys$home/states/$state" | head -3)"
    kept=$(find "$sys$home/.local/state/quillborne/backups" -type f -name "$state (*" 2>/dev/null | head -1 || true)
    [ -n "$kept" ] && cmp -s "$kept" "$work/$state.before" || fail "no copy of $state as it was in ~/.local/state/quillborne/backups"
done

echo "== An older C library is told why"
install -d "$sys$home/old-system"
printf '#!/bin/sh\necho "glibc 2.31"\n' >"$sys$home/old-system/getconf"
printf '#!/bin/sh\nprintf "%%s\\n" "$@" >"$HOME/zenity-was-asked"\n' >"$sys$home/old-system/zenity"
chmod 755 "$sys$home/old-system/"*
too_old='Quillborne needs a system with the GNU C library 2.35 or newer; this one has 2.31.'
status=0
said=$(as_player PATH=$home/old-system:/usr/bin:/bin "$app/quillborne" --version 2>&1) || status=$?
[ "$status" -eq 1 ] && [ "$said" = "$too_old" ] || fail "on glibc 2.31 without a display: status $status, said: $said"
status=0
as_player PATH=$home/old-system:/usr/bin:/bin DISPLAY="$display" "$app/quillborne" >/dev/null 2>&1 || status=$?
asked=$(cat "$sys$home/zenity-was-asked" 2>/dev/null || true)
[ "$status" -eq 1 ] && [ "$asked" = $'--error\n--title=Quillborne\n--text='"$too_old" ] ||
    fail "on glibc 2.31 with a display and zenity: status $status, zenity was asked: $asked"
rm -rf "$sys$home/old-system" "$sys$home/zenity-was-asked"

# The id of the editor window of the program PID once it shows, or nothing if the
# program ends first.
window_of() {
    local id
    for _ in $(seq 600); do
        kill -0 "$1" 2>/dev/null || return 0
        id=$(xwininfo -display "$display" -root -children | sed -n 's/^ *\(0x[0-9a-f]*\) "Quillborne": ("quillborne".*/\1/p' | head -1)
        if [ -n "$id" ]; then
            echo "$id"
            return
        fi
        sleep 0.1
    done
}
# The window's pixels, without xwd's header (which names the window) and colours.
pixels() {
    xwd -display "$display" -silent -id "$1" | python3 -c '
import struct, sys
data = sys.stdin.buffer.read()
header, ncolors = struct.unpack(">I", data[:4])[0], struct.unpack(">I", data[76:80])[0]
sys.stdout.buffer.write(data[header + 12 * ncolors:])'
}

# Into $1 once the window $2 has drawn itself: the same pixels twice in a row.
settled_pixels() {
    pixels "$2" >"$1"
    for _ in $(seq 50); do
        sleep 0.2
        pixels "$2" >"$1.again"
        if cmp -s "$1" "$1.again"; then
            rm "$1.again"
            return
        fi
        mv "$1.again" "$1"
    done
}

echo "== The window opens on a state, with Qt, its plugin and fonts from the unpacked folder"
# chroot, env, the start script and the program are one process, one after the other.
"${player[@]}" DISPLAY="$display" "$app/quillborne" "$home/states/window.fc1" >"$work/window.log" 2>&1 &
pid=$!
window=$(window_of "$pid")
if [ -z "$window" ]; then
    fail "the window did not open on $display: $(head -5 "$work/window.log"; xwininfo -display "$display" -root -children 2>&1 | head -5)"
else
    settled_pixels "$work/portable.pixels" "$window"
    # The files mapped, by their names within the clean system. Its ICU (which its
    # Mesa needs, through LLVM and libxml2) must not stand in for the tree's; its
    # DejaVu Sans, the only face it has, Qt opens for its default font.
    maps=$(awk '$6 ~ /^\// {$1=$2=$3=$4=$5=""; sub(/^ +/, ""); print}' "/proc/$pid/maps" | sort -u |
        sed "s|^$sys/|/|" || true)
    for wanted in lib/libQt6Core.so.6 lib/libQt6Gui.so.6 lib/libQt6Widgets.so.6 lib/libQt6XcbQpa.so.6 \
        lib/libicuuc.so.72 plugins/platforms/libqxcb.so share/quillborne/fonts/tahomabd.ttf \
        share/quillborne/fonts/LiberationSans-Regular.ttf; do
        grep -qxF "$app/$wanted" <<<"$maps" || fail "$wanted is not mapped from $app"
    done
    outside=$(grep -vF "$app/" <<<"$maps" | grep -iE 'qt6|libQt|libicu|tahoma|liberation' || true)
    [ -z "$outside" ] || fail "mapped from outside the unpacked folder: $outside"

    echo "== A Save through the window writes exactly the field"
    # Lives (5) is at byte 1939 of this FCEUX state; the window's layout is fixed:
    # Lives' box at (100, 43), Save at (621, 43). X delivers the events in order.
    python3 -c '
import sys
data = bytearray(open(sys.argv[1], "rb").read())
data[1939] = 99
open(sys.argv[2], "wb").write(data)' "$sys$home/states/window.fc1" "$work/window.expected"
    cp "$sys$home/states/window.fc1" "$work/window.before"
    DISPLAY=$display xdotool mousemove --window "$window" 100 43 click --repeat 2 1 type 99 &&
        DISPLAY=$display xdotool key Tab mousemove --window "$window" 621 43 click 1 ||
        fail "xdotool could not drive the window"
    for _ in $(seq 300); do
        cmp -s "$work/window.before" "$sys$home/states/window.fc1" || break
        sleep 0.1
    done
    # The Save may still be writing: the whole file once it no longer changes.
    for _ in $(seq 50); do
        cmp -s "$work/window.expected" "$sys$home/states/window.fc1" && break
        sleep 0.1
    done
    cmp -s "$work/window.expected" "$sys$home/states/window.fc1" ||
        fail "the window's Save did not write lives=99 alone: $(cmp -l "$work/window.expected" "$sys$home/states/window.fc1" 2>&1 | head -3)"
    kept=$(find "$sys$home/.local/state/quillborne/backups" -type f -name "window.fc1 (*" 2>/dev/null | head -1 || true)
    [ -n "$kept" ] && cmp -s "$kept" "$work/window.before" || fail "the window's Save kept no copy of the state as it was"
fi
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true

if [ -n "$debian_program" ] && [ -s "$work/portable.pixels" ]; then
    echo "== It draws the window as the Debian build does"
    # The Debian build with the fonts its package depends on, and nothing else,
    # under the clean system's font settings rather than this machine's.
    mkdir -p "$work/debian-home"
    cat >"$work/fonts.conf" <<EOF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <include ignore_missing="yes">$sys/etc/fonts/conf.d</include>
  <dir>/usr/share/fonts/truetype/liberation2</dir>
  <cachedir>$work/fontconfig-cache</cachedir>
  <selectfont>
    <rejectfont><glob>*</glob></rejectfont>
    <acceptfont><glob>/usr/share/fonts/truetype/liberation2/LiberationSans-*.ttf</glob></acceptfont>
  </selectfont>
</fontconfig>
EOF
    env -i HOME="$work/debian-home" PATH=/usr/bin:/bin LANG=C.UTF-8 DISPLAY="$display" \
        FONTCONFIG_FILE="$work/fonts.conf" "$debian_program" "$work/window.before" >"$work/debian.log" 2>&1 &
    pid=$!
    window=$(window_of "$pid")
    if [ -z "$window" ]; then
        fail "the Debian build's window did not open: $(head -5 "$work/debian.log")"
    else
        settled_pixels "$work/debian.pixels" "$window"
        cmp -s "$work/debian.pixels" "$work/portable.pixels" || fail "the window differs from the Debian build's"
    fi
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
fi

echo "== Without a library it carries, the same run fails"
mkdir "$work/left-out"
# One that only Qt's own libraries need, which the system does not have.
mv "$sys$app/lib/libdouble-conversion.so.3" "$work/left-out/"
status=0
as_player "$app/quillborne" --print "$home/states/status.ss0" >/dev/null 2>"$work/stderr" || status=$?
[ "$status" -ne 0 ] && grep -q 'libdouble-conversion\.so\.3' "$work/stderr" ||
    fail "--print ran without libdouble-conversion.so.3 (status $status)"
mv "$work/left-out/libdouble-conversion.so.3" "$sys$app/lib/"
# The xcb plugin's own needs: without one the window cannot open.
mv "$sys$app/lib/libxcb-icccm.so.4" "$work/left-out/"
status=0
as_player DISPLAY="$display" "$app/quillborne" "$home/states/status-plain.fc1" >/dev/null 2>"$work/stderr" || status=$?
[ "$status" -ne 0 ] && grep -q 'xcb' "$work/stderr" || fail "the window opened without libxcb-icccm.so.4 (status $status)"
mv "$work/left-out/libxcb-icccm.so.4" "$sys$app/lib/"

echo "== install-menu-entry.sh adds the menu entry, icon and file types, and takes them away"
data=$home/.local/share
id=io.github.quillborne.Quillborne
as_player "$app/install-menu-entry.sh" >/dev/null || fail "install-menu-entry.sh failed"
exec_line=$(grep '^Exec=' "$sys$data/applications/$id.desktop" 2>/dev/null || true)
[ "$exec_line" = "Exec=\"$app/quillborne\" %f" ] || fail "the menu entry runs: $exec_line"
if command -v desktop-file-validate >/dev/null && [ -f "$sys$data/applications/$id.desktop" ]; then
    desktop-file-validate "$sys$data/applications/$id.desktop" || fail "the menu entry is not valid"
fi
cmp -s "$sys$data/icons/hicolor/32x32/apps/$id.png" "$sys$app/$id.png" || fail "the icon was not installed"
cmp -s "$sys$data/mime/packages/$id.xml" "$sys$app/share/mime/packages/$id.xml" || fail "the file types were not installed"
as_player "$app/install-menu-entry.sh" --remove >/dev/null || fail "install-menu-entry.sh --remove failed"
left=$(find "$sys$data" -type f 2>/dev/null || true)
[ -z "$left" ] || fail "--remove left: $left"

echo "== Nothing was written outside the home's own folders"
# The overlay's upper layer holds every file changed: the test's own (the
# unpacked folder, the states, the runtime folder) and the program's and the
# install script's, which belong in the XDG folders.
written=$(cd "$work/upper" && find . -mindepth 1 | sed 's|^\.||' | grep -vE \
    -e '^/(home|home/player|run|run/user)$' -e '^/run/user/1000(/|$)' \
    -e "^$home/(Games & Tools|states|\\.local/state/quillborne|\\.local/share|\\.cache|\\.config)(/|$)" \
    -e '^/home/player/\.local(/state)?$' || true)
[ -z "$written" ] || fail "written outside the XDG folders: $written"

if [ "$failures" -ne 0 ]; then
    echo "$failures of the checks failed" >&2
    exit 1
fi
echo "The portable tree ran in a clean Debian 12."
