# The query half of the engine: the query language, the index stream
# readers, query evaluation, ranking and the search interface.
target_sources(ksd_idx PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/isr.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QTREE.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ISRP_NUL.cpp
  ${CMAKE_CURRENT_LIST_DIR}/isrp_or.cpp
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
  add_library(query_test_readers STATIC ${CMAKE_CURRENT_LIST_DIR}/tests/query/test_readers.cpp
                                        ${CMAKE_CURRENT_LIST_DIR}/tests/query/test_index.cpp)
  target_include_directories(query_test_readers PUBLIC ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_CURRENT_LIST_DIR}/tests/query)
  target_link_libraries(query_test_readers PUBLIC ksd_idx ksd_cmn orvane_testsupport)

  orvane_test(query_qtree_test ${CMAKE_CURRENT_LIST_DIR}/tests/query/qtree_test.cpp)
  target_link_libraries(query_qtree_test PRIVATE query_test_readers ksd_cmn)
  orvane_test(query_operators_test ${CMAKE_CURRENT_LIST_DIR}/tests/query/operators_test.cpp)
  target_link_libraries(query_operators_test PRIVATE query_test_readers)
  orvane_test(query_evaluate_test ${CMAKE_CURRENT_LIST_DIR}/tests/query/evaluate_test.cpp)
  target_link_libraries(query_evaluate_test PRIVATE query_test_readers)
  orvane_test(query_search_test ${CMAKE_CURRENT_LIST_DIR}/tests/query/search_test.cpp)
  target_link_libraries(query_search_test PRIVATE query_test_readers)
endif()
