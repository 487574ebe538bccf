# Common library: word breaking throughput and settings reads.
add_executable(bench_word_break ${CMAKE_CURRENT_LIST_DIR}/word_break_bench.cpp)
target_link_libraries(bench_word_break PRIVATE ksd_cmn benchmark::benchmark)
