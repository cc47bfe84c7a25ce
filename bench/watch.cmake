# watch --notify against watch without it: rounds a second of 1000 numbers that all change every
# round, the notifications going to a slow service on a private session bus.
add_executable(watch_notify_bench watch_notify_bench.cpp support/flipping_server.cpp)
target_link_libraries(watch_notify_bench PRIVATE qql_bench_support Qt6::DBus qql_warnings)
target_compile_definitions(watch_notify_bench PRIVATE QQLOOKUP_EXE="$<TARGET_FILE:qqlookup>")
add_dependencies(watch_notify_bench qqlookup)
