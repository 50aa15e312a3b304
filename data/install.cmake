# What `cmake --install` puts where, and the Debian package made of it by
# CPack (`make package`).
include(GNUInstallDirs)

install(TARGETS grafedit picture-tool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

set(data ${CMAKE_SOURCE_DIR}/data)
# The entry is named after the application id and finds the running window
# by it, which is also the window's class.
configure_file(${data}/grafedit.desktop.in ${CMAKE_BINARY_DIR}/${GRAFEDIT_APP_ID}.desktop @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/${GRAFEDIT_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(${data}/grafedit.metainfo.xml.in ${CMAKE_BINARY_DIR}/${GRAFEDIT_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/${GRAFEDIT_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size IN LISTS window_icon_sizes)
  install(FILES ${data}/icons/hicolor/${size}x${size}/apps/grafedit.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${data}/icons/grafedit.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# Manual pages go compressed, without a time stamp, as Debian wants them.
find_program(GZIP gzip REQUIRED)
foreach(page grafedit.1 picture-tool.1)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/man/${page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND ${GZIP} -9nc ${data}/man/${page} > ${CMAKE_BINARY_DIR}/man/${page}.gz
    DEPENDS ${data}/man/${page} VERBATIM)
  list(APPEND manual_pages ${CMAKE_BINARY_DIR}/man/${page}.gz)
endforeach()
add_custom_target(grafedit_manual_pages ALL DEPENDS ${manual_pages})
install(FILES ${manual_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The copyright notice and the changelog a Debian package carries.
configure_file(${data}/changelog.in ${CMAKE_BINARY_DIR}/doc/changelog @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/doc/changelog.gz
  COMMAND ${GZIP} -9nc ${CMAKE_BINARY_DIR}/doc/changelog > ${CMAKE_BINARY_DIR}/doc/changelog.gz
  DEPENDS ${CMAKE_BINARY_DIR}/doc/changelog VERBATIM)
add_custom_target(grafedit_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/doc/changelog.gz)
install(FILES ${data}/copyright ${CMAKE_BINARY_DIR}/doc/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME grafedit)
set(CPACK_PACKAGE_VENDOR "grafedit developers")
set(CPACK_PACKAGE_CONTACT "grafedit developers <grafedit@grafedit.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small raster paint program")
set(CPACK_PACKAGE_HOMEPAGE_URL ${GRAFEDIT_HOMEPAGE})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The run-time dependencies come from the binaries, through dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# On a Wayland desktop Qt runs the editor natively with its wayland
# platform, which Debian packages apart from Qt's others; Qt's dialogs speak
# the desktop's language with Qt's translations.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, qt6-translations-l10n")
# CPack indents the lines and turns the empty one into the paragraph mark.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "A single-window paint program: freehand pen, lines, rectangles, ellipses,
an eraser, flood fill, text and a rectangular selection, with a 16-colour
palette. It opens Windows bitmap, icon and metafile pictures and saves
Windows bitmaps.

The package also holds picture-tool, which checks, converts and shows
picture files from the command line as the editor reads and writes them.")
include(CPack)
