# An installation with the corpus's searchable index, for the benchmarks of
# the programs that search it.
add_library(orvane_installed_corpus STATIC ${CMAKE_CURRENT_LIST_DIR}/installed_corpus.cpp)
target_include_directories(orvane_installed_corpus PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(orvane_installed_corpus PUBLIC orvane_corpus ksd_install)
