#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# in-netns.sh COMMAND [ARGUMENT...]
# Runs COMMAND in a network namespace of its own in which only the loopback is up,
# so that what the live tests start (emulators, their command servers, the client)
# reaches nothing and nothing reaches it; QUILLBORNE_LIVE_NETNS=1 tells it so.
# Where the system allows no such namespace, COMMAND runs as it is, told nothing,
# and picks ports at random.
ip=$(command -v ip || true)
for candidate in /usr/sbin/ip /sbin/ip /usr/bin/ip; do
    [ -n "$ip" ] && break
    [ -x "$candidate" ] && ip=$candidate
done
if [ "$(id -u)" -eq 0 ]; then
    unshare="unshare -n"
else
    unshare="unshare -rn"
fi
if [ -n "$ip" ] && $unshare "$ip" link set lo up 2>/dev/null; then
    export QUILLBORNE_LIVE_NETNS=1
    exec $unshare sh -c '"$0" link set lo up && exec "$@"' "$ip" "$@"
fi
echo "in-netns.sh: no network namespace here (unshare -n or iproute2's ip failed); ports are chosen at random" >&2
unset QUILLBORNE_LIVE_NETNS
exec "$@"
