# The web fetch, its address splitter and proxy choice, and the refresh and query actions.
qql_add_test(url_split_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/url_split_test.cpp LIBS qql_lookup
             LABELS fetch)
qql_add_test(fetch_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fetch_test.cpp LIBS qql_lookup CURL::libcurl
             LABELS fetch TIMEOUT 300)
# Without libcurl on the system (its loading refused): quiet empty fetches, one message.
qql_add_test(fetch_without_curl_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fetch_without_curl_test.cpp
             LIBS qql_lookup ${CMAKE_DL_LIBS} LABELS fetch)
qql_add_test(fetch_actions_test QT SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fetch_actions_test.cpp LIBS qql_shell
             LABELS fetch TIMEOUT 300)
# The settings file's lines and where it is looked for.
qql_add_test(settings_file_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/settings_file_test.cpp
             LIBS qql_lookup Qt6::Core LABELS fetch)
# The status of many numbers at once over libcurl's multi interface.
qql_add_test(presence_many_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/presence_many_test.cpp
             LIBS qql_lookup LABELS fetch TIMEOUT 300)
# Texts to and from GBK: the built-in texts' own table against Qt's converter.
qql_add_test(gbk_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/gbk_test.cpp LIBS qql_ui LABELS fetch)
