# The command line of the real executable, without a display, against a loopback server.
qql_add_test(cli_test QT SOURCES cli_test.cpp ${CMAKE_CURRENT_SOURCE_DIR}/picture_fixtures.cpp
             LIBS qql_picture JPEG::JPEG GIF::GIF LABELS cli)
# What --help says, the manual says.
add_test(NAME manual_test
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/support/check-manual $<TARGET_FILE:qqlookup>
                 ${CMAKE_SOURCE_DIR}/docs/qqlookup.1)
set_tests_properties(manual_test PROPERTIES LABELS cli)
# The sample service of scripts/run --demo, as the tool's command line sees it.
add_test(NAME demo_test COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/support/check-demo $<TARGET_FILE:qqlookup>)
set_tests_properties(demo_test PROPERTIES LABELS cli)
# watch: changes, outages, its end, and desktop notifications on a private session bus.
qql_add_test(watch_test QT SOURCES watch_test.cpp LIBS Qt6::DBus LABELS cli TIMEOUT 300)
# The shell completions load and offer what --help lists.
add_test(NAME completion_test
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/support/check-completion $<TARGET_FILE:qqlookup>
                 ${CMAKE_SOURCE_DIR}/packaging/completions)
set_tests_properties(completion_test PROPERTIES LABELS cli)
