# Building and running libFuzzer targets; sourced by each area's fuzz/run.sh.
#
# The sources under test are compiled with clang (libFuzzer coverage,
# AddressSanitizer, UBSan) into build/fuzz/<area>; project libraries a
# target merely links come from an ordinary gcc build in build/fuzz/gcc.
# Every target is the generic fuzz_target.cpp beside this file, bound to one
# entry point at compile time.
#
# An area's script sets `flags` (its include directories and the like),
# then calls
#   fuzz_init <area> "$@"                   arguments: [seconds] [target...]
#   fuzz_gcc_libs <cmake target...>         only when it links project libraries
#   fuzz_compile <newest header> <source...>
#   fuzz_target <name> <entry> [setup] -- <link arguments...>
#   fuzz_run <name> <corpus name> <fuzz dir> [libFuzzer options, input dirs...]
#   fuzz_finish
#
# FUZZ_FORK=n runs n worker processes per target (libFuzzer's -fork) that go
# on after a crash; the default, 1, is one process that stops at the first.
# Failing inputs land in build/fuzz/<area>/crashes; copy those worth keeping
# to <fuzz dir>/regressions/<corpus name>/, where the area's regression test
# replays them. Each run's output is kept in build/fuzz/<area>/logs.
#
# FUZZ_COVERAGE=1 builds the targets with source coverage instead of the
# sanitizers (in build/fuzz/<area>-coverage), runs each once over its corpus
# as the fuzzers left it, and reports the lines and branches of the area's
# own sources the corpus reaches.

set -euo pipefail

fuzz_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
fuzz_coverage=${FUZZ_COVERAGE:-0}
if ((fuzz_coverage)); then
    fuzz_common_flags=(-std=c++20 -g -O1 -fprofile-instr-generate -fcoverage-mapping)
else
    fuzz_common_flags=(-std=c++20 -g -O1 -fno-omit-frame-pointer -fsanitize=address,undefined
                       -fno-sanitize-recover=undefined)
fi

# fuzz_init <area> [seconds] [target...]
fuzz_init() {
    fuzz_area=$1
    fuzz_seconds=${2:-120}
    fuzz_only=("${@:3}")
    fuzz_corpus=$fuzz_root/build/fuzz/$fuzz_area/corpus
    fuzz_out=$fuzz_root/build/fuzz/$fuzz_area
    if ((fuzz_coverage)); then
        fuzz_out+=-coverage
    fi
    fuzz_gcc=$fuzz_root/build/fuzz/gcc
    fuzz_failed=()
    mkdir -p "$fuzz_out/objects" "$fuzz_out/crashes" "$fuzz_out/logs"
}

# True when the target was asked for (or no target was named).
fuzz_wanted() {
    ((${#fuzz_only[@]} == 0)) && return 0
    local t
    for t in "${fuzz_only[@]}"; do [ "$t" = "$1" ] && return 0; done
    return 1
}

# Builds project libraries, uninstrumented, with gcc.
fuzz_gcc_libs() {
    cmake -S "$fuzz_root" -B "$fuzz_gcc" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_TESTS=OFF \
        -DORVANE_BENCH=OFF -DORVANE_GUI=OFF >/dev/null
    cmake --build "$fuzz_gcc" --target "$@" -j3
}

# fuzz_compile <newest header> <source...>: an object is rebuilt when its
# source or the newest header the area depends on is newer.
fuzz_compile() {
    local newest=$1
    shift
    printf '%s\n' "$@" | xargs -P3 -I{} sh -c \
        'o="$0/$(echo "{}" | tr / _).o"; n=$1; shift; [ "$o" -nt "{}" ] && [ "$o" -nt "$n" ] ||
         clang++ "$@" -fsanitize=fuzzer-no-link -c "{}" -o "$o"' \
        "$fuzz_out/objects" "$newest" "${fuzz_common_flags[@]}" "${flags[@]}"
}

# fuzz_target <name> <entry> [setup] -- <link arguments...>: links the
# generic target, calling `entry` per input and `setup` once.
fuzz_target() {
    local name=$1 entry=$2 setup=
    shift 2
    if [ "$1" != -- ]; then
        setup=$1
        shift
    fi
    shift
    fuzz_wanted "$name" || return 0
    clang++ "${fuzz_common_flags[@]}" "${flags[@]}" -fsanitize=fuzzer -DFUZZ_ENTRY="$entry" \
        ${setup:+-DFUZZ_SETUP="$setup"} "$fuzz_root/tests/support/fuzz_target.cpp" "$fuzz_out"/objects/*.o "$@" \
        -o "$fuzz_out/$name"
}

# fuzz_run <name> <corpus name> <fuzz dir> [libFuzzer options and more input
# directories...]: runs a target over its growing corpus, its seeds, its
# kept regressions and the directories given, and shows the final figures.
# A target that fails does not stop the others.
fuzz_run() {
    local name=$1 corpus=$2 dir=$3
    shift 3
    fuzz_wanted "$name" || return 0
    local fork=() log=$fuzz_out/logs/$corpus.log status=0
    if [ "${FUZZ_FORK:-1}" -gt 1 ]; then
        fork=(-fork="$FUZZ_FORK" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1)
    fi
    mkdir -p "$fuzz_corpus/$corpus" "$dir/seeds/$corpus" "$dir/regressions/$corpus"
    if ((fuzz_coverage)); then
        fuzz_report "$name" "$corpus" "$dir" "$@"
        return
    fi
    echo "== $name ($fuzz_seconds s): $log"
    ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        "$fuzz_out/$name" -max_total_time="$fuzz_seconds" -timeout=10 -print_final_stats=1 "${fork[@]}" \
        -artifact_prefix="$fuzz_out/crashes/$corpus-" \
        "$fuzz_corpus/$corpus" "$dir/seeds/$corpus" "$dir/regressions/$corpus" "$@" >"$log" 2>&1 || status=$?
    grep -E '^#[0-9]+:?[[:space:]].*cov: ' "$log" | tail -1 || true
    grep -E '^(Done |stat::number_of_executed_units|stat::peak_rss_mb|SUMMARY|==[0-9]+==ERROR)|Test unit written' \
        "$log" || true
    if ((status != 0)); then
        fuzz_failed+=("$name")
    fi
}

# The source coverage of one pass over a target's inputs: the area's own
# files, not the harness, the tests or the system's libraries.
fuzz_report() {
    local name=$1 corpus=$2 dir=$3
    shift 3
    local profile=$fuzz_out/$corpus.profdata
    LLVM_PROFILE_FILE=$fuzz_out/$corpus.profraw "$fuzz_out/$name" -runs=0 \
        "$fuzz_corpus/$corpus" "$dir/seeds/$corpus" "$dir/regressions/$corpus" "$@" >"$fuzz_out/logs/$corpus.log" 2>&1
    llvm-profdata merge -sparse "$fuzz_out/$corpus.profraw" -o "$profile"
    echo "== $name: coverage of $(ls "$fuzz_corpus/$corpus" | wc -l) corpus inputs"
    llvm-cov report "$fuzz_out/$name" -instr-profile="$profile" \
        -ignore-filename-regex="^/usr/|^$fuzz_root/(.*/)?(tests|fuzz|testkit)/" |
        awk 'NR > 2 && NF >= 13 && $(NF-3) != "0.00%" { sub(".*/", "", $1); print $1, "lines", $(NF-3), "branches", $NF }'
}

# Ends the script: non-zero when a target failed.
fuzz_finish() {
    if ((${#fuzz_failed[@]})); then
        echo "failed: ${fuzz_failed[*]} (inputs in $fuzz_out/crashes)"
        exit 1
    fi
}
