# status of 1000 numbers against curl --parallel and a plain libcurl-multi client, on a fast
# loopback server; status against that client where 1 % of the answers are late or never come, and
# the latency of one number through `status -`; show against curl | convert and convert 'f.gif[0]'.
add_library(qql_bench_support STATIC ${CMAKE_CURRENT_SOURCE_DIR}/support/fast_server.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/support/scratch.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/support/spawn.cpp)
target_include_directories(qql_bench_support PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(qql_bench_support PUBLIC Threads::Threads PRIVATE qql_warnings)
add_executable(status_multi_peer status_multi_peer.cpp)
target_link_libraries(status_multi_peer PRIVATE CURL::libcurl qql_warnings)
add_executable(status_bench status_bench.cpp)
target_link_libraries(status_bench PRIVATE qql_bench_support qql_warnings)
add_dependencies(status_bench qqlookup status_multi_peer)
add_executable(status_uneven_bench status_uneven_bench.cpp)
target_link_libraries(status_uneven_bench PRIVATE qql_bench_support qql_warnings)
add_dependencies(status_uneven_bench qqlookup status_multi_peer)
add_executable(show_bench show_bench.cpp support/sample_pictures.cpp
               ${CMAKE_SOURCE_DIR}/tests/picture_fixtures.cpp)
target_link_libraries(show_bench PRIVATE qql_bench_support qql_picture Qt6::Gui JPEG::JPEG GIF::GIF qql_warnings)
add_dependencies(show_bench qqlookup)
