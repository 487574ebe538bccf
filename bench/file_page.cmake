# The file agent's settings page: showing it over a large home folder.
if(ORVANE_GUI)
  find_package(Qt6 REQUIRED COMPONENTS Widgets)
  add_executable(bench_file_page ${CMAKE_CURRENT_LIST_DIR}/file_page_bench.cpp)
  target_link_libraries(bench_file_page PRIVATE ksd_cmn Qt6::Widgets benchmark::benchmark)
  add_dependencies(bench_file_page ksd_file ksd_file_page)
endif()
