# The fetch of a 100 KiB and a 20 MiB body against a bare libcurl transfer of the same.
add_executable(fetch_bench fetch_bench.cpp ${CMAKE_SOURCE_DIR}/tests/support/http_server.cpp)
target_link_libraries(fetch_bench PRIVATE qql_lookup CURL::libcurl benchmark::benchmark Threads::Threads
                      qql_warnings)
# The first fetch of a fresh process (libcurl opened then) against its second.
add_executable(fetch_first_bench fetch_first_bench.cpp ${CMAKE_SOURCE_DIR}/tests/support/http_server.cpp)
target_link_libraries(fetch_first_bench PRIVATE qql_lookup Threads::Threads qql_warnings)
