# The indexing pipeline: a full run over a generated corpus, timed.
add_executable(bench_pipeline ${CMAKE_CURRENT_LIST_DIR}/pipeline_bench.cpp)
set_target_properties(bench_pipeline PROPERTIES BUILD_RPATH "${ORVANE_APPDIR}")
target_link_libraries(bench_pipeline PRIVATE tamber_run ksd_install convkit_testkit)
add_dependencies(bench_pipeline ksd_tconv)
if(TARGET ksd_file)
  add_dependencies(bench_pipeline ksd_file)
endif()
