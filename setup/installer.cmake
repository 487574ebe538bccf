# The installer's stand-in: the default settings of an installation.
orvane_library(ksd_install ${CMAKE_CURRENT_LIST_DIR}/install_defaults.cpp ${CMAKE_CURRENT_LIST_DIR}/folders.cpp
               ${CMAKE_CURRENT_LIST_DIR}/autostart.cpp)
target_include_directories(ksd_install PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(ksd_install PUBLIC ksd_cmn ksd_platform PRIVATE file_default_types)

orvane_program(ksd_setup ${CMAKE_CURRENT_LIST_DIR}/ksd_setup.cpp)
target_link_libraries(ksd_setup PRIVATE ksd_install)

if(ORVANE_TESTS)
  orvane_test(install_defaults_test ${CMAKE_CURRENT_LIST_DIR}/tests/install_defaults_test.cpp)
  target_link_libraries(install_defaults_test PRIVATE ksd_install)
  add_dependencies(install_defaults_test ksd_setup)
  orvane_test(ksd_setup_test ${CMAKE_CURRENT_LIST_DIR}/tests/ksd_setup_test.cpp)
  target_link_libraries(ksd_setup_test PRIVATE ksd_install)
  add_dependencies(ksd_setup_test ksd_setup)
  orvane_test(uninstall_test ${CMAKE_CURRENT_LIST_DIR}/tests/uninstall_test.cpp)
  target_link_libraries(uninstall_test PRIVATE ksd_install orvane_agent_fixture)
  target_compile_definitions(uninstall_test PRIVATE ORVANE_STAND_IN="$<TARGET_FILE:program_stand_in>")
  add_dependencies(uninstall_test ksd_uinstall program_stand_in)
endif()
