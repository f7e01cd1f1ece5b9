# Whole-program measurements of the launcher against a minimal QtWebEngine program built here,
# driven over the DevTools protocol by node scripts (their client comes with the e2e tests).
add_executable(minimal_webengine ${CMAKE_CURRENT_LIST_DIR}/webengine/minimal_webengine.cpp)
set_target_properties(minimal_webengine PROPERTIES AUTOMOC ON
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench/reference)
target_include_directories(minimal_webengine PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(minimal_webengine PRIVATE Qt6::Widgets Qt6::WebEngineWidgets Qt6::WebChannel)

find_program(LANVORA_BENCH_NODE node)
if(NOT LANVORA_BENCH_NODE)
  set(LANVORA_BENCH_NODE node)  # found on PATH when the benchmark runs
endif()
# A runner <build>/bench/<name> of the node script with the given arguments.
function(lanvora_node_bench name script)
  list(JOIN ARGN " " args)
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/bench/${name}
    CONTENT "#!/bin/sh\nexport LANVORA_BIN='$<TARGET_FILE:lanvora-game>'\nexport LANVORA_REFERENCE_BIN='$<TARGET_FILE:minimal_webengine>'\nexport LANVORA_FIXTURES='${CMAKE_SOURCE_DIR}/tests/fixtures'\nexec '${LANVORA_BENCH_NODE}' '${CMAKE_CURRENT_LIST_DIR}/${script}' ${args}\n"
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endfunction()
lanvora_node_bench(bench_invoke invoke_round_trip.mjs)
lanvora_node_bench(bench_first_paint first_paint.mjs)
lanvora_node_bench(bench_idle_memory idle_memory.mjs)
# The interface under load: the core's output with the log window open, and a large room.
lanvora_node_bench(bench_log_flood log_load.mjs flood)
lanvora_node_bench(bench_log_quiet log_load.mjs quiet)
lanvora_node_bench(bench_members members.mjs)
add_dependencies(benchmarks minimal_webengine lanvora-game)
