#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages of scripts/debian-packages.txt that are missing,
# then configures and builds into build/, warnings failing the build. Options,
# before any other argument:
#   --all-packages  the [test] section's packages too (tests, benchmarks, Windows build)
#   --install-only  stop after installing
#   --list          print the packages wanted, one a line, and install nothing
# Further arguments go to cmake's configure.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

all=false install_only=false list=false
while (($#)); do
    case $1 in
    --all-packages) all=true ;;
    --install-only) install_only=true ;;
    --list) list=true ;;
    *) break ;;
    esac
    shift
done

# The [run] section alone, or every section; comments and blank lines left out.
mapfile -t wanted < <(awk -v all="$all" '
    /^[[:space:]]*(#|$)/ { next }
    /^\[[a-z]+\]$/ { section = $0; next }
    all == "true" || section == "[run]" { print $1 }
' "$root/scripts/debian-packages.txt")
if $list; then
    printf '%s\n' "${wanted[@]}"
    exit 0
fi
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
! $install_only || exit 0
cmake -S "$root" -B "$root/build" -DQUILLBORNE_WERROR=ON "$@"
cmake --build "$root/build" --parallel "$(nproc)"
