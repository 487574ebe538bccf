#!/usr/bin/env bash
# Builds the shipped converters' fuzz targets and runs each for a while
# (tests/support/libfuzzer.sh):
#   agents/converters/fuzz/run.sh [seconds per target] [target...]   (default 120)
# Targets: compressed_fuzz, epub_fuzz; each has its corpus named without
# "_fuzz". Both converters export the same two functions, so each is built
# apart, as an area of its own.
source "$(dirname "$0")/../../../tests/support/libfuzzer.sh"
dir=$fuzz_root/agents/converters
packages=(zlib liblzma libzip expat)
flags=(-I"$dir/fuzz" $(pkg-config --cflags "${packages[@]}"))
libs=($(pkg-config --libs "${packages[@]}") -lbz2)
failed=()
for converter in compressed epub; do
    fuzz_init converters-$converter "$@"
    fuzz_compile "$dir/fuzz/fuzz_inputs.h" "$dir/${converter}_text.cpp" "$dir/fuzz/fuzz_inputs.cpp"
    fuzz_target ${converter}_fuzz converterfuzz::convert_one -- "${libs[@]}"
    fuzz_run ${converter}_fuzz $converter "$dir/fuzz" -max_len=65536
    failed+=("${fuzz_failed[@]}")
done
fuzz_failed=("${failed[@]}")
fuzz_finish
