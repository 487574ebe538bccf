# The index engine, storage side: ingestion throughput, index size and peak
# memory. The corpus generator is shared with the query benchmarks.
add_library(orvane_corpus STATIC ${CMAKE_CURRENT_LIST_DIR}/corpus_generator.cpp)
target_include_directories(orvane_corpus PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(orvane_corpus PUBLIC ksd_idx ksd_cmn)

add_executable(bench_ingest ${CMAKE_CURRENT_LIST_DIR}/ingest_bench.cpp)
set_target_properties(bench_ingest PROPERTIES BUILD_RPATH "${ORVANE_APPDIR}")
target_link_libraries(bench_ingest PRIVATE orvane_corpus ksd_cmn)

add_executable(bench_storage ${CMAKE_CURRENT_LIST_DIR}/storage_bench.cpp)
set_target_properties(bench_storage PROPERTIES BUILD_RPATH "${ORVANE_APPDIR}")
target_include_directories(bench_storage PRIVATE ${PROJECT_SOURCE_DIR}/engine)
target_link_libraries(bench_storage PRIVATE orvane_corpus ksd_idx ksd_cmn benchmark::benchmark)
