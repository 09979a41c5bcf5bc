#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds (optimised) and runs the benchmark of the
# status passes. Extra arguments go to the benchmark (e.g. --benchmark_filter=Save).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" -DQUILLBORNE_BUILD_BENCH=ON
exec "$root/build/bench/bench_status" --benchmark_repetitions=9 --benchmark_report_aggregates_only=true "$@"
