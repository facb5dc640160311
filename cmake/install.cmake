# Install rules and the Debian package: the game in bin/, its scenes in share/kerb/, docs, a
# man page made from the command's own help, a desktop entry and an icon.
include(GNUInstallDirs)

install(TARGETS kerb RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT game)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/scenes/ DESTINATION ${CMAKE_INSTALL_DATADIR}/kerb/scenes
        COMPONENT game)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT game)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT game)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/kerb.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT game)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/kerb.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT game)

# kerb(1) from `kerb --help` and every subcommand's help.
find_program(HELP2MAN help2man)
if(HELP2MAN)
  set(kerb_man ${CMAKE_CURRENT_BINARY_DIR}/kerb.1)
  add_custom_command(
    OUTPUT ${kerb_man}
    COMMAND ${CMAKE_COMMAND} -DKERB=$<TARGET_FILE:kerb> -DHELP2MAN=${HELP2MAN}
            -DOUTPUT=${kerb_man} -P ${PROJECT_SOURCE_DIR}/cmake/write_man.cmake
    DEPENDS kerb ${PROJECT_SOURCE_DIR}/cmake/write_man.cmake
    COMMENT "Writing the kerb(1) man page" VERBATIM)
  add_custom_target(kerb_man ALL DEPENDS ${kerb_man})
  install(FILES ${kerb_man} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT game)
else()
  message(STATUS "help2man not found: no man page (scripts/setup.sh installs it)")
endif()

set(CPACK_PACKAGE_NAME kerb)
set(CPACK_PACKAGE_VENDOR "kerb developers")
set(CPACK_PACKAGE_CONTACT "kerb developers <kerb@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "3D city car game with missions, races and tuning")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
