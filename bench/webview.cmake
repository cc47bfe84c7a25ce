# Web views must cost nothing until a web window opens: start-up with the module beside the
# executable against a copy without it, the engine's mappings when the main window shows, and
# what the first web window then costs once.
add_executable(webview_bench webview_bench.cpp)
find_package(Qt6 REQUIRED COMPONENTS Test)
target_link_libraries(webview_bench PRIVATE qql_shell Qt6::Test qql_warnings)
target_compile_definitions(webview_bench PRIVATE QQLOOKUP_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
  QQLOOKUP_EXE="$<TARGET_FILE:qqlookup>")
add_dependencies(webview_bench qqlookup)
