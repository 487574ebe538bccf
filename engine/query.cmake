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
  ${CMAKE_CURRENT_LIST_DIR}/rank_estimate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rank_pass.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rank_single_term.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rank_replay.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rank_whole_lists.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rank_terms.cpp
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

  # A test that runs a second process: the helper program is built beside
  # the tests, before the test.
  function(query_test_with_helper test source helper helper_source helper_library)
    set(dir ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/tests/query)
    add_executable(${helper} ${dir}/${helper_source})
    set_target_properties(${helper} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests
                                               BUILD_RPATH "${ORVANE_APPDIR}")
    target_link_libraries(${helper} PRIVATE ${helper_library})
    orvane_test(${test} ${dir}/${source})
    target_link_libraries(${test} PRIVATE query_test_readers)
    add_dependencies(${test} ${helper})
  endfunction()
  # A second process swaps the index in while a search runs.
  query_test_with_helper(query_lock_test lock_test.cpp query_update_helper update_helper.cpp ksd_idx)
  # A second process rebuilds the searchable directory between searches.
  query_test_with_helper(query_reuse_test reuse_test.cpp query_build_helper build_helper.cpp query_test_documents)

  orvane_test(query_fuzz_regression_test ${CMAKE_CURRENT_LIST_DIR}/tests/query/fuzz_regression_test.cpp
                                         ${CMAKE_CURRENT_LIST_DIR}/fuzz/fuzz_inputs.cpp)
  target_include_directories(query_fuzz_regression_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/fuzz)
  target_compile_definitions(query_fuzz_regression_test PRIVATE QUERY_FUZZ_DIR="${CMAKE_CURRENT_LIST_DIR}/fuzz")
  target_link_libraries(query_fuzz_regression_test PRIVATE query_test_readers)

endif()
