#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages of scripts/debian-packages.txt that are missing,
# then configures and builds into build/, warnings failing the build. Extra
# arguments go to cmake's configure; --install-only stops after installing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

mapfile -t wanted < <(grep -vE '^\s*(#|$)' "$root/scripts/debian-packages.txt")
missing=()
for pkg in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
done
if ((${#missing[@]})); then
    echo "Installing ${missing[*]}"
    sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" apt-get update
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi

# --install-only: the packages alone (scripts/build-windows.sh builds elsewhere).
[ "${1:-}" != --install-only ] || exit 0
cmake -S "$root" -B "$root/build" -DQUILLBORNE_WERROR=ON "$@"
cmake --build "$root/build" --parallel "$(nproc)"
