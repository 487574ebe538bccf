#!/usr/bin/env bash
# Builds the conversion kit's fuzz targets and runs each for a while
# (tests/support/libfuzzer.sh):
#   convert/convkit/fuzz/run.sh [seconds per target] [target...]   (default 120)
# Targets: html_fuzz, rtf_fuzz, zip_fuzz, office_fuzz, revenge_fuzz, mail_fuzz, text_fuzz,
# document_fuzz;
# each has its corpus named without "_fuzz".
#
# The kit's sources, the compound-file reader and the code page tables it
# uses are compiled with clang into each target; GMime, poppler, libzip,
# expat, libmagic, libwpd, libwps and librevenge are the system's.
source "$(dirname "$0")/../../../tests/support/libfuzzer.sh"
fuzz_init convkit "$@"
root=$fuzz_root
kit=$root/convert/convkit
packages=(gmime-3.0 poppler-cpp libzip expat libmagic libwpd-0.10 libwps-0.4 librevenge-0.0 librevenge-generators-0.0
          librevenge-stream-0.0)

flags=(-I"$kit/include" -I"$kit/src" -I"$kit/fuzz" -I"$kit/testkit" -I"$root/common/include" -I"$root/convert/compound"
       -I"$root/platform/include" $(pkg-config --cflags "${packages[@]}"))
newest=$(ls -t "$kit"/include/*.h "$kit"/src/*.h "$root"/convert/compound/*.h "$kit"/fuzz/*.h "$kit"/testkit/*.h "$root"/common/include/*.h \
         "$root"/platform/include/platform/*.h | head -1)
fuzz_compile "$newest" "$kit"/src/*.cpp "$root/convert/compound/compound_file.cpp" "$kit/fuzz/fuzz_inputs.cpp" \
    "$kit/testkit/memory_io.cpp" \
    "$root/platform/src/codepage.cpp"

libs=($(pkg-config --libs "${packages[@]}"))
for reader in html rtf zip office revenge mail text document; do
    fuzz_target ${reader}_fuzz convkitfuzz::${reader}_one convkitfuzz::setup -- "${libs[@]}"
done

# Documents are small: 64 KiB reaches every reader's paths and keeps runs
# fast. libwpd reserves up to 4 GiB for some damaged files without using
# it (50 ms and 15 MB in a release build), which libFuzzer reports as
# running out of memory: revenge_fuzz allows single allocations that large. The built-in sample's documents and the tests' documents seed every
# target.
for reader in html rtf zip office revenge mail text document; do
    dict=$kit/fuzz/dictionaries/$reader.dict
    fuzz_run ${reader}_fuzz $reader "$kit/fuzz" -max_len=65536 $([ -f "$dict" ] && echo -dict="$dict") \
        $([ $reader = revenge ] && echo -malloc_limit_mb=4500) \
        "$root/sample/documents" "$kit/tests/documents"
done
fuzz_finish
