# The browser links: the recording opener, in-process on the offscreen platform.
qql_add_test(links_test QT SOURCES links_test.cpp LIBS qql_shell)
