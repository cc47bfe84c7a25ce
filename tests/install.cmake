# The package: install into a temporary root and build the .deb, then check what they hold.
add_test(NAME install_test
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/support/check-install ${CMAKE_BINARY_DIR})
set_tests_properties(install_test PROPERTIES LABELS package TIMEOUT 600 RUN_SERIAL TRUE)
