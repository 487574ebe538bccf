#!/usr/bin/env bash
# Builds the settings-file parser's fuzz target and runs it for a while
# (tests/support/libfuzzer.sh):
#   platform/fuzz/run.sh [seconds] [hive_fuzz]     (default 120)
# The corpus is "hive".
source "$(dirname "$0")/../../tests/support/libfuzzer.sh"
fuzz_init platform "$@"
root=$fuzz_root

flags=(-I"$root/platform/src" -I"$root/platform/include" -I"$root/platform/fuzz")
newest=$(ls -t "$root/platform/src/hive_format.h" "$root/platform/fuzz/fuzz_inputs.h" | head -1)
fuzz_compile "$newest" "$root/platform/src/hive_format.cpp" "$root/platform/fuzz/fuzz_inputs.cpp"
fuzz_target hive_fuzz hivefuzz::hive_one --
fuzz_run hive_fuzz hive "$root/platform/fuzz" -max_len=16384 -dict="$root/platform/fuzz/hive.dict"
fuzz_finish
