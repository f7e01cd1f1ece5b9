# Zip extraction throughput per method beside bsdtar / 7zz on the same archives.
find_program(LANVORA_ZIP_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
find_program(LANVORA_ZIP_PYTHON python3 REQUIRED)
add_executable(bench_zip ${CMAKE_CURRENT_LIST_DIR}/bench_zip.cpp)
target_link_libraries(bench_zip PRIVATE lanvora_exe_path_override lanvora_zip)
target_compile_definitions(bench_zip PRIVATE
  LANVORA_ZIP_PYTHON="${LANVORA_ZIP_PYTHON}"
  LANVORA_ZIPGEN="${CMAKE_SOURCE_DIR}/tests/services/zip/zipgen.py"
  LANVORA_BENCH_WORK="${CMAKE_CURRENT_BINARY_DIR}/zip-bench-work")
set_target_properties(bench_zip PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
add_dependencies(benchmarks bench_zip)
