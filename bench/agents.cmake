# The file agent: enumerating a large tree through the loaded plug-in.
add_executable(bench_enumerate ${CMAKE_CURRENT_LIST_DIR}/enumerate_bench.cpp)
target_link_libraries(bench_enumerate PRIVATE ksd_cmn benchmark::benchmark)
add_dependencies(bench_enumerate ksd_file)

# The mail agent: a 100000-message mbox walked, and indexed through the worker.
if(TARGET ksd_mapi)
  add_executable(bench_mail ${CMAKE_CURRENT_LIST_DIR}/mail_bench.cpp)
  set_target_properties(bench_mail PROPERTIES BUILD_RPATH "${ORVANE_APPDIR}")
  target_link_libraries(bench_mail PRIVATE tamber_run ksd_install bench_scratch)
  add_dependencies(bench_mail ksd_tconv ksd_mapi ksd_file)
endif()
