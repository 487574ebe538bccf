#!/usr/bin/env bash
# Builds the query fuzz targets with clang (libFuzzer, AddressSanitizer,
# UBSan) in their own build directory and runs each for a while.
#   engine/fuzz/run.sh [seconds per target]     (default 120)
# Crashes are written to build/query-fuzz/crashes; copy the ones worth
# keeping to engine/fuzz/regressions/<target>/, where the regression test
# replays them.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
seconds=${1:-120}
build=$root/build/query-fuzz
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORVANE_SANITIZE=ON \
    -DORVANE_FUZZ=ON -DORVANE_BENCH=OFF -DORVANE_GUI=OFF >/dev/null
cmake --build "$build" --target query_qtree_fuzz query_search_fuzz -j3
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
mkdir -p "$build/crashes"
for target in parse search; do
    exe=$build/tests/query_${target/parse/qtree}_fuzz
    corpus=$build/corpus/$target
    mkdir -p "$corpus"
    "$exe" -max_total_time="$seconds" -max_len=4096 -timeout=10 -artifact_prefix="$build/crashes/$target-" \
        "$corpus" "$root/engine/fuzz/seeds/$target" "$root/engine/fuzz/regressions/$target"
done
