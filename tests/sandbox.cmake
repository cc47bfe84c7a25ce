# The web view as a user who is not root: the engine keeps its sandbox.
add_test(NAME sandbox_test
         COMMAND ${CMAKE_SOURCE_DIR}/scripts/lib/with-display
                 ${CMAKE_CURRENT_SOURCE_DIR}/support/check-sandbox $<TARGET_FILE:qqlookup>)
set_tests_properties(sandbox_test PROPERTIES LABELS webview TIMEOUT 300
                     ENVIRONMENT "PATH=${CMAKE_CURRENT_SOURCE_DIR}/support/fake-bin:$ENV{PATH}")
