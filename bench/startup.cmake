# Start-up to the main window shown, against a bare Qt program that shows one empty window.
add_executable(bare_window startup_bare_window.cpp)
target_link_libraries(bare_window PRIVATE Qt6::Widgets qql_warnings)
add_executable(startup_bench startup_bench.cpp)
target_link_libraries(startup_bench PRIVATE Qt6::Core qql_warnings)
target_compile_definitions(startup_bench PRIVATE QQLOOKUP_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
  QQLOOKUP_EXE="$<TARGET_FILE:qqlookup>" BARE_EXE="$<TARGET_FILE:bare_window>")
add_dependencies(startup_bench qqlookup bare_window)
