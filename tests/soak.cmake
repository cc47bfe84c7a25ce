# The real main window against a loopback server that answers at random, click after click.
# The test command runs the short form; QQLOOKUP_SOAK_CLICKS=1000 gives the long one.
qql_add_test(soak_test QT SOURCES soak_test.cpp picture_fixtures.cpp
             LIBS qql_shell JPEG::JPEG GIF::GIF LABELS soak TIMEOUT 600)
