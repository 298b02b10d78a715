# What "cmake --install" puts where: the program, its manual page and its
# documentation, laid out as a Debian system expects them.
include(GNUInstallDirs)

install(TARGETS tracport RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Manual pages are kept compressed, without the file's name and time in the
# header, so the same page always gives the same bytes.
find_program(TRACPORT_GZIP gzip REQUIRED)
set(TRACPORT_MAN_PAGE ${PROJECT_SOURCE_DIR}/docs/tracport.1)
add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/tracport.1.gz
  COMMAND sh -c "\"$1\" -9nc \"$2\" > \"$3\"" sh ${TRACPORT_GZIP} ${TRACPORT_MAN_PAGE}
          ${PROJECT_BINARY_DIR}/tracport.1.gz
  DEPENDS ${TRACPORT_MAN_PAGE}
  VERBATIM)
add_custom_target(tracport_man_page ALL DEPENDS ${PROJECT_BINARY_DIR}/tracport.1.gz)
install(FILES ${PROJECT_BINARY_DIR}/tracport.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The README shows the window's picture as docs/window.png; it keeps that
# place beside the installed README.
install(FILES README.md packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES docs/window.png DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
