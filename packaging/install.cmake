# Installation and the Debian package. One layout for `cmake --install` and the package,
# as Debian lays out games: the programs in games/, the pictures in share/games/orbiline/
# (the programs look there, relative to their own folder, when no pictures sit beside
# them), and the high scores in the player's data folder.
include(GNUInstallDirs)
# Installing and packaging need only the programs and the pages, not the tests.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY TRUE)

# The game has no published home page yet: the AppStream data and the package name none
# until a build is given one (-DORBILINE_HOMEPAGE=https://...), and then the screenshot
# docs/play.png published there.
set(ORBILINE_HOMEPAGE "" CACHE STRING "The game's home page, for the AppStream data and the package (none if empty)")
set(ORBILINE_SCREENSHOT_URL "" CACHE STRING "Where docs/play.png is published (default: beside the home page)")
set(ORBILINE_METAINFO_LINKS "")
if(ORBILINE_HOMEPAGE)
  set(shot ${ORBILINE_SCREENSHOT_URL})
  if(NOT shot)
    set(shot "${ORBILINE_HOMEPAGE}/play.png")
  endif()
  set(ORBILINE_METAINFO_LINKS "  <url type=\"homepage\">${ORBILINE_HOMEPAGE}</url>
  <screenshots>
    <screenshot type=\"default\">
      <caption>A chain of particle rings in the stage, and the boss fight</caption>
      <image type=\"source\" width=\"1168\" height=\"732\">${shot}</image>
    </screenshot>
  </screenshots>
")
endif()

set(pkg_out ${CMAKE_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${pkg_out})
configure_file(${CMAKE_SOURCE_DIR}/packaging/orbiline.metainfo.xml.in ${pkg_out}/orbiline.metainfo.xml @ONLY)

# Man pages and the changelog go in gzip-compressed, without timestamps.
find_program(GZIP gzip REQUIRED)
set(gz_outputs)
foreach(item man/orbiline.6 man/orbiline-replay.6 changelog.in)
  get_filename_component(name ${item} NAME)
  string(REGEX REPLACE "\\.in$" "" name ${name})
  configure_file(${CMAKE_SOURCE_DIR}/packaging/${item} ${pkg_out}/${name} @ONLY)
  add_custom_command(OUTPUT ${pkg_out}/${name}.gz
    COMMAND ${GZIP} -9nc ${pkg_out}/${name} > ${pkg_out}/${name}.gz
    DEPENDS ${pkg_out}/${name})
  list(APPEND gz_outputs ${pkg_out}/${name}.gz)
endforeach()
add_custom_target(orbiline_docs ALL DEPENDS ${gz_outputs})

set(games_dir games)
set(data_dir ${CMAKE_INSTALL_DATAROOTDIR}/games/orbiline)
install(TARGETS orbiline RUNTIME DESTINATION ${games_dir})
install(FILES packaging/orbiline.desktop DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
install(FILES ${pkg_out}/orbiline.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo
        RENAME io.github.orbiline.Orbiline.metainfo.xml)
foreach(size 32 48 64 128 256)
  install(FILES packaging/icons/orbiline-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/${size}x${size}/apps RENAME orbiline.png)
endforeach()
install(FILES ${pkg_out}/orbiline.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(TARGETS orbiline-replay RUNTIME DESTINATION ${games_dir})
install(FILES ${pkg_out}/orbiline-replay.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
foreach(asset ${ORBILINE_ASSETS})
  install(FILES assets/${asset} DESTINATION ${data_dir})
endforeach()
install(FILES packaging/copyright DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/orbiline)
install(FILES ${pkg_out}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/orbiline)

# `cmake --build build --target package` (or `make deb`): build/orbiline_VERSION_ARCH.deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orbiline)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Orbiline developers <orbiline@example.org>")
if(ORBILINE_HOMEPAGE)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${ORBILINE_HOMEPAGE})
endif()
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "vertical shoot-'em-up with chain-reaction particle rings")
# The synopsis comes from the summary; these lines are the long description.
set(CPACK_PACKAGE_DESCRIPTION "A small vertical shoot-'em-up for one player at the keyboard. Fly your ship
against waves of enemies; hit one with the dust shot and it bursts into a
ring of particles that sets off every enemy it touches, each link doubling
the score. Normal mode ends with a boss; endless mode never ends. The three
best scores are kept in the player's data folder.")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The captions' font is found through fontconfig at run time, not linked.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-ipafont-gothic")
# Ranked play opens libcurl by name when a board is named, so the linker cannot see it.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libcurl4")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# Only the game's own files; the tests' and benchmarks' targets install nothing.
include(CPack)
