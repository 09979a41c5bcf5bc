#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Writes build-portable/quillborne-<version>-linux-x86_64.tar.xz: one folder that
# runs wherever it is unpacked, on distributions other than Debian (the Steam Deck
# among them), without installing anything. It holds the program of BUILD (build/
# unless named; built there first if missing) with RUNPATH $ORIGIN/../lib, every
# library it and its xcb and Wayland plugins need except those that
# packaging/portable/host-libraries.txt leaves to the host, the two fonts, the
# manual page, desktop entry, icon and file types, the start script (quillborne,
# also AppRun) and install-menu-entry.sh. The top holds AppRun, the desktop entry
# and the icon, as an AppImage's does.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
portable=$root/packaging/portable
out=$root/build-portable

if [ ! -x "$build/app/quillborne" ]; then
    cmake -S "$root" -B "$build"
    cmake --build "$build" --parallel "$(nproc)"
fi
for tool in patchelf objdump readelf xz; do
    command -v "$tool" >/dev/null || { echo "build-portable.sh: $tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
name=quillborne-$version-linux-x86_64
stage=$out/stage
tree=$stage/$name
rm -rf "$stage"
mkdir -p "$tree"/{bin,lib,plugins,share/quillborne/fonts}

# What cmake --install puts in place, under the tree's own prefix.
cmake --install "$build" --prefix "$stage/install" >/dev/null
install -m 755 "$stage/install/bin/quillborne" "$tree/bin/quillborne"
strip --strip-unneeded "$tree/bin/quillborne"
cp -r "$stage/install/share/." "$tree/share/"
rm -rf "$stage/install"

# Qt's plugins: X11 and Wayland windows, their GL integrations, Wayland's xdg shell
# and its title bars where the compositor draws none, and compose keys.
qt_plugins=/usr/lib/x86_64-linux-gnu/qt6/plugins
plugins=(
    platforms/libqxcb.so
    platforms/libqwayland-generic.so
    platforms/libqwayland-egl.so
    xcbglintegrations/libqxcb-glx-integration.so
    xcbglintegrations/libqxcb-egl-integration.so
    wayland-shell-integration/libxdg-shell.so
    wayland-decoration-client/libbradient.so
    wayland-graphics-integration-client/libqt-plugin-wayland-egl.so
    platforminputcontexts/libcomposeplatforminputcontextplugin.so
)
for plugin in "${plugins[@]}"; do
    [ -f "$qt_plugins/$plugin" ] || { echo "build-portable.sh: $qt_plugins/$plugin is missing (qt6-wayland?)" >&2; exit 1; }
    mkdir -p "$tree/plugins/$(dirname "$plugin")"
    cp "$qt_plugins/$plugin" "$tree/plugins/$plugin"
done
printf '[Paths]\nPrefix = ..\nPlugins = plugins\n' >"$tree/bin/qt.conf"

# The libraries: every soname the program and the plugins need, and those theirs
# need, found as the loader here finds them; the host's own are not followed.
declare -A host path_of shipped
while read -r soname _; do
    host[$soname]=1
done < <(grep -vE '^\s*(#|$)' "$portable/host-libraries.txt")
while read -r soname path; do
    [ -n "${path_of[$soname]:-}" ] || path_of[$soname]=$path
done < <(ldconfig -p | sed -n 's/^\s*\(\S*\) (libc6,x86-64[^)]*) => \(.*\)$/\1 \2/p')
needed() { readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p'; }
follow() {
    local soname
    for soname in $(needed "$1"); do
        [ -z "${host[$soname]:-}" ] && [ -z "${shipped[$soname]:-}" ] || continue
        [ -n "${path_of[$soname]:-}" ] || { echo "build-portable.sh: $1 needs $soname, which is not here" >&2; exit 1; }
        shipped[$soname]=${path_of[$soname]}
        cp -L "${path_of[$soname]}" "$tree/lib/$soname"
        follow "$tree/lib/$soname"
    done
}
follow "$tree/bin/quillborne"
for plugin in "${plugins[@]}"; do
    follow "$tree/plugins/$plugin"
done
chmod 644 "$tree"/lib/* "$tree"/plugins/*/*
patchelf --set-rpath '$ORIGIN/../lib' "$tree/bin/quillborne"
for lib in "$tree"/lib/*; do
    patchelf --set-rpath '$ORIGIN' "$lib"
done
for plugin in "${plugins[@]}"; do
    patchelf --set-rpath '$ORIGIN/../../lib' "$tree/plugins/$plugin"
done

# The fonts the windows were laid out in, which the program finds beside itself:
# Liberation Sans for Arial, Wine's Tahoma.
cp /usr/share/fonts/truetype/liberation2/LiberationSans-{Regular,Bold}.ttf \
    /usr/share/wine/fonts/tahoma{,bd}.ttf "$tree/share/quillborne/fonts/"
cp "$portable/host-libraries.txt" "$tree/share/quillborne/"

# Each Debian package's copyright beside what the tree carries of it. dpkg knows a
# library by the name its package gave it, in /lib or /usr/lib.
package_of() {
    local target candidate
    target=$(basename "$(readlink -f "$1")")
    for candidate in "$1" "$(dirname "$1")/$target" "/usr$(dirname "$1")/$target" "$(dirname "${1#/usr}")/$target"; do
        dpkg -S "$candidate" 2>/dev/null | cut -d: -f1 && return
    done
    echo "build-portable.sh: no package holds $1" >&2
    return 1
}
packages=()
for path in "${shipped[@]}" "${plugins[@]/#/$qt_plugins/}" \
    /usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf /usr/share/wine/fonts/tahoma.ttf; do
    packages+=("$(package_of "$path")")
done
mapfile -t packages < <(printf '%s\n' "${packages[@]}" | sort -u)
for package in "${packages[@]}"; do
    mkdir -p "$tree/share/doc/$package"
    cp "/usr/share/doc/$package/copyright" "$tree/share/doc/$package/"
done

# The oldest C library that serves every file: the start script checks for it.
glibc=$(find "$tree" -type f \( -name '*.so*' -o -path '*/bin/quillborne' \) -exec objdump -T {} + |
    grep -o 'GLIBC_[0-9.]*' | sed 's/GLIBC_//' | sort -uV | tail -1)
glibcxx=$(find "$tree" -type f \( -name '*.so*' -o -path '*/bin/quillborne' \) -exec objdump -T {} + |
    grep -o 'GLIBCXX_[0-9.]*' | sort -uV | tail -1)
sed "s/@GLIBC@/$glibc/g" "$portable/quillborne" >"$tree/quillborne"
chmod 755 "$tree/quillborne"
ln -s quillborne "$tree/AppRun"
install -m 755 "$portable/install-menu-entry.sh" "$tree/install-menu-entry.sh"
cp "$tree/share/applications/io.github.quillborne.Quillborne.desktop" "$tree/"
cp "$tree/share/icons/hicolor/32x32/apps/io.github.quillborne.Quillborne.png" "$tree/"

# The same tree gives the same bytes: names sorted, no owner, the build's time.
tarball=$out/$name.tar.xz
mtime=$(git -C "$root" log -1 --format=%ct 2>/dev/null || echo 0)
tar --sort=name --owner=0 --group=0 --numeric-owner --mtime="@$mtime" -C "$stage" -cf - "$name" |
    xz -6 -T4 >"$tarball.new"
mv "$tarball.new" "$tarball"
echo "Wrote $tarball ($(du -h "$tarball" | cut -f1); $(du -sh "$tree" | cut -f1) unpacked):" \
    "${#shipped[@]} libraries, needs glibc $glibc and $glibcxx of the host"
