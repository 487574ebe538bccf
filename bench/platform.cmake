# Platform benchmarks.
add_executable(bench_settings ${CMAKE_CURRENT_LIST_DIR}/settings_read_bench.cpp)
target_link_libraries(bench_settings PRIVATE ksd_platform benchmark::benchmark)
