#!/usr/bin/env bash
# Builds kerb in Release and runs its benchmarks. Arguments go to the benchmark program
# (e.g. --benchmark_filter=City).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
KERB_BUILD_TYPE=Release bash "$root/scripts/build.sh" "$root/build-release" -DKERB_BUILD_TESTS=OFF >/dev/null
exec "$root/build-release/bench/kerb_bench" "$@"
