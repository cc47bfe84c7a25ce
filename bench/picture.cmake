# JPEG decoding vs raw libjpeg-turbo and QImage, GIF composing vs QMovie, and the animation's CPU
# use (with the X server's) and stop latency in a shown picture box.
add_executable(picture_bench picture_bench.cpp support/sample_pictures.cpp
               ${CMAKE_SOURCE_DIR}/tests/picture_fixtures.cpp)
target_link_libraries(picture_bench PRIVATE qql_ui ${QQL_XCB_LIBRARY} JPEG::JPEG GIF::GIF benchmark::benchmark
                      qql_warnings)
