# The XP look and the start-up notice: pixels, repaints and the notice in-process (offscreen);
# the real executable's notice under a window manager.
qql_add_test(look_test QT SOURCES look_test.cpp LIBS qql_shell)
qql_add_test(look_display_test DISPLAY SOURCES look_display_test.cpp TIMEOUT 180)
