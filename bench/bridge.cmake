# The bridge: ksd_query as a whole process over a 20000-document index.
if(TARGET ksd_query AND TARGET brlink_test_index)
  add_executable(bench_ksd_query ${CMAKE_CURRENT_LIST_DIR}/bridge_query_bench.cpp)
  set_target_properties(bench_ksd_query PROPERTIES BUILD_RPATH "${ORVANE_APPDIR}")
  target_compile_definitions(bench_ksd_query PRIVATE ORVANE_APPDIR="${ORVANE_APPDIR}")
  target_link_libraries(bench_ksd_query PRIVATE brlink_test_index benchmark::benchmark)
  add_dependencies(bench_ksd_query ksd_query)
endif()
