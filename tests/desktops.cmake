# The desktop matrix on the window managers that install and start quickly, one test each;
# `tests/desktops/run --all` runs every desktop, the slow ones included. They run one after another:
# eight virtual displays with a manager and the tool each, beside the other display tests, loaded a
# 15-core machine so far that managers lost windows and requests.
execute_process(COMMAND ${CMAKE_SOURCE_DIR}/tests/desktops/run --list OUTPUT_VARIABLE qql_desktops)
string(REGEX MATCHALL "[^\n]+ quick" qql_quick_desktops "${qql_desktops}")
foreach(row ${qql_quick_desktops})
  string(REPLACE " quick" "" desktop "${row}")
  add_test(NAME desktop_${desktop}
           COMMAND ${CMAKE_SOURCE_DIR}/tests/desktops/run --exe $<TARGET_FILE:qqlookup> ${desktop})
  set_tests_properties(desktop_${desktop} PROPERTIES TIMEOUT 300 LABELS desktops
                       RESOURCE_LOCK desktop_matrix)
endforeach()
