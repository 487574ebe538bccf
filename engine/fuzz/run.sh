#!/usr/bin/env bash
# Builds the query fuzz targets and runs each for a while
# (tests/support/libfuzzer.sh):
#   engine/fuzz/run.sh [seconds per target] [target...]     (default 120)
# Targets: qtree_fuzz (corpus "parse"), search_fuzz (corpus "search").
#
# The engine's sources are compiled with clang into each target, so that
# libFuzzer sees their coverage; the common and platform libraries come from
# the ordinary gcc build.
source "$(dirname "$0")/../../tests/support/libfuzzer.sh"
fuzz_init query "$@"
root=$fuzz_root
fuzz_gcc_libs ksd_cmn ksd_platform

flags=(-I"$root/engine" -I"$root/engine/include" -I"$root/engine/fuzz" -I"$root/engine/tests/query"
       -I"$root/common/include" -I"$root/platform/include" -I"$root/tests/support")
newest=$(ls -t "$root"/engine/*.h "$root"/engine/include/*.h "$root"/engine/fuzz/*.h "$root"/engine/tests/query/*.h \
         "$root"/common/include/*.h "$root"/platform/include/platform/*.h | head -1)
fuzz_compile "$newest" "$root"/engine/*.cpp "$root/engine/fuzz/fuzz_inputs.cpp" \
    "$root/engine/tests/query/test_readers.cpp" "$root/engine/tests/query/test_index.cpp" \
    "$root/engine/tests/query/test_documents.cpp" "$root/tests/support/temp_home.cpp"

libs=(-L"$fuzz_gcc/app" -lksd_cmn -lksd_platform -Wl,-rpath,"$fuzz_gcc/app" -lgtest -lpthread -ldl -lrt)
fuzz_target qtree_fuzz queryfuzz::parse_one -- "${libs[@]}"
fuzz_target search_fuzz queryfuzz::search_one queryfuzz::search_setup -- "${libs[@]}"

fuzz_run qtree_fuzz parse "$root/engine/fuzz" -max_len=2048
fuzz_run search_fuzz search "$root/engine/fuzz" -max_len=2048
fuzz_finish
