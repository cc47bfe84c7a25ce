# Web views must cost nothing until a web window opens: start-up with the module beside the
# executable against a copy without it, what is mapped when the main window shows, the memory of
# the first web window against a hand-written QWebEngineView program, and what the first web
# window costs once.
find_package(Qt6 REQUIRED COMPONENTS Test WebEngineWidgets)
add_executable(webview_floor webview_floor.cpp)
target_link_libraries(webview_floor PRIVATE Qt6::WebEngineWidgets qql_warnings)
add_executable(webview_bench webview_bench.cpp ${CMAKE_SOURCE_DIR}/tests/support/http_server.cpp)
target_link_libraries(webview_bench PRIVATE qql_shell qql_bench_x Qt6::Test qql_warnings)
target_compile_definitions(webview_bench PRIVATE QQLOOKUP_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
  QQLOOKUP_EXE="$<TARGET_FILE:qqlookup>"
  QQLOOKUP_WINDOWS_LIBRARY="$<TARGET_FILE:qql_windows>" FLOOR_EXE="$<TARGET_FILE:webview_floor>")
add_dependencies(webview_bench qqlookup webview_floor)
