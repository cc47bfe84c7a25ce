# The windows as a screen reader finds them: the real executable on a virtual display, a private
# session bus and its accessibility bus, read and pressed through pyatspi (check-accessibility).
add_test(NAME accessibility_test
         COMMAND ${CMAKE_SOURCE_DIR}/scripts/lib/with-display
                 ${CMAKE_CURRENT_SOURCE_DIR}/support/check-accessibility $<TARGET_FILE:qqlookup>)
set_tests_properties(accessibility_test PROPERTIES ENVIRONMENT "${QQL_TEST_ENV}"
                     LABELS accessibility TIMEOUT 600 SKIP_RETURN_CODE 77)
