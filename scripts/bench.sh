#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds (optimised) and runs the benchmarks of the
# status passes and of the compressed states of each emulator, then the live
# --print and --set against RetroArch (under a private Xvfb, in a network
# namespace of its own). Extra arguments go to every benchmark
# (e.g. --benchmark_filter=Save).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" --all-packages -DQUILLBORNE_BUILD_BENCH=ON
for bench in bench_status bench_formats bench_moreformats; do
    # Interleaved, so that a drift of the shared machine's speed falls on the
    # program and its floor alike.
    "$root/build/bench/$bench" --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true \
        --benchmark_report_aggregates_only=true "$@"
done
xvfb-run -a sh "$root/tests/live/in-netns.sh" "$root/build/bench/bench_live" \
    --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true "$@"
