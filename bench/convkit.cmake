# The conversion kit: text throughput for plain text, HTML, RTF, PDF and the
# legacy binary formats.
add_executable(bench_convkit ${CMAKE_CURRENT_LIST_DIR}/convkit_bench.cpp)
target_link_libraries(bench_convkit PRIVATE convkit convkit_testkit benchmark::benchmark)
