# The fetch of a 100 KiB and a 20 MiB body against a bare libcurl transfer of the same.
add_executable(fetch_bench fetch_bench.cpp ${CMAKE_SOURCE_DIR}/tests/support/http_server.cpp)
target_link_libraries(fetch_bench PRIVATE qql_lookup CURL::libcurl benchmark::benchmark Threads::Threads
                      qql_warnings)
