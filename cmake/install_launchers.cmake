# Run by `cmake --install` (see the root CMakeLists.txt): launchers for the
# programs a user starts, in the prefix's bin directory, and the desktop's
# menu entries of the search window and the indexer. Paths follow the prefix
# given to `cmake --install --prefix`; DESTDIR only moves where files land.
#   orvane_app_dir      the installation directory below the prefix (lib/orvane)
#   orvane_bin_dir      the launchers' directory below the prefix (bin)
#   orvane_data_dir     the shared data directory below the prefix (share)
#   orvane_launchers    the programs that get a launcher
#   orvane_entries      the desktop entry templates (NAME.desktop.in)
set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(app "${CMAKE_INSTALL_PREFIX}/${orvane_app_dir}")
file(RELATIVE_PATH to_app "${CMAKE_INSTALL_PREFIX}/${orvane_bin_dir}" "${app}")
file(MAKE_DIRECTORY "${root}/${orvane_bin_dir}")
foreach(program IN LISTS orvane_launchers)
  # A link, not a script: the programs find their libraries and plug-ins
  # through their real location, and a search from a script starts no shell.
  set(launcher "${root}/${orvane_bin_dir}/${program}")
  message(STATUS "Installing: ${launcher} -> ${to_app}/${program}")
  file(REMOVE "${launcher}")
  file(CREATE_LINK "${to_app}/${program}" "${launcher}" SYMBOLIC)
endforeach()
foreach(template IN LISTS orvane_entries)
  get_filename_component(name "${template}" NAME_WLE)
  set(entry "${root}/${orvane_data_dir}/applications/${name}")
  message(STATUS "Installing: ${entry}")
  configure_file("${template}" "${entry}" @ONLY)
endforeach()
