# The window registry, lifecycle and the main window, in-process on the offscreen platform.
qql_add_test(shell_test QT SOURCES shell_test.cpp LIBS qql_shell)
# Real frames under a window manager, and the real executable's exit codes and fatal path.
qql_add_test(shell_display_test DISPLAY SOURCES shell_display_test.cpp LIBS qql_shell)
# Window managers that publish no frame sizes (twm), and no window manager at all.
qql_add_test(frames_display_test DISPLAY WMS twm none SOURCES frames_display_test.cpp LIBS qql_shell
             TIMEOUT 300)
# Natively on Wayland, under a headless weston: windows of a fixed size and Qt's own title bars.
qql_add_test(wayland_display_test DISPLAY WMS weston SOURCES wayland_display_test.cpp LIBS qql_shell)
