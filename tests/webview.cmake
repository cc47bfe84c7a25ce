# The browser links: the recording opener, in-process on the offscreen platform.
qql_add_test(links_test QT SOURCES links_test.cpp LIBS qql_shell)
# The opener as the started process sees it: its argument, session, descriptors, and reaping.
qql_add_test(opener_test SOURCES opener_test.cpp LIBS qql_shell)
# The web windows over the real engine under Xvfb + openbox, and the real executable with them.
qql_add_test(webview_test DISPLAY SOURCES webview_test.cpp LIBS qql_shell ${QQL_XCB_LIBRARY} TIMEOUT 600)
