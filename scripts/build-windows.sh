#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Quillborne for 64-bit Windows with Debian's MinGW-w64 into build-windows/:
# quillborne.exe and its console twin quillborne.com with the DLLs and plugins
# they need beside them, the portable Quillborne-<version>-win64.zip and the
# installer Quillborne-<version>-win64-setup.exe.
# Qt, libjpeg and zlib for Windows come from the prefix QUILLBORNE_WINDOWS_PREFIX
# names, else ../shared/windows/prefix beside the clone; where neither exists, this
# builds one there from Debian 12's source packages (about an hour). Extra arguments
# go to cmake's configure (-DQUILLBORNE_BUILD_TESTS=ON builds the tests for Wine).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" --all-packages --install-only

prefix=${QUILLBORNE_WINDOWS_PREFIX:-$(dirname "$root")/shared/windows/prefix}
if [ ! -d "$prefix/lib/cmake/Qt6" ]; then
    echo "No Windows prefix in $prefix: building Qt 6.4.2, libjpeg-turbo and zlib for Windows" \
        "from Debian's source packages. This takes about an hour."
    mkdir -p "$prefix"
    prefix=$(cd "$prefix" && pwd)
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    toolchain=$root/cmake/mingw-w64.cmake
    export QUILLBORNE_WINDOWS_PREFIX=$prefix
    (
        cd "$work"
        # The toolchain file wants a prefix with Qt in it; these three make that.
        cat >bootstrap.cmake <<CMAKE
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 $prefix)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
CMAKE
        apt-get source --download-only qt6-base zlib libjpeg-turbo
        tar xf qt6-base_6.4.2+dfsg.orig.tar.xz
        cmake -G Ninja -S qtbase-everywhere-src-6.4.2 -B build-qt \
            -DCMAKE_TOOLCHAIN_FILE=bootstrap.cmake -DQT_HOST_PATH=/usr \
            -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
            -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON \
            -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
            -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_opengl=OFF \
            -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF \
            -DFEATURE_system_zlib=OFF -DFEATURE_system_jpeg=OFF -DFEATURE_jpeg=ON -DFEATURE_system_png=OFF \
            -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_pcre2=OFF \
            -DFEATURE_system_doubleconversion=OFF -DFEATURE_tabletevent=OFF -DFEATURE_dynamicgl=OFF
        ninja -C build-qt && ninja -C build-qt install

        tar xf libjpeg-turbo_2.1.5.orig.tar.gz
        cmake -G Ninja -S libjpeg-turbo-2.1.5 -B build-jpeg -DCMAKE_TOOLCHAIN_FILE=bootstrap.cmake \
            -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release \
            -DWITH_SIMD=OFF -DENABLE_STATIC=OFF -DWITH_TURBOJPEG=OFF
        ninja -C build-jpeg install

        # Debian's tarball drops win32/, so only the static library builds.
        tar xf zlib_1.2.13.dfsg.orig.tar.bz2
        cmake -G Ninja -S zlib-1.2.13.dfsg -B build-zlib -DCMAKE_TOOLCHAIN_FILE=bootstrap.cmake \
            -DCMAKE_BUILD_TYPE=Release
        ninja -C build-zlib zlibstatic
        cp build-zlib/libzlibstatic.a "$prefix/lib/libz.a"
        cp zlib-1.2.13.dfsg/zlib.h build-zlib/zconf.h "$prefix/include/"

        find "$prefix/bin" "$prefix/plugins" -name '*.dll' -exec x86_64-w64-mingw32-strip --strip-unneeded {} +
    )
fi
export QUILLBORNE_WINDOWS_PREFIX=$prefix

build=$root/build-windows
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DQUILLBORNE_WERROR=ON "$@"
cmake --build "$build" --parallel "$(nproc)"
# The zip and the installer, with CPack's ZIP and NSIS generators (makensis).
(cd "$build" && cpack -C Release)
ls "$build"/Quillborne-*-win64.zip "$build"/Quillborne-*-win64-setup.exe
