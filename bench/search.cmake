# The search window: the result list filled by a search of 200 results on
# Qt's offscreen platform, over the engine benchmarks' corpus.
if(TARGET ksd_gui_window)
  add_executable(bench_search_window ${CMAKE_CURRENT_LIST_DIR}/search_window_bench.cpp)
  set_target_properties(bench_search_window PROPERTIES BUILD_RPATH "${ORVANE_APPDIR}")
  target_link_libraries(bench_search_window PRIVATE orvane_installed_corpus ksd_gui_window)
  add_dependencies(bench_search_window ksd_file ksd_gui_bitmaps)
endif()
