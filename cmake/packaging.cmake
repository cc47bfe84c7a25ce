# The documentation that goes with every install, and the Debian package that cpack builds from
# the install tree. scripts/package makes the package as it is meant to ship: a Release build
# with Debian's hardening flags, installed under /usr.
include(GNUInstallDirs)

# Debian wants the manual and the changelog compressed, and reproducibly (no name, no time).
find_program(QQL_GZIP gzip REQUIRED)
set(qql_compressed)
foreach(doc docs/qqlookup.1 packaging/changelog)
  get_filename_component(name ${doc} NAME)
  set(out ${CMAKE_BINARY_DIR}/packaging/${name}.gz)
  add_custom_command(OUTPUT ${out}
                     COMMAND ${QQL_GZIP} -9n -c ${CMAKE_SOURCE_DIR}/${doc} > ${out}
                     DEPENDS ${CMAKE_SOURCE_DIR}/${doc} VERBATIM)
  list(APPEND qql_compressed ${out})
endforeach()
add_custom_target(qql_docs ALL DEPENDS ${qql_compressed})
install(FILES ${CMAKE_BINARY_DIR}/packaging/qqlookup.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# Shell completions where each shell looks for those of packages.
install(FILES ${CMAKE_SOURCE_DIR}/packaging/completions/qqlookup.bash RENAME qqlookup
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/completions/_qqlookup
        DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/completions/qqlookup.fish
        DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The values go into CPackConfig.cmake as they are written here, quotes and semicolons included.
set(CPACK_VERBATIM_VARIABLES YES)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qqlookup)
set(CPACK_PACKAGE_CONTACT "qqlookup developers <qqlookup@qinghe.example>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://www.qinghe.example/qqlookup/")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "look up public information about a QQ number")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [=[
qqlookup (号码百宝箱) is a small desktop tool for one QQ number: type the
number, then with one button each see its QQ Show picture (animated pictures
play), learn whether it is online (the answer goes into the window title),
open its pet page and a fortune page in windows of the tool's own, and open
its space page and web chat link in the desktop's web browser. Every text of
the tool is Chinese.

For scripts, without a display: qqlookup status NUMBER... prints whether
numbers are online (telling "offline" from "could not ask"), qqlookup watch
NUMBER... reports each change, with desktop notifications if asked, and
qqlookup show -o FILE NUMBER saves a QQ Show picture as PNG. Completions for
bash, zsh and fish come with it.]=])
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries come from dpkg-shlibdeps, which reads every binary of the package: the executable
# and the private libraries (the windows library, the web view module). By hand: libcurl (opened
# on first use, so no binary names it), the opener, the fonts (WenQuanYi Zen Hei, whose Latin
# letters are half width, is what a text falls back to when the desktop's font would not fit its
# control), Qt's Chinese translations (the message box and the web view's menus), and Qt's
# Wayland platform for Wayland desktops.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libcurl4, xdg-utils, fonts-wqy-zenhei, fonts-wqy-microhei | fonts-noto-cjk, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
set(CPACK_STRIP_FILES ON)
include(CPack)
