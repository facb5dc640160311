#!/usr/bin/env bash
# Builds kerb in Release and runs its benchmarks. Arguments go to the benchmark program
# (e.g. --benchmark_filter=City).
#
# scripts/bench.sh --markdown [benchmark arguments]: runs the benchmarks pinned to one core
# (KERB_BENCH_CPU, default 2) with three repetitions, prints the table of figures made from
# that run and writes it into README.md between its figures marks. The README's table is
# only ever written this way.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
KERB_BUILD_TYPE=Release bash "$root/scripts/build.sh" "$root/build-release" -DKERB_BUILD_TESTS=OFF >/dev/null
bin="$root/build-release/bench"
export KERB_SOURCE_DIR="$root"  # the city and demo benchmarks read the shipped scenes
if [[ "${1:-}" != "--markdown" ]]; then
    exec "$bin/kerb_bench" "$@"
fi
shift

out="$root/build-release/bench-results.json"
pin=()
if command -v taskset >/dev/null; then pin=(taskset -c "${KERB_BENCH_CPU:-2}"); fi
echo "running every benchmark (a few minutes); progress below, the table at the end" >&2
"${pin[@]}" "$bin/kerb_bench" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
    --benchmark_out="$out" --benchmark_out_format=json "$@" >&2

commit="$(git -C "$root" rev-parse --short HEAD)"
git -C "$root" diff --quiet HEAD -- . ':!README.md' || commit="$commit with uncommitted changes"
machine="$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'), $(nproc) cores"
table="$(mktemp)"
trap 'rm -f "$table"' EXIT
"$bin/kerb_bench_table" "$out" "$commit" "$machine" >"$table"
cat "$table"

readme="$root/README.md"
begin='<!-- figures: written by scripts/bench.sh --markdown -->'
end='<!-- end of figures -->'
if ! grep -qF -- "$begin" "$readme" || ! grep -qF -- "$end" "$readme"; then
    echo "bench.sh: $readme lacks the figures marks; the table is above" >&2
    exit 1
fi
awk -v begin="$begin" -v end="$end" -v table="$table" '
    $0 == begin { print; while ((getline line < table) > 0) print line; skip = 1; next }
    $0 == end { skip = 0 }
    !skip { print }
' "$readme" >"$readme.new"
mv "$readme.new" "$readme"
echo "bench.sh: wrote the figures into $readme" >&2
