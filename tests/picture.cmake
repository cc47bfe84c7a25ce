# The picture decoders, the GIF compositor and the animation timing: no display needed.
set(qql_picture_fixtures ${CMAKE_CURRENT_SOURCE_DIR}/picture_fixtures.cpp)
qql_add_test(picture_decode_test SOURCES picture_decode_test.cpp ${qql_picture_fixtures}
             LIBS qql_picture JPEG::JPEG GIF::GIF)
qql_add_test(picture_gif_test SOURCES picture_gif_test.cpp ${qql_picture_fixtures}
             LIBS qql_picture JPEG::JPEG GIF::GIF)
qql_add_test(picture_animator_test SOURCES picture_animator_test.cpp ${qql_picture_fixtures}
             LIBS qql_picture JPEG::JPEG GIF::GIF)
# The picture box widget on the offscreen platform.
qql_add_test(picbox_test QT SOURCES picbox_test.cpp ${qql_picture_fixtures}
             LIBS qql_ui JPEG::JPEG GIF::GIF)
# show's PNG writer and first-picture decode, read back by Qt's PNG reader.
qql_add_test(show_png_test SOURCES show_png_test.cpp ${qql_picture_fixtures}
             LIBS qql_show Qt6::Gui JPEG::JPEG GIF::GIF)
# The picture box playing on a real display: the window against a full repaint, frame by frame.
qql_add_test(picbox_display_test DISPLAY SOURCES picbox_display_test.cpp ${qql_picture_fixtures}
             LIBS qql_ui JPEG::JPEG GIF::GIF)
