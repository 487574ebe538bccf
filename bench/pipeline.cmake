# The homes of the benchmarks that run the real programs (the pipeline's,
# the mail agent's).
add_library(bench_scratch STATIC ${CMAKE_CURRENT_LIST_DIR}/scratch_home.cpp)
target_include_directories(bench_scratch PUBLIC ${CMAKE_CURRENT_LIST_DIR})

# The indexing pipeline: a full run over a generated corpus, timed.
add_executable(bench_pipeline ${CMAKE_CURRENT_LIST_DIR}/pipeline_bench.cpp)
set_target_properties(bench_pipeline PROPERTIES BUILD_RPATH "${ORVANE_APPDIR}")
target_link_libraries(bench_pipeline PRIVATE tamber_run ksd_install convkit_testkit bench_scratch)
add_dependencies(bench_pipeline ksd_tconv)
if(TARGET ksd_file)
  add_dependencies(bench_pipeline ksd_file)
endif()

# The fixed cost of one call between indexer and worker.
add_executable(bench_tconv_channel ${CMAKE_CURRENT_LIST_DIR}/tconv_channel_bench.cpp)
set_target_properties(bench_tconv_channel PROPERTIES BUILD_RPATH "${ORVANE_APPDIR}")
target_link_libraries(bench_tconv_channel PRIVATE tconv_channel benchmark::benchmark)
add_dependencies(bench_tconv_channel ksd_tconv)
