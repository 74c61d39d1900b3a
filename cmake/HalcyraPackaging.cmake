# Installing the program the way a Linux desktop expects (XDG folders under the prefix) and the
# Debian package built from that installation by CPack.
#
# The program goes to bin/; libApp (with the QML module compiled in), the core and speaker
# libraries and the player module are private to it and go to lib/.../halcyra, found through
# RPATHs relative to the installed files, so an installation anywhere (a scratch root, /opt, /usr)
# runs from itself and never from the build tree.
include(GNUInstallDirs)

set(HALCYRA_HOMEPAGE_URL "https://radio.halcyra.org" CACHE STRING "Home page named in the AppStream metainfo")
# HALCYRA_PRIVATE_LIBDIR and HALCYRA_PRIVATE_LIBDIR_FROM_BINDIR come from host/CMakeLists.txt.
set_target_properties(Halcyra_Radio_AV PROPERTIES INSTALL_RPATH "$ORIGIN/${HALCYRA_PRIVATE_LIBDIR_FROM_BINDIR}")
set(halcyra_private_libraries HalcyraCore App halcyra-mpv-player)
if(TARGET quor)
  list(APPEND halcyra_private_libraries quor)
endif()
set_target_properties(${halcyra_private_libraries} PROPERTIES INSTALL_RPATH "$ORIGIN")

install(TARGETS Halcyra_Radio_AV RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT app)
install(TARGETS ${halcyra_private_libraries}
  LIBRARY DESTINATION ${HALCYRA_PRIVATE_LIBDIR} COMPONENT app NAMELINK_SKIP)

set(halcyra_desktop_dir ${PROJECT_SOURCE_DIR}/host/desktop)
set(HALCYRA_APP_ID org.halcyra.Radio)
install(FILES ${halcyra_desktop_dir}/${HALCYRA_APP_ID}.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT app)
configure_file(${halcyra_desktop_dir}/${HALCYRA_APP_ID}.metainfo.xml.in
  ${PROJECT_BINARY_DIR}/host/${HALCYRA_APP_ID}.metainfo.xml @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/host/${HALCYRA_APP_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT app)
foreach(size 16 22 24 32 48 64 128 256 512)
  install(FILES ${halcyra_desktop_dir}/icons/${HALCYRA_APP_ID}-${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
    RENAME ${HALCYRA_APP_ID}.png COMPONENT app)
endforeach()
install(FILES ${halcyra_desktop_dir}/icons/${HALCYRA_APP_ID}.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT app)

# The Debian package: the app component only (the stand-in service and the tools stay out).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME halcyra-radio)
set(CPACK_PACKAGE_VENDOR Halcyra)
set(CPACK_PACKAGE_CONTACT "Halcyra <radio@halcyra.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "internet radio player")
set(CPACK_PACKAGE_DESCRIPTION "Plays internet radio stations from a large directory, shows the title of\n\
the track that is playing, rewinds live radio, follows podcasts and casts\n\
to Sonos speakers.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEB_COMPONENT_INSTALL OFF)
set(CPACK_COMPONENTS_ALL app)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${HALCYRA_BUILD_NUMBER})
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${HALCYRA_HOMEPAGE_URL})
# Libraries the program links are found by dpkg-shlibdeps; what Qt loads at run time (QML
# modules, the platform plug-ins, the SQLite driver) and libsecret (loaded by QtKeychain) are
# named here, or the installed program fails with "module QtQuick is not installed".
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qml6-module-qtquick, qml6-module-qtqml, qml6-module-qtqml-models, \
qml6-module-qtqml-workerscript, qml6-module-qtquick-controls, qml6-module-qtquick-layouts, \
qml6-module-qtquick-templates, qml6-module-qtquick-window, qml6-module-qtquick-dialogs, \
qml6-module-qtquick-shapes, qt6-qpa-plugins, libqt6sql6-sqlite, libsecret-1-0")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-inter, gnome-keyring | kwalletmanager")
include(CPack)
