#!/usr/bin/env bash
# Builds the query fuzz targets with clang (libFuzzer, AddressSanitizer,
# UBSan) and runs each for a while.
#   engine/fuzz/run.sh [seconds per target]     (default 120)
#
# The engine's sources are compiled with clang into each target, so that
# libFuzzer sees their coverage; the common and platform libraries come from
# an ordinary (gcc, uninstrumented) build in build/query-fuzz/gcc.
# Crashes are written to build/query-fuzz/crashes; copy the ones worth
# keeping to engine/fuzz/regressions/<target>/, where the regression test
# replays them.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
seconds=${1:-120}
out=$root/build/query-fuzz
gcc_build=$out/gcc

cmake -S "$root" -B "$gcc_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_TESTS=OFF \
    -DORVANE_BENCH=OFF -DORVANE_GUI=OFF >/dev/null
cmake --build "$gcc_build" --target ksd_cmn ksd_platform -j3

flags=(-std=c++20 -g -O1 -fno-omit-frame-pointer -fsanitize=address,undefined -fno-sanitize-recover=undefined
       -I"$root/engine" -I"$root/engine/include" -I"$root/engine/fuzz" -I"$root/engine/tests/query"
       -I"$root/common/include" -I"$root/platform/include" -I"$root/tests/support")
objects=$out/objects
mkdir -p "$objects"
sources=("$root"/engine/*.cpp "$root/engine/fuzz/fuzz_inputs.cpp" "$root/engine/tests/query/test_readers.cpp"
         "$root/engine/tests/query/test_index.cpp" "$root/engine/tests/query/test_documents.cpp"
         "$root/tests/support/temp_home.cpp")
# An object is rebuilt when its source or any header is newer.
newest=$(ls -t "$root"/engine/*.h "$root"/engine/include/*.h "$root"/engine/fuzz/*.h "$root"/engine/tests/query/*.h \
         "$root"/common/include/*.h "$root"/platform/include/platform/*.h | head -1)
printf '%s\n' "${sources[@]}" | xargs -P3 -I{} sh -c \
    'o="$0/$(echo "{}" | tr / _).o"; n=$1; shift; [ "$o" -nt "{}" ] && [ "$o" -nt "$n" ] ||
     clang++ "$@" -fsanitize=fuzzer-no-link -c "{}" -o "$o"' "$objects" "$newest" "${flags[@]}"

libs=(-L"$gcc_build/app" -lksd_cmn -lksd_platform -Wl,-rpath,"$gcc_build/app" -lgtest -lpthread -ldl -lrt)
for target in qtree search; do
    clang++ "${flags[@]}" -fsanitize=fuzzer "$root/engine/fuzz/${target}_fuzz.cpp" "$objects"/*.o "${libs[@]}" \
        -o "$out/${target}_fuzz"
done

export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
mkdir -p "$out/crashes" "$root/engine/fuzz/regressions/parse" "$root/engine/fuzz/regressions/search"
for target in parse search; do
    exe=$out/${target/parse/qtree}_fuzz
    corpus=$out/corpus/$target
    mkdir -p "$corpus"
    "$exe" -max_total_time="$seconds" -max_len=2048 -timeout=10 -artifact_prefix="$out/crashes/$target-" \
        "$corpus" "$root/engine/fuzz/seeds/$target" "$root/engine/fuzz/regressions/$target"
done
