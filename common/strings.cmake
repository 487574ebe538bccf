# Module string tables with their language resource libraries (ksd_cmn),
# with their tests.
target_sources(ksd_cmn PRIVATE ${CMAKE_CURRENT_LIST_DIR}/module_strings.cpp)

if(ORVANE_TESTS)
  # The tests borrow the common library's own test language libraries.
  orvane_test(module_strings_test ${CMAKE_CURRENT_LIST_DIR}/tests/module_strings_test.cpp)
  target_link_libraries(module_strings_test PRIVATE ksd_cmn)
  add_dependencies(module_strings_test KSD_CMNZXGOOD)
endif()
