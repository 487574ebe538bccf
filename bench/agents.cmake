# The file agent: enumerating a large tree through the loaded plug-in.
add_executable(bench_enumerate ${CMAKE_CURRENT_LIST_DIR}/enumerate_bench.cpp)
target_link_libraries(bench_enumerate PRIVATE ksd_cmn benchmark::benchmark)
add_dependencies(bench_enumerate ksd_file)
