# The command line of the real executable, without a display, against a loopback server.
qql_add_test(cli_test QT SOURCES cli_test.cpp ${CMAKE_CURRENT_SOURCE_DIR}/picture_fixtures.cpp
             LIBS qql_picture JPEG::JPEG GIF::GIF LABELS cli)
