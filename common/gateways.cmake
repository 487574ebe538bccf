# Gateways of ksd_cmn (CGateway), with a test gateway and the loader's tests.
target_sources(ksd_cmn PRIVATE ${CMAKE_CURRENT_LIST_DIR}/GATEWAY.cpp)

if(ORVANE_TESTS)
  # A gateway serving a fixed set of results; built beside the tests and
  # never installed (no gateway belongs to the installation).
  add_library(orvane_test_gateway MODULE ${CMAKE_CURRENT_LIST_DIR}/tests/gateways/test_gateway.cpp)
  set_target_properties(orvane_test_gateway PROPERTIES PREFIX "" CXX_VISIBILITY_PRESET hidden
                                                       LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests
                                                       BUILD_RPATH "${ORVANE_APPDIR}")
  target_include_directories(orvane_test_gateway PRIVATE ${CMAKE_CURRENT_LIST_DIR}/include
                                                         ${PROJECT_SOURCE_DIR}/engine/include)
  target_link_libraries(orvane_test_gateway PRIVATE ksd_cmn ksd_platform)

  orvane_test(gateway_test ${CMAKE_CURRENT_LIST_DIR}/tests/gateways/gateway_test.cpp)
  target_link_libraries(gateway_test PRIVATE ksd_cmn)
  target_compile_definitions(gateway_test PRIVATE TEST_GATEWAY="$<TARGET_FILE:orvane_test_gateway>"
                                                  NO_INIT_PLUGIN="$<TARGET_FILE:no_init_agent>")
  add_dependencies(gateway_test orvane_test_gateway no_init_agent)
endif()
