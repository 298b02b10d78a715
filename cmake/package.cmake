# The Debian packages, made by CPack's DEB generator from what "cmake
# --install" installs, one per component (scripts/package builds them):
# tracport_X.Y.Z-1_ARCH.deb, the console without Qt, and, with the window,
# tracport-gui_X.Y.Z-1_ARCH.deb, which needs tracport of the same version.
set(TRACPORT_MAINTAINER "tracport maintainers <tracport@example.org>"
  CACHE STRING "Name and address of the package's maintainer")

# Debian wants a changelog beside each package's copyright file, compressed
# as the manual page is; it names the package and its version. Each package
# carries its lintian overrides too.
function(tracport_changelog package component)
  set(TRACPORT_PACKAGE ${package})
  configure_file(packaging/changelog.Debian.in ${PROJECT_BINARY_DIR}/packaging/${package}/changelog.Debian
    @ONLY)
  tracport_compressed_file(${PROJECT_BINARY_DIR}/packaging/${package}/changelog.Debian
    ${PROJECT_BINARY_DIR}/packaging/${package}/changelog.Debian.gz)
  add_custom_target(${package}_changelog ALL
    DEPENDS ${PROJECT_BINARY_DIR}/packaging/${package}/changelog.Debian.gz)
  install(FILES ${PROJECT_BINARY_DIR}/packaging/${package}/changelog.Debian.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
  # What lintian may leave unsaid about a package built and installed here.
  install(FILES packaging/${package}.lintian-overrides
    DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME ${package} COMPONENT ${component})
endfunction()
tracport_changelog(tracport console)
if(TRACPORT_WINDOW)
  tracport_changelog(tracport-gui gui)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tracport)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL console)
if(TRACPORT_WINDOW)
  list(APPEND CPACK_COMPONENTS_ALL gui)
endif()
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_PACKAGE_CONTACT ${TRACPORT_MAINTAINER})
# CPack puts the summary before each package's description unless it is
# CPack's default; each description below starts with its own summary line.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CMAKE_PROJECT_NAME} built using CMake")
set(CPACK_DEBIAN_CONSOLE_PACKAGE_NAME tracport)
set(CPACK_DEBIAN_CONSOLE_DESCRIPTION
  "convert a CVSTrac project database into a Trac database
tracport moves a CVSTrac project into Trac, once, when a project changes
from the one issue tracker to the other. It reads the CVSTrac database and
writes into an existing, initialised Trac database: tickets with their
custom fields and history, wiki page revisions, users with their
permissions, ticket types, statuses, components, versions and milestones.
Beside the database it writes the files an administrator takes into the
Trac environment: the custom field declarations, trac-admin commands and a
digest password file.
.
A dry run shows what a conversion would change without touching anything.
This package holds the program for the command line, which needs no
display; tracport-gui adds the window.")
set(CPACK_DEBIAN_GUI_PACKAGE_NAME tracport-gui)
set(CPACK_DEBIAN_GUI_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_GUI_PACKAGE_DEPENDS "tracport (= ${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE})")
set(CPACK_DEBIAN_GUI_DESCRIPTION
  "window to convert a CVSTrac project database into a Trac database
tracport moves a CVSTrac project into Trac, once, when a project changes
from the one issue tracker to the other. This package adds its window, on
Qt 6: the CVSTrac and Trac databases chosen in fields, the conversion with
its progress and log, and three diagnostics of the databases and the
digest routine. It has a menu entry in the desktop's Development section.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries each executable links, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
