# Installation: the saver, the settings program, the packs and the preview picture go into
# one installation directory, <prefix>/lib/sylvara/; the registry value "Path" pointing at it
# is written under <sysconfdir>/sylvara/registry, where the POSIX platform layer reads it
# when SYLVARA_REGISTRY_ROOT is not set. A Debian package is built from the same rules (CPack).
set(SYLVARA_INSTALL_DIR lib/sylvara)

install(TARGETS Sylvara RUNTIME DESTINATION ${SYLVARA_INSTALL_DIR})
if(TARGET config)
    install(TARGETS config RUNTIME DESTINATION ${SYLVARA_INSTALL_DIR})
endif()
# The packs and the preview picture, as the content generator writes them (tools/artwork).
if(SYLVARA_PACK_FILES)
    install(FILES ${SYLVARA_PACK_FILES} DESTINATION ${SYLVARA_INSTALL_DIR} OPTIONAL)
endif()
if(TARGET pack)
    install(TARGETS pack RUNTIME DESTINATION ${SYLVARA_INSTALL_DIR})
endif()

# XScreenSaver: the hack's description for its settings dialog, and the manual page.
install(FILES ${CMAKE_SOURCE_DIR}/data/sylvara.xml DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/xscreensaver/config)
install(FILES ${CMAKE_SOURCE_DIR}/data/sylvara.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

# The registry value and the hack's link are written at install time, for the prefix given then.
install(CODE "
    set(prefix \"\${CMAKE_INSTALL_PREFIX}\")
    if(prefix STREQUAL \"/usr\")
        set(etc \"/etc\")
    else()
        set(etc \"\${prefix}/etc\")
    endif()
    set(key \"\$ENV{DESTDIR}\${etc}/sylvara/registry/Software/Tavrix/Sylvara/Settings\")
    file(MAKE_DIRECTORY \"\${key}\")
    file(WRITE \"\${key}/Path\" \"\${prefix}/${SYLVARA_INSTALL_DIR}/\")
    message(STATUS \"Registry value Path: \${key}/Path\")
    set(hackDir \"\$ENV{DESTDIR}\${prefix}/libexec/xscreensaver\")
    file(MAKE_DIRECTORY \"\${hackDir}\")
    file(CREATE_LINK \"../../${SYLVARA_INSTALL_DIR}/Sylvara\" \"\${hackDir}/sylvara\" SYMBOLIC)
")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sylvara)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Sylvara developers <sylvara@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "3D screensaver: autumn leaves falling before a painted landscape")
set(CPACK_PACKAGE_DESCRIPTION "Sylvara fills the screen with an OpenGL scene: autumn leaves fall slowly, spinning and
swaying, in front of a background picture chosen at random, with an optional analog or digital clock, a month
calendar and a frame-rate read-out. It runs as an XScreenSaver hack.")
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libsdl1.2debian (>= 1.2.15), libsdl-image1.2 (>= 1.2.12), libgl1, libglu1-mesa | libglu1, libx11-6, \
libxrandr2")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xscreensaver")
set(CPACK_DEBIAN_FILE_NAME "sylvara_${PROJECT_VERSION}_amd64.deb")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR})
include(CPack)
