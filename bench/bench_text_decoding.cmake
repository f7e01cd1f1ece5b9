# Legacy text decoding throughput beside the system's iconv on the same texts.
add_executable(bench_text_decoding ${CMAKE_CURRENT_LIST_DIR}/bench_text_decoding.cpp)
target_link_libraries(bench_text_decoding PRIVATE lanvora_util)
set_target_properties(bench_text_decoding PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
add_dependencies(benchmarks bench_text_decoding)
