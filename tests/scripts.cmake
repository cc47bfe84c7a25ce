# The set-up script for a user without root: it says what to run as root instead of failing.
add_test(NAME deps_test COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/support/check-deps
         ${CMAKE_SOURCE_DIR}/scripts/deps)
set_tests_properties(deps_test PROPERTIES LABELS scripts)
