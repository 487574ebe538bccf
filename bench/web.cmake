# ksd_web under load: search requests per second and answer times against an
# index of 20000 documents, 8 clients at once.
if(TARGET ksd_web)
  add_executable(bench_ksd_web ${CMAKE_CURRENT_LIST_DIR}/web_bench.cpp)
  target_compile_definitions(bench_ksd_web PRIVATE ORVANE_APPDIR="${ORVANE_APPDIR}")
  target_link_libraries(bench_ksd_web PRIVATE orvane_installed_corpus ksd_web_parts)
  add_dependencies(bench_ksd_web ksd_web)
endif()
