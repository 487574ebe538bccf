# The index engine, query side: search latency over a synthetic index of
# 50 million words, built with the storage benchmarks' corpus generator.
add_executable(bench_query ${CMAKE_CURRENT_LIST_DIR}/query_bench.cpp)
set_target_properties(bench_query PROPERTIES BUILD_RPATH "${ORVANE_APPDIR}")
target_link_libraries(bench_query PRIVATE orvane_corpus ksd_idx ksd_cmn)
