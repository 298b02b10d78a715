# What "cmake --install" puts where: the programs, their manual pages and
# their documentation, laid out as a Debian system expects them. Two
# components, one package each: "console" (tracport, no Qt) and "gui"
# (tracport-gui with its menu entry and icon).
include(GNUInstallDirs)
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME console)

install(TARGETS tracport RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT console)

# Manual pages are kept compressed, without the file's name and time in the
# header, so the same page always gives the same bytes.
find_program(TRACPORT_GZIP gzip REQUIRED)
function(tracport_compressed_file source compressed)
  add_custom_command(
    OUTPUT ${compressed}
    COMMAND sh -c "\"$1\" -9nc \"$2\" > \"$3\"" sh ${TRACPORT_GZIP} ${source} ${compressed}
    DEPENDS ${source}
    VERBATIM)
endfunction()
tracport_compressed_file(${PROJECT_SOURCE_DIR}/docs/tracport.1 ${PROJECT_BINARY_DIR}/tracport.1.gz)
add_custom_target(tracport_man_page ALL DEPENDS ${PROJECT_BINARY_DIR}/tracport.1.gz)
install(FILES ${PROJECT_BINARY_DIR}/tracport.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
  COMPONENT console)

# The README shows the window's picture as docs/window.png; it keeps that
# place beside the installed README.
install(FILES README.md packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT console)
install(FILES docs/window.png DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs COMPONENT console)

# The window: its program and manual page, an entry in the desktop's menu
# with the icon, and Debian's copyright file in the package's own folder.
if(TRACPORT_WINDOW)
  install(TARGETS tracport-gui RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT gui)
  tracport_compressed_file(${PROJECT_SOURCE_DIR}/docs/tracport-gui.1
    ${PROJECT_BINARY_DIR}/tracport-gui.1.gz)
  add_custom_target(tracport_gui_man_page ALL DEPENDS ${PROJECT_BINARY_DIR}/tracport-gui.1.gz)
  install(FILES ${PROJECT_BINARY_DIR}/tracport-gui.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
    COMPONENT gui)
  install(FILES packaging/tracport-gui.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT gui)
  install(FILES packaging/tracport.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT gui)
  install(FILES packaging/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tracport-gui
    COMPONENT gui)
endif()
