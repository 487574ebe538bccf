# Quick view of found objects (ksd_cmn), with its tests.
target_sources(ksd_cmn PRIVATE ${CMAKE_CURRENT_LIST_DIR}/quick_view.cpp)

if(ORVANE_TESTS)
  orvane_test(quick_view_test ${CMAKE_CURRENT_LIST_DIR}/tests/quick_view_test.cpp)
  target_link_libraries(quick_view_test PRIVATE ksd_cmn)
endif()
