# Work bounded by the input: the worst decode-or-refuse time over a corpus of hostile pictures,
# a playing animation on a huge screen (CPU with the X server, resident memory), and a query's
# two fetches against services that are dead in several ways.
add_executable(hostile_picture_bench hostile_picture_bench.cpp
               ${CMAKE_SOURCE_DIR}/tests/picture_fixtures.cpp)
target_link_libraries(hostile_picture_bench PRIVATE qql_ui JPEG::JPEG GIF::GIF qql_warnings)
add_executable(hostile_service_bench hostile_service_bench.cpp
               ${CMAKE_SOURCE_DIR}/tests/support/http_server.cpp)
target_link_libraries(hostile_service_bench PRIVATE qql_lookup Threads::Threads qql_warnings)
