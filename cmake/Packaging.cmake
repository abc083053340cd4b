# The Debian packages, made by `cpack` in the build directory:
#   kalvix         the command and its man page; no Qt
#   kalvix-window  the tool window, its desktop entry, icon and AppStream metainfo
include(GNUInstallDirs)

set(KALVIX_MAINTAINER "Kalvix Renamer developers <kalvix-renamer@users.noreply.github.com>"
    CACHE STRING "The Maintainer of the Debian packages")

# Each package carries the copyright and changelog Debian asks of it, the changelog
# compressed without a time stamp so that the same changelog gives the same bytes.
set(kalvix_changelog ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(
    OUTPUT ${kalvix_changelog}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
    COMMAND ${KALVIX_GZIP} -9nc ${PROJECT_SOURCE_DIR}/packaging/debian/changelog > ${kalvix_changelog}
    DEPENDS ${PROJECT_SOURCE_DIR}/packaging/debian/changelog
    VERBATIM)
add_custom_target(kalvix_changelog ALL DEPENDS ${kalvix_changelog})
foreach(package kalvix kalvix-window)
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/copyright ${kalvix_changelog}
            DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${package})
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/data/kalvix.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT kalvix-window)
# The desktop entry starts kalvix, which is in the package kalvix-window depends on. For
# the package only: a plain install leaves it out.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/kalvix-window.lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME kalvix-window
        COMPONENT kalvix-window EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kalvix)
set(CPACK_PACKAGE_VENDOR "the ${KALVIX_PRODUCT} developers")
set(CPACK_PACKAGE_CONTACT "${KALVIX_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Each package's own summary is the first line of its description.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")
set(CPACK_COMPONENTS_ALL kalvix kalvix-window)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The project is its own upstream: a native package, versioned as the project.
set(CPACK_DEBIAN_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${PROJECT_HOMEPAGE_URL})

set(CPACK_DEBIAN_KALVIX_PACKAGE_NAME kalvix)
set(CPACK_DEBIAN_KALVIX_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_KALVIX_DESCRIPTION
    "rename files with Russian names to their Latin transliteration
kalvix renames every file and directory in a tree whose name holds Russian
letters to a Latin transliteration, so that the names survive tools and file
systems that mangle Cyrillic: Прочьти.txt becomes Prochti.txt.
It never renames over an existing name, never follows a symbolic link, never
leaves the tree it was given and never touches the contents of a file.
Two options keep it from renaming or from entering subdirectories, and a dry
run prints the renames it would make.
.
This package holds the command. Its window is in kalvix-window.")

set(CPACK_DEBIAN_KALVIX-WINDOW_PACKAGE_NAME kalvix-window)
set(CPACK_DEBIAN_KALVIX-WINDOW_PACKAGE_SECTION x11)
# The platform plugins are loaded, not linked: dpkg-shlibdeps cannot see them.
set(CPACK_DEBIAN_KALVIX-WINDOW_PACKAGE_DEPENDS "kalvix (= ${PROJECT_VERSION}), qt6-qpa-plugins")
set(CPACK_DEBIAN_KALVIX-WINDOW_DESCRIPTION
    "tool window of kalvix, the renamer of Russian file names
kalvix renames every file and directory in a tree whose name holds Russian
letters to a Latin transliteration, so that the names survive tools and file
systems that mangle Cyrillic: Прочьти.txt becomes Prochti.txt.
.
This package holds its small tool window, which kalvix opens when it is
started without arguments: a volume selector, the directory list, the two
options and the Start button. It brings the desktop entry, the icon and the
AppStream metainfo.")

include(CPack)
