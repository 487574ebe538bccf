# Platform benchmarks.
add_executable(bench_settings ${CMAKE_CURRENT_LIST_DIR}/settings_read_bench.cpp)
target_link_libraries(bench_settings PRIVATE ksd_platform benchmark::benchmark)
# The hive parser is internal to the platform library.
add_executable(bench_hive_parse ${CMAKE_CURRENT_LIST_DIR}/hive_parse_bench.cpp)
target_include_directories(bench_hive_parse PRIVATE ${PROJECT_SOURCE_DIR}/platform/src)
target_link_libraries(bench_hive_parse PRIVATE ksd_platform benchmark::benchmark)
