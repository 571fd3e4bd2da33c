# The board's Debian package, orbiline-board, beside the game's: its files are a component
# of their own, left out of the game's package and of a plain `cmake --install`.
#   cpack --config build/CPackBoardConfig.cmake   ->  build/orbiline-board_VERSION_ARCH.deb
include(GNUInstallDirs)
set(board_pkg ${CMAKE_BINARY_DIR}/packaging/board)
file(MAKE_DIRECTORY ${board_pkg})
foreach(item man/orbiline-board.6 man/orbiline-verify.6 board/changelog.in)
  get_filename_component(name ${item} NAME)
  string(REGEX REPLACE "\\.in$" "" name ${name})
  configure_file(${CMAKE_SOURCE_DIR}/packaging/${item} ${board_pkg}/${name} @ONLY)
  add_custom_command(OUTPUT ${board_pkg}/${name}.gz
    COMMAND gzip -9nc ${board_pkg}/${name} > ${board_pkg}/${name}.gz
    DEPENDS ${board_pkg}/${name})
  list(APPEND board_gz ${board_pkg}/${name}.gz)
endforeach()
add_custom_target(orbiline_board_docs ALL DEPENDS ${board_gz})

# The server runs the lean verifier from beside itself (else the game's orbiline-replay).
install(TARGETS orbiline-board orbiline-verify RUNTIME DESTINATION games COMPONENT board EXCLUDE_FROM_ALL)
install(FILES ${board_pkg}/orbiline-board.6.gz ${board_pkg}/orbiline-verify.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6
        COMPONENT board EXCLUDE_FROM_ALL)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/orbiline-board.service DESTINATION lib/systemd/system COMPONENT board
        EXCLUDE_FROM_ALL)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/orbiline-board
        COMPONENT board EXCLUDE_FROM_ALL)
install(FILES ${board_pkg}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/orbiline-board COMPONENT board
        EXCLUDE_FROM_ALL)

execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE board_arch OUTPUT_STRIP_TRAILING_WHITESPACE
                ERROR_QUIET)
if(NOT board_arch)
  set(board_arch ${CMAKE_SYSTEM_PROCESSOR})
endif()
set(board_config ${CMAKE_BINARY_DIR}/CPackBoardConfig.cmake)
file(WRITE ${board_config} "# Made by packaging/board/board.cmake
set(CPACK_GENERATOR DEB)
set(CPACK_CMAKE_GENERATOR \"${CMAKE_GENERATOR}\")
set(CPACK_INSTALL_CMAKE_PROJECTS \"${CMAKE_BINARY_DIR};orbiline;board;/\")
set(CPACK_PACKAGE_NAME orbiline-board)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_SET_DESTDIR OFF)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_FILE_NAME orbiline-board_${PROJECT_VERSION}_${board_arch})
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${board_arch})
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER \"Orbiline developers <orbiline@example.org>\")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY \"online scoreboard server for Orbiline that replays every game\")
set(CPACK_PACKAGE_DESCRIPTION \"A scoreboard for Orbiline over HTTP. Players submit the recordings of
ranked games; the server replays each one with the game's own code in a
sandboxed process and ranks only the scores it saw. One process with an
embedded SQLite database, or several sharing one PostgreSQL database.\")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The game's package: its pictures and orbiline-replay, the verifier where orbiline-verify is not.
set(CPACK_DEBIAN_PACKAGE_DEPENDS \"orbiline (= ${PROJECT_VERSION})\")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
")
