# The bridge: ksd_query as a whole process over an index of 20000 documents,
# built with the engine benchmarks' corpus generator.
if(TARGET ksd_query)
  add_executable(bench_ksd_query ${CMAKE_CURRENT_LIST_DIR}/bridge_query_bench.cpp)
  set_target_properties(bench_ksd_query PROPERTIES BUILD_RPATH "${ORVANE_APPDIR}")
  target_compile_definitions(bench_ksd_query PRIVATE ORVANE_APPDIR="${ORVANE_APPDIR}")
  target_link_libraries(bench_ksd_query PRIVATE orvane_installed_corpus)
  add_dependencies(bench_ksd_query ksd_query)
endif()
