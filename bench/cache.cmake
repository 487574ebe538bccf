# The browser-cache agent: walking and converting a generated cache through
# the loaded plug-in. Its cache is written by the agent's test fixtures.
if(TARGET nsc_test_fixtures)
  add_executable(bench_cache ${CMAKE_CURRENT_LIST_DIR}/cache_bench.cpp)
  target_link_libraries(bench_cache PRIVATE nsc_test_fixtures convkit ksd_cmn)
  add_dependencies(bench_cache ksd_nsc)
endif()
