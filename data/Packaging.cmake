# Installs the game where desktops look for it and describes the Debian package.
include(GNUInstallDirs)

set(SHUNT_APP_ID io.shunt.Shunt)
set(SHUNT_DATA_DIR ${CMAKE_CURRENT_LIST_DIR})
string(TIMESTAMP SHUNT_RELEASE_DATE "%Y-%m-%d" UTC)
configure_file(${SHUNT_DATA_DIR}/${SHUNT_APP_ID}.metainfo.xml ${CMAKE_BINARY_DIR}/${SHUNT_APP_ID}.metainfo.xml @ONLY)

install(TARGETS shunt RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${SHUNT_DATA_DIR}/${SHUNT_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${SHUNT_DATA_DIR}/${SHUNT_APP_ID}.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_BINARY_DIR}/${SHUNT_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

set(CPACK_PACKAGE_NAME shunt)
set(CPACK_PACKAGE_VENDOR "Shunt")
set(CPACK_PACKAGE_CONTACT "Shunt developers <shunt@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Casual sliding-block puzzle game")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Dependencies come from the libraries the binary links (dpkg-shlibdeps), never a hand list.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The DejaVu fonts are files, not linked libraries: the text needs them all the same.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
include(CPack)
