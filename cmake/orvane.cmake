# Helpers shared by every subsystem's CMakeLists.

# A program of the installation: built into the installation directory.
function(orvane_program name)
  add_executable(${name} ${ARGN})
  set_target_properties(${name} PROPERTIES BUILD_WITH_INSTALL_RPATH ON)
  install(TARGETS ${name} RUNTIME DESTINATION ${ORVANE_INSTALL_DIR})
endfunction()

# A shared library linked by others (libNAME.so in the installation directory).
function(orvane_library name)
  add_library(${name} SHARED ${ARGN})
  set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET default BUILD_WITH_INSTALL_RPATH ON)
  # Calls inside the library bind at link time: a process start resolves
  # only what crosses library boundaries.
  target_link_options(${name} PRIVATE -Wl,-Bsymbolic-functions)
  install(TARGETS ${name} LIBRARY DESTINATION ${ORVANE_INSTALL_DIR})
endfunction()

# A plug-in loaded at run time by bare name (NAME.so, no "lib" prefix).
function(orvane_plugin name)
  add_library(${name} MODULE ${ARGN})
  set_target_properties(${name} PROPERTIES PREFIX "" BUILD_WITH_INSTALL_RPATH ON)
  install(TARGETS ${name} LIBRARY DESTINATION ${ORVANE_INSTALL_DIR})
endfunction()

# A GoogleTest executable registered with CTest. Tests are built outside the
# installation directory; ORVANE_APPDIR tells them where the installation is,
# and ORVANE_HOME points at a scratch home until a test sets its own.
function(orvane_test name)
  if(NOT ORVANE_TESTS)
    return()
  endif()
  add_executable(${name} ${ARGN})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests
                                           BUILD_RPATH "${ORVANE_APPDIR}")
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main orvane_testsupport)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "ORVANE_APPDIR=${ORVANE_APPDIR};ORVANE_HOME=${CMAKE_BINARY_DIR}/testhome")
endfunction()
