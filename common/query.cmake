# Query translation of the search forms (CParseQuery).
target_sources(ksd_cmn PRIVATE ${CMAKE_CURRENT_LIST_DIR}/PARSEQRY.cpp)

orvane_test(parseqry_test ${CMAKE_CURRENT_LIST_DIR}/tests/query/parseqry_test.cpp)
if(TARGET parseqry_test)
  target_link_libraries(parseqry_test PRIVATE ksd_cmn orvane_agent_fixture)
endif()
