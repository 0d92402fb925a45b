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

# The manual page and the changelog go in compressed the way Debian wants them: gzip -9n keeps
# neither the name nor the time, so the same sources give the same bytes.
set(SYLVARA_GZIP_DIR ${CMAKE_BINARY_DIR}/gzipped)
set(SYLVARA_MAN_PAGE ${SYLVARA_GZIP_DIR}/sylvara.6.gz)
set(SYLVARA_CHANGELOG ${SYLVARA_GZIP_DIR}/changelog.gz)
add_custom_command(
    OUTPUT ${SYLVARA_MAN_PAGE} ${SYLVARA_CHANGELOG}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${SYLVARA_GZIP_DIR}
    COMMAND sh -c "gzip -9n -c \"$1\" > \"$2\" && gzip -9n -c \"$3\" > \"$4\""
        _ ${CMAKE_SOURCE_DIR}/data/sylvara.6 ${SYLVARA_MAN_PAGE}
        ${CMAKE_SOURCE_DIR}/data/debian/changelog ${SYLVARA_CHANGELOG}
    DEPENDS ${CMAKE_SOURCE_DIR}/data/sylvara.6 ${CMAKE_SOURCE_DIR}/data/debian/changelog
    COMMENT "Compressing the manual page and the changelog"
    VERBATIM)
add_custom_target(sylvara_docs ALL DEPENDS ${SYLVARA_MAN_PAGE} ${SYLVARA_CHANGELOG})
install(FILES ${SYLVARA_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${SYLVARA_CHANGELOG} ${CMAKE_SOURCE_DIR}/data/debian/copyright
    ${CMAKE_SOURCE_DIR}/data/README
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/sylvara)

# The registry value and the links are written at install time, for the prefix given then: the
# XScreenSaver hack, and "sylvara" among the games on the PATH. Started through either link the
# saver still finds P/etc/sylvara/registry, as it locates itself by its real file.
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
    set(gamesDir \"\$ENV{DESTDIR}\${prefix}/games\")
    file(MAKE_DIRECTORY \"\${gamesDir}\")
    file(CREATE_LINK \"../${SYLVARA_INSTALL_DIR}/Sylvara\" \"\${gamesDir}/sylvara\" SYMBOLIC)

    # The screensaver list of MATE and XFCE: their hosts run Exec with the window to draw in
    # named by XSCREENSAVER_WINDOW, and take only programs from the folders of known hacks, so
    # Exec names the XScreenSaver hack link (under /usr in the package).
    file(READ \"${CMAKE_SOURCE_DIR}/data/sylvara.desktop.in\" desktop)
    string(REPLACE \"@SAVER@\" \"\${prefix}/libexec/xscreensaver/sylvara\" desktop \"\${desktop}\")
    set(desktopDir \"\$ENV{DESTDIR}\${prefix}/share/applications/screensavers\")
    file(MAKE_DIRECTORY \"\${desktopDir}\")
    file(WRITE \"\${desktopDir}/sylvara.desktop\" \"\${desktop}\")
")

# The Debian package: binaries stripped, dependencies computed from them by dpkg-shlibdeps, and
# "Path" a conffile, so that a local change survives upgrades and a purge removes it.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sylvara)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Sylvara Developers <developers@sylvara.org>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Sylvara Developers <developers@sylvara.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "3D screensaver of autumn leaves falling before a painted landscape")
set(CPACK_PACKAGE_DESCRIPTION "Sylvara fills the screen with an OpenGL scene: autumn leaves fall
slowly, spinning and swaying, in front of a background picture chosen at
random, with an optional analog or digital clock, a month calendar and a
frame-rate read-out. It runs on its own or as an XScreenSaver hack.")
# /usr/games/sylvara puts the package among the games (its manual page is in section 6 too).
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# SDL 1.2 opens libGL.so.1 itself when the video mode is set, so dpkg-shlibdeps cannot see it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xscreensaver | mate-screensaver | xfce4-screensaver | xsecurelock")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_SOURCE_DIR}/data/debian/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR})
include(CPack)
