# The agent contract and the agent loader of ksd_cmn, with their tests.
target_sources(ksd_cmn PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/agent_contract.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AGNTLOAD.cpp
)

if(ORVANE_TESTS)
  # Stand-in agents for the loader's tests, loaded by full path.
  foreach(plugin test_agent no_init_agent)
    add_library(${plugin} MODULE ${CMAKE_CURRENT_LIST_DIR}/tests/agents/${plugin}.cpp)
    set_target_properties(${plugin} PROPERTIES PREFIX "" CXX_VISIBILITY_PRESET hidden
                                               LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    target_include_directories(${plugin} PRIVATE ${CMAKE_CURRENT_LIST_DIR}/include)
  endforeach()

  orvane_test(agent_contract_test ${CMAKE_CURRENT_LIST_DIR}/tests/agents/agent_contract_test.cpp)
  target_link_libraries(agent_contract_test PRIVATE ksd_cmn)

  orvane_test(agent_loader_test ${CMAKE_CURRENT_LIST_DIR}/tests/agents/agent_loader_test.cpp)
  target_link_libraries(agent_loader_test PRIVATE ksd_cmn)
  target_compile_definitions(agent_loader_test PRIVATE TEST_PLUGIN_DIR="${CMAKE_BINARY_DIR}/tests")
  add_dependencies(agent_loader_test test_agent no_init_agent)
endif()
