# The page: the game built for the browser (programs/web/, orbiline-web) and the site around
# it, in build-web/site/. Included from programs/web/CMakeLists.txt.

set(SITE_DIR ${CMAKE_BINARY_DIR}/site)
# The page's side of the display, one script a job (every platform/web/library_*.js), and
# the event table both sides share (platform/web/page_events.hpp), written out as the
# scripts' ORB_EVENT.
file(GLOB PAGE_LIBRARIES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/web/library_*.js)
set(EVENTS_HEADER ${CMAKE_SOURCE_DIR}/platform/web/page_events.hpp)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${EVENTS_HEADER})
file(READ ${EVENTS_HEADER} events_text)
string(REGEX MATCHALL "X\\([A-Za-z]+, [0-9]+\\)" events "${events_text}")
if(NOT events)
  message(FATAL_ERROR "no events in ${EVENTS_HEADER}")
endif()
list(TRANSFORM events REPLACE "X\\(([A-Za-z]+), ([0-9]+)\\)" "\\1: \\2")
list(JOIN events ", " events)
set(EVENTS_LIBRARY ${CMAKE_BINARY_DIR}/library_events.js)
file(CONFIGURE OUTPUT ${EVENTS_LIBRARY} CONTENT "// Written by platform/web/site.cmake from platform/web/page_events.hpp.
mergeInto(LibraryManager.library, {$ORB_EVENT: {${events}}});
")
list(PREPEND PAGE_LIBRARIES ${EVENTS_LIBRARY})
list(TRANSFORM PAGE_LIBRARIES PREPEND "SHELL:--js-library " OUTPUT_VARIABLE page_library_options)
# Every page function the program waits in.
set(PAGE_WAITS orb_wait orb_sleep orb_msgbox orb_picture_decode orb_store_open orb_store_persist orb_store_lock)
list(JOIN PAGE_WAITS "\",\"" page_waits)

set_target_properties(orbiline-web PROPERTIES OUTPUT_NAME orbiline SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${SITE_DIR}
                      LINK_DEPENDS "${PAGE_LIBRARIES}")
# ASYNCIFY: the frame loops keep their shape and wait in the page's functions.
target_link_options(orbiline-web PRIVATE
    ${page_library_options}
    -sASYNCIFY -sASYNCIFY_IMPORTS=[\"${page_waits}\"] -sASYNCIFY_STACK_SIZE=65536
    -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=16MB -sTOTAL_STACK=1MB
    -sEXPORTED_RUNTIME_METHODS=[\"FS\",\"addRunDependency\",\"removeRunDependency\",\"allocateUTF8\",\"UTF8ToString\"])

# The page's own files (every platform/web/ file a browser loads: the page, its style and
# scripts, not the linker's library_*.js), the pictures, the icons.
file(GLOB PAGE_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/web/*.html ${CMAKE_SOURCE_DIR}/platform/web/*.css
     ${CMAKE_SOURCE_DIR}/platform/web/*.js ${CMAKE_SOURCE_DIR}/platform/web/*.webmanifest)
list(REMOVE_ITEM PAGE_FILES ${PAGE_LIBRARIES})
# The service worker is written below, from its template.
list(REMOVE_ITEM PAGE_FILES ${CMAKE_SOURCE_DIR}/platform/web/sw.js)
set(SITE_FILES)
foreach(file ${PAGE_FILES} ${CMAKE_SOURCE_DIR}/assets/wind.gif ${CMAKE_SOURCE_DIR}/assets/title.gif
             ${CMAKE_SOURCE_DIR}/assets/title2.gif ${CMAKE_SOURCE_DIR}/platform/web/icon-192.png
             ${CMAKE_SOURCE_DIR}/platform/web/icon-512.png)
  get_filename_component(name ${file} NAME)
  add_custom_command(OUTPUT ${SITE_DIR}/${name}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${file} ${SITE_DIR}/${name}
    DEPENDS ${file})
  list(APPEND SITE_FILES ${SITE_DIR}/${name})
endforeach()
add_custom_command(OUTPUT ${SITE_DIR}/icon.png
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_SOURCE_DIR}/packaging/icons/orbiline-32.png ${SITE_DIR}/icon.png
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/icons/orbiline-32.png)
list(APPEND SITE_FILES ${SITE_DIR}/icon.png)

# The sound effects, fetched and decoded by the browser (platform/web/library_sound.js): the
# MP3 copies tools/gen_sounds.sh makes, a seventh of the WAVs the window plays.
file(GLOB SOUND_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/*.mp3)
# The WAVs an older build put here are no longer the site's.
file(GLOB stale_sounds ${SITE_DIR}/sounds/*.wav)
if(stale_sounds)
  file(REMOVE ${stale_sounds})
endif()
foreach(file ${SOUND_FILES})
  get_filename_component(name ${file} NAME)
  add_custom_command(OUTPUT ${SITE_DIR}/sounds/${name}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${file} ${SITE_DIR}/sounds/${name}
    DEPENDS ${file})
  list(APPEND SITE_FILES ${SITE_DIR}/sounds/${name})
endforeach()

# The caption face the window uses (Debian's fonts-ipafont-gothic), cut down to the
# characters the game can show (tools/web_font.py): the proportional face for captions,
# the fixed-pitch one for numbers, with the licence they come under.
find_program(PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(IPA_DIR /usr/share/fonts/opentype/ipafont-gothic)
set(IPA_LICENCE /usr/share/doc/fonts-ipafont-gothic/copyright)
set(GLYPHS ${CMAKE_BINARY_DIR}/glyphs.txt)
set(DIGITS ${CMAKE_BINARY_DIR}/digits.txt)
file(WRITE ${DIGITS} "0123456789-")
# Every caption the game can show is in its sources (tools/web_glyphs.py reads them).
file(GLOB_RECURSE GLYPH_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/game/*.cpp ${CMAKE_SOURCE_DIR}/platform/*.cpp)
add_custom_command(OUTPUT ${GLYPHS}
  COMMAND ${PYTHON3} ${CMAKE_SOURCE_DIR}/tools/web_glyphs.py ${CMAKE_SOURCE_DIR} > ${GLYPHS}
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/web_glyphs.py ${GLYPH_SOURCES})
add_custom_command(OUTPUT ${SITE_DIR}/caption.woff
  COMMAND ${PYTHON3} ${CMAKE_SOURCE_DIR}/tools/web_font.py ${IPA_DIR}/ipagp.ttf ${GLYPHS} "Orbiline Caption"
          ${SITE_DIR}/caption.woff
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/web_font.py ${GLYPHS} ${IPA_DIR}/ipagp.ttf)
add_custom_command(OUTPUT ${SITE_DIR}/number.woff
  COMMAND ${PYTHON3} ${CMAKE_SOURCE_DIR}/tools/web_font.py ${IPA_DIR}/ipag.ttf ${DIGITS} "Orbiline Number"
          ${SITE_DIR}/number.woff
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/web_font.py ${IPA_DIR}/ipag.ttf)
add_custom_command(OUTPUT ${SITE_DIR}/font-licence.txt
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${IPA_LICENCE} ${SITE_DIR}/font-licence.txt
  DEPENDS ${IPA_LICENCE})
list(APPEND SITE_FILES ${SITE_DIR}/caption.woff ${SITE_DIR}/number.woff ${SITE_DIR}/font-licence.txt)

# The service worker that keeps the whole site for offline play (platform/web/sw.js),
# versioned by the contents of every file it keeps.
set(site_names orbiline.js orbiline.wasm)
foreach(file ${SITE_FILES})
  file(RELATIVE_PATH name ${SITE_DIR} ${file})
  list(APPEND site_names ${name})
endforeach()
list(JOIN site_names "," site_names)
add_custom_command(OUTPUT ${SITE_DIR}/sw.js
  COMMAND ${CMAKE_COMMAND} -DTEMPLATE=${CMAKE_SOURCE_DIR}/platform/web/sw.js -DSITE_DIR=${SITE_DIR}
          -DFILES=${site_names} -P ${CMAKE_SOURCE_DIR}/platform/web/site_worker.cmake
  DEPENDS ${SITE_FILES} $<TARGET_FILE:orbiline-web> ${CMAKE_SOURCE_DIR}/platform/web/sw.js
          ${CMAKE_SOURCE_DIR}/platform/web/site_worker.cmake)
list(APPEND SITE_FILES ${SITE_DIR}/sw.js)

add_custom_target(site ALL DEPENDS ${SITE_FILES} orbiline-web)
