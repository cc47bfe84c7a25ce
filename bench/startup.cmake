# Start-up to the main window mapped, watched from outside on the display, against the floor
# (a hand-written Qt program doing the same work) and an empty Qt window; memory after start.
add_library(qql_bench_x STATIC ${CMAKE_CURRENT_SOURCE_DIR}/support/x_watch.cpp)
find_library(QQL_BENCH_XCB xcb REQUIRED)
target_link_libraries(qql_bench_x PUBLIC ${QQL_BENCH_XCB} Threads::Threads PRIVATE qql_warnings)
target_include_directories(qql_bench_x PUBLIC ${CMAKE_SOURCE_DIR})
add_executable(startup_floor startup_floor.cpp)
target_link_libraries(startup_floor PRIVATE Qt6::Widgets Threads::Threads qql_warnings)
add_library(qql_no_notice MODULE startup_no_notice.cpp)
set_target_properties(qql_no_notice PROPERTIES PREFIX "lib" OUTPUT_NAME qqlookup-no-notice)
target_link_options(qql_no_notice PRIVATE
                    "LINKER:--version-script=${CMAKE_SOURCE_DIR}/app/windows_library.map")
target_link_libraries(qql_no_notice PRIVATE qql_shell qql_warnings)
add_executable(qqlookup_no_notice startup_no_notice_front.cpp $<TARGET_OBJECTS:qql_global_new>)
target_link_libraries(qqlookup_no_notice PRIVATE qql_front qql_warnings)
add_dependencies(qqlookup_no_notice qql_no_notice)
add_executable(startup_bench startup_bench.cpp)
target_link_libraries(startup_bench PRIVATE qql_bench_x qql_warnings)
target_compile_definitions(startup_bench PRIVATE QQLOOKUP_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
  QQLOOKUP_EXE="$<TARGET_FILE:qqlookup>" FLOOR_EXE="$<TARGET_FILE:startup_floor>"
  NO_NOTICE_EXE="$<TARGET_FILE:qqlookup_no_notice>")
add_dependencies(startup_bench qqlookup startup_floor qqlookup_no_notice)
