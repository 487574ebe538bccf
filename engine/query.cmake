# The query half of the engine: the query language, the index stream
# readers, query evaluation, ranking and the search interface.
target_sources(ksd_idx PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/isr.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QTREE.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ISRP_NUL.cpp
  ${CMAKE_CURRENT_LIST_DIR}/isrp_or.cpp
  ${CMAKE_CURRENT_LIST_DIR}/isrp_mem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/isrp_sum.cpp
  ${CMAKE_CURRENT_LIST_DIR}/isr_not.cpp
  ${CMAKE_CURRENT_LIST_DIR}/isrand.cpp
  ${CMAKE_CURRENT_LIST_DIR}/subisrf.cpp
  ${CMAKE_CURRENT_LIST_DIR}/isrpf.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QTREE_EX.cpp
  ${CMAKE_CURRENT_LIST_DIR}/idxrank.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IDXQUERY.cpp
)

if(ORVANE_TESTS)
  add_library(query_test_documents STATIC ${CMAKE_CURRENT_LIST_DIR}/tests/query/test_documents.cpp)
  target_include_directories(query_test_documents PUBLIC ${CMAKE_CURRENT_LIST_DIR}/tests/query)
  target_link_libraries(query_test_documents PUBLIC ksd_idx)

  add_library(query_test_readers STATIC ${CMAKE_CURRENT_LIST_DIR}/tests/query/test_readers.cpp
                                        ${CMAKE_CURRENT_LIST_DIR}/tests/query/test_index.cpp)
  target_include_directories(query_test_readers PUBLIC ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_CURRENT_LIST_DIR}/tests/query)
  target_link_libraries(query_test_readers PUBLIC query_test_documents ksd_idx ksd_cmn orvane_testsupport)

  orvane_test(query_qtree_test ${CMAKE_CURRENT_LIST_DIR}/tests/query/qtree_test.cpp)
  target_link_libraries(query_qtree_test PRIVATE query_test_readers ksd_cmn)
  orvane_test(query_operators_test ${CMAKE_CURRENT_LIST_DIR}/tests/query/operators_test.cpp)
  target_link_libraries(query_operators_test PRIVATE query_test_readers)
  orvane_test(query_evaluate_test ${CMAKE_CURRENT_LIST_DIR}/tests/query/evaluate_test.cpp)
  target_link_libraries(query_evaluate_test PRIVATE query_test_readers)
  orvane_test(query_search_test ${CMAKE_CURRENT_LIST_DIR}/tests/query/search_test.cpp)
  target_link_libraries(query_search_test PRIVATE query_test_readers)
  orvane_test(query_readers_test ${CMAKE_CURRENT_LIST_DIR}/tests/query/readers_test.cpp)
  target_link_libraries(query_readers_test PRIVATE query_test_readers)

  orvane_test(query_file_layer_test ${CMAKE_CURRENT_LIST_DIR}/tests/query/file_layer_test.cpp)
  target_link_libraries(query_file_layer_test PRIVATE query_test_readers)
  orvane_test(query_results_test ${CMAKE_CURRENT_LIST_DIR}/tests/query/results_test.cpp)
  target_compile_definitions(query_results_test PRIVATE
                             QUERY_RESULTS_LISTING="${CMAKE_CURRENT_LIST_DIR}/tests/query/results_listing.txt")
  target_link_libraries(query_results_test PRIVATE query_test_readers)

  # A second process that swaps the index in while a search runs.
  add_executable(query_update_helper ${CMAKE_CURRENT_LIST_DIR}/tests/query/update_helper.cpp)
  set_target_properties(query_update_helper PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests
                                                       BUILD_RPATH "${ORVANE_APPDIR}")
  target_link_libraries(query_update_helper PRIVATE ksd_idx)
  orvane_test(query_lock_test ${CMAKE_CURRENT_LIST_DIR}/tests/query/lock_test.cpp)
  target_link_libraries(query_lock_test PRIVATE query_test_readers)
  add_dependencies(query_lock_test query_update_helper)

  # A second process that rebuilds the searchable directory between searches.
  add_executable(query_build_helper ${CMAKE_CURRENT_LIST_DIR}/tests/query/build_helper.cpp)
  set_target_properties(query_build_helper PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests
                                                      BUILD_RPATH "${ORVANE_APPDIR}")
  target_link_libraries(query_build_helper PRIVATE query_test_documents)
  orvane_test(query_reuse_test ${CMAKE_CURRENT_LIST_DIR}/tests/query/reuse_test.cpp)
  target_link_libraries(query_reuse_test PRIVATE query_test_readers)
  add_dependencies(query_reuse_test query_build_helper)

  orvane_test(query_fuzz_regression_test ${CMAKE_CURRENT_LIST_DIR}/tests/query/fuzz_regression_test.cpp
                                         ${CMAKE_CURRENT_LIST_DIR}/fuzz/fuzz_inputs.cpp)
  target_include_directories(query_fuzz_regression_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/fuzz)
  target_compile_definitions(query_fuzz_regression_test PRIVATE QUERY_FUZZ_DIR="${CMAKE_CURRENT_LIST_DIR}/fuzz")
  target_link_libraries(query_fuzz_regression_test PRIVATE query_test_readers)

endif()
