#!/usr/bin/env bash
# Builds kerb in Release and runs its benchmarks. Arguments go to the benchmark program
# (e.g. --benchmark_filter=City).
#
# scripts/bench.sh --markdown [benchmark arguments]: runs the benchmarks pinned to one core
# (KERB_BENCH_CPU, default 2) with three repetitions, then the window's benchmarks under Xvfb
# on two cores, prints the tables of figures made from those runs and writes them into
# README.md between their marks. The README's tables are only ever written this way.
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
window_table="$(mktemp)"
trap 'rm -f "$table" "$window_table"' EXIT
"$bin/kerb_bench_table" "$out" "$commit" "$machine" >"$table"
cat "$table"

# The window's figures need a display: Xvfb's when there is none, two pinned cores
# (KERB_BENCH_WINDOW_CPUS, default 3,4) for the game's thread and llvmpipe's.
window_out="$root/build-release/bench-window-results.json"
window_run=(env SDL_AUDIODRIVER=dummy)
if [[ -z "${DISPLAY:-}" ]]; then window_run+=(xvfb-run -a -s "-screen 0 1280x720x24"); fi
if command -v taskset >/dev/null; then window_run+=(taskset -c "${KERB_BENCH_WINDOW_CPUS:-3,4}"); fi
if [[ -n "${DISPLAY:-}" ]] || command -v xvfb-run >/dev/null; then
    echo "running the window's benchmarks" >&2
    "${window_run[@]}" "$bin/kerb_bench_window" --benchmark_repetitions=3 \
        --benchmark_report_aggregates_only=true --benchmark_out="$window_out" \
        --benchmark_out_format=json >&2
    "$bin/kerb_bench_table" --window "$window_out" "$commit" "$machine" >"$window_table"
    cat "$window_table"
else
    echo "bench.sh: no display and no xvfb-run; the window's figures are left as they were" >&2
fi

readme="$root/README.md"
# Replaces what stands between a pair of marks in the README by a table file.
write_between() {
    local begin="$1" end="$2" file="$3"
    if ! grep -qF -- "$begin" "$readme" || ! grep -qF -- "$end" "$readme"; then
        echo "bench.sh: $readme lacks the marks $begin; the table is above" >&2
        exit 1
    fi
    awk -v begin="$begin" -v end="$end" -v table="$file" '
        $0 == begin { print; while ((getline line < table) > 0) print line; skip = 1; next }
        $0 == end { skip = 0 }
        !skip { print }
    ' "$readme" >"$readme.new"
    mv "$readme.new" "$readme"
}
write_between '<!-- figures: written by scripts/bench.sh --markdown -->' '<!-- end of figures -->' "$table"
if [[ -s "$window_table" ]]; then
    write_between '<!-- window figures: written by scripts/bench.sh --markdown -->' \
        '<!-- end of window figures -->' "$window_table"
fi
echo "bench.sh: wrote the figures into $readme" >&2
