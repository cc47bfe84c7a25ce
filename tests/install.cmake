# The install tree, and the .deb as it ships (a hardened Release build of its own, lintian-clean).
# The package is built apart from the suite's own build and without sanitizers whatever the suite
# is built with, so only the plain suite builds it; the sanitizer suite checks its install tree.
if(QQLOOKUP_SANITIZE)
  add_test(NAME install_test
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/support/check-install ${CMAKE_BINARY_DIR})
else()
  add_test(NAME install_test
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/support/check-install ${CMAKE_BINARY_DIR}
                   ${CMAKE_BINARY_DIR}/package)
endif()
set_tests_properties(install_test PROPERTIES LABELS package TIMEOUT 900 RUN_SERIAL TRUE)
