# The set-up script for a user without root: it says what to run as root instead of failing.
add_test(NAME deps_test COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/support/check-deps
         ${CMAKE_SOURCE_DIR}/scripts/deps)
set_tests_properties(deps_test PROPERTIES LABELS scripts)
# Two Release builds started at once (two scripts/run --demo) take turns in the build folder.
add_test(NAME build_lock_test COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/support/check-build-lock
         ${CMAKE_SOURCE_DIR}/scripts/lib/build-release)
set_tests_properties(build_lock_test PROPERTIES LABELS scripts)
