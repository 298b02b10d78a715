# The Debian package, tracport_X.Y.Z-1_ARCH.deb, made by CPack's DEB generator
# from what "cmake --install" installs (scripts/package builds it).
set(TRACPORT_MAINTAINER "tracport maintainers <tracport@example.org>"
  CACHE STRING "Name and address of the package's maintainer")

# Debian wants a changelog beside the copyright file, compressed as the
# manual page is; it names the package's version.
configure_file(packaging/changelog.Debian.in ${PROJECT_BINARY_DIR}/changelog.Debian @ONLY)
add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/changelog.Debian.gz
  COMMAND sh -c "\"$1\" -9nc \"$2\" > \"$3\"" sh ${TRACPORT_GZIP}
          ${PROJECT_BINARY_DIR}/changelog.Debian ${PROJECT_BINARY_DIR}/changelog.Debian.gz
  DEPENDS ${PROJECT_BINARY_DIR}/changelog.Debian
  VERBATIM)
add_custom_target(tracport_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/changelog.Debian.gz)
install(FILES ${PROJECT_BINARY_DIR}/changelog.Debian.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tracport)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${TRACPORT_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "convert a CVSTrac project database into a Trac database")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "tracport moves a CVSTrac project into Trac, once, when a project changes
from the one issue tracker to the other. It reads the CVSTrac database and
writes into an existing, initialised Trac database: tickets with their
custom fields and history, wiki page revisions, users with their
permissions, ticket types, statuses, components, versions and milestones.
Beside the database it writes the files an administrator takes into the
Trac environment: the custom field declarations, trac-admin commands and a
digest password file.
.
A dry run shows what a conversion would change without touching anything.
The command line needs no display; without a command the program opens a
window.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the executable links, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
