# The XP look and the start-up notice: pixels, repaints and the notice in-process (offscreen).
qql_add_test(look_test QT SOURCES look_test.cpp LIBS qql_shell)
