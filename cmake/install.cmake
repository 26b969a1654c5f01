# Where `cmake --install` puts the programs, the desktop integration and the manual pages.
# Included from the top-level CMakeLists.txt after every target is defined.

include(GNUInstallDirs)

# The freedesktop id: desktop file, metainfo and icons are all named after it.
set(PELO_APP_ID "org.varnholt.Pelo")

install(TARGETS pelo-gif RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES docs/man/pelo-gif.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

if(NOT PELO_BUILD_VIEWER)
    return()
endif()

# The metafile helper (libexec/pelo/) is installed by platform/pictures beside its target.
install(TARGETS pelo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES docs/man/pelo.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(PELO_DESKTOP_FILE "${PROJECT_SOURCE_DIR}/resources/desktop/${PELO_APP_ID}.desktop")
set(PELO_METAINFO_FILE "${PROJECT_BINARY_DIR}/resources/${PELO_APP_ID}.metainfo.xml")
configure_file(resources/desktop/${PELO_APP_ID}.metainfo.xml.in "${PELO_METAINFO_FILE}" @ONLY)

install(FILES "${PELO_DESKTOP_FILE}" DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES "${PELO_METAINFO_FILE}" DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

set(icon_dir ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES resources/images/icons/pelo.svg
        DESTINATION ${icon_dir}/scalable/apps RENAME ${PELO_APP_ID}.svg)
foreach(size 48 256)
    install(FILES "${PROJECT_BINARY_DIR}/resources/rendered/icons/pelo-${size}.png"
            DESTINATION ${icon_dir}/${size}x${size}/apps RENAME ${PELO_APP_ID}.png)
endforeach()
