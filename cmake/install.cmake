# Install rules and the Debian package: the game in bin/ (its window program in libexec/kerb/), its scenes in share/kerb/, docs, a
# man page made from the command's own help, a desktop entry and an icon.
include(GNUInstallDirs)

install(TARGETS kerb RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT game)
# Found by kerb from its bin/ folder as ../libexec/kerb/kerb-window.
install(TARGETS kerb-window RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/kerb COMPONENT game)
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

# The libraries and their headers, as the CMake package `kerb`: kerb::engine, one target per
# logic folder (kerb::core, kerb::race, ...) and kerb::game, which registers every type.
include(CMakePackageConfigHelpers)
get_property(kerb_libraries GLOBAL PROPERTY KERB_LIBRARIES)
foreach(entry ${kerb_libraries})
  string(REPLACE ":" ";" entry "${entry}")
  list(GET entry 0 lib)
  list(GET entry 1 dir)
  get_filename_component(folder ${dir} NAME)
  install(TARGETS ${lib} EXPORT kerbTargets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
  install(DIRECTORY ${dir}/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/kerb/${folder} COMPONENT dev
          FILES_MATCHING PATTERN "*.h")
endforeach()
install(TARGETS kerb_flags kerb_game EXPORT kerbTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
install(FILES ${PROJECT_SOURCE_DIR}/app/game_types.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/kerb/app
        COMPONENT dev)
set(kerb_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/kerb)
install(EXPORT kerbTargets NAMESPACE kerb:: DESTINATION ${kerb_cmake_dir} COMPONENT dev)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/kerbConfig.cmake.in
                              ${CMAKE_CURRENT_BINARY_DIR}/kerbConfig.cmake
                              INSTALL_DESTINATION ${kerb_cmake_dir})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/kerbConfigVersion.cmake
                                 COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/kerbConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/kerbConfigVersion.cmake
        DESTINATION ${kerb_cmake_dir} COMPONENT dev)

# Two Debian packages: kerb (the game) and kerb-dev (libraries, headers, CMake package).
set(CPACK_PACKAGE_NAME kerb)
set(CPACK_PACKAGE_VENDOR "kerb developers")
set(CPACK_PACKAGE_CONTACT "kerb developers <kerb@localhost>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL game dev)
set(CPACK_DEBIAN_GAME_PACKAGE_NAME kerb)
set(CPACK_DEBIAN_DEV_PACKAGE_NAME kerb-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS
    "libfmt-dev, nlohmann-json3-dev, libglm-dev, libsqlite3-dev, libssl-dev, libbullet-dev, libsdl2-dev, libepoxy-dev, libimgui-dev, libstb-dev, pkg-config, cmake")
# Each package's first line is the synopsis apt lists. No CPACK_PACKAGE_DESCRIPTION_SUMMARY:
# CPack would put that one line before both, and the dev package read as the game.
set(CPACK_DEBIAN_GAME_DESCRIPTION "3D city car game with missions, races and tuning
Drive through a city with traffic, take missions, run checkpoint races and tune cars in
the garage; plays in a window, or headless from scenario scripts.")
set(CPACK_DEBIAN_DEV_DESCRIPTION "kerb engine and game logic, to build games on them
Static libraries, headers and the CMake package (find_package(kerb CONFIG)) of the engine
and of the game's logic folders.")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
