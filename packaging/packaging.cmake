# The Debian package: `cmake --build build --target package` gives
# zelvaro_<version>_amd64.deb.
#
# The player tree (the staged tree's layout) goes to /usr/lib/zelvaro; the commands,
# the help pages, the demo and the desktop files are laid out around it only when the
# tree is installed under <root>/usr/lib/zelvaro (the package, or a hand install
# there), so `cmake --install build --prefix DIR` still writes just the tree to DIR.

set(ZELVARO_PACKAGE_TREE /usr/lib/zelvaro)

if(TARGET zelvaro-lyrics)
    install(TARGETS zelvaro-lyrics RUNTIME DESTINATION bin)
endif()

install(CODE "set(packaging \"${CMAKE_CURRENT_LIST_DIR}\")")
install(CODE [[
    set(tree "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
    if(tree MATCHES "/usr/lib/zelvaro$")
        get_filename_component(usr "${tree}/../.." ABSOLUTE)
        # file(INSTALL) adds DESTDIR itself.
        get_filename_component(usr_dest "${CMAKE_INSTALL_PREFIX}/../.." ABSOLUTE)
        file(MAKE_DIRECTORY "${usr}/bin" "${usr}/share/zelvaro")
        # Relative links, so the tree can be unpacked under any root and still run.
        file(CREATE_LINK ../lib/zelvaro/zelvaro "${usr}/bin/zelvaro" SYMBOLIC)
        foreach(tool zelvaro-msg zelvaro-lyrics)
            if(EXISTS "${tree}/bin/${tool}")
                file(CREATE_LINK "../lib/zelvaro/bin/${tool}" "${usr}/bin/${tool}" SYMBOLIC)
            endif()
        endforeach()
        file(CREATE_LINK ../../lib/zelvaro/Plugins/Zelvaro/Help "${usr}/share/zelvaro/Help"
             SYMBOLIC)
        file(CREATE_LINK ../../lib/zelvaro/demo "${usr}/share/zelvaro/demo" SYMBOLIC)
        file(INSTALL "${packaging}/org.zelvaro.Zelvaro.desktop"
             DESTINATION "${usr_dest}/share/applications")
        file(INSTALL "${packaging}/org.zelvaro.Zelvaro.metainfo.xml"
             DESTINATION "${usr_dest}/share/metainfo")
        file(INSTALL "${packaging}/icons/zelvaro.svg"
             DESTINATION "${usr_dest}/share/icons/hicolor/scalable/apps")
        file(INSTALL "${packaging}/man/zelvaro.1" "${packaging}/man/zelvaro-lyrics.1"
                     "${packaging}/man/zelvaro-msg.1" DESTINATION "${usr_dest}/share/man/man1")
        foreach(size 32 48 64 128 256)
            file(INSTALL "${packaging}/icons/zelvaro-${size}.png"
                 DESTINATION "${usr_dest}/share/icons/hicolor/${size}x${size}/apps"
                 RENAME zelvaro.png)
        endforeach()
    endif()
]])

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zelvaro)
set(CPACK_PACKAGE_VENDOR "Zelvaro developers")
set(CPACK_PACKAGE_CONTACT "Zelvaro developers <zelvaro@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Synced lyrics display for the Linux desktop")
set(CPACK_PACKAGE_DESCRIPTION
    "Zelvaro shows the lyrics of the song that plays, line by line in time, drawn over a\n\
spectrum. It plays files itself or follows another player on the desktop, and a tray\n\
agent fetches missing lyrics from the web.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${ZELVARO_PACKAGE_TREE})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The message layer's library ships inside the tree.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${ZELVARO_STAGE_DIR}/lib)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gstreamer1.0-plugins-good, gstreamer1.0-pulseaudio")
set(CPACK_STRIP_FILES ON)
include(CPack)
