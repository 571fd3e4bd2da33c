# Which folder may include which. Run at configure time (included by CMakeLists.txt) and
# by the `layers` test (cmake -DROOT=<source> -P tools/layers.cmake), so that an include
# added after configuring is caught by the next test run too.
if(NOT ROOT)
  set(ROOT ${CMAKE_SOURCE_DIR})
endif()

set(layer_errors "")
# Appends to layer_errors every file of `files` with an include matching `pattern`.
macro(orbiline_refuse files pattern why)
  foreach(src ${files})
    file(STRINGS ${src} bad REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]${pattern}")
    if(bad)
      string(APPEND layer_errors "  ${src} ${why}: ${bad}\n")
    endif()
  endforeach()
endmacro()

# Game logic, and the small-file reader it shares with the picture loader: never SDL,
# never a backend.
set(core_files "")
foreach(dir core render player enemy boss scores fileio sound)
  file(GLOB dir_files ${ROOT}/game/${dir}/*.cpp ${ROOT}/game/${dir}/*.hpp)
  list(APPEND core_files ${dir_files})
endforeach()
orbiline_refuse("${core_files}" "(SDL|platform/|app/)" "is game logic and must not include SDL, a backend or an application feature")

# render/ is a library under the game: it never reaches up into a game folder.
file(GLOB render_files ${ROOT}/game/render/*.cpp ${ROOT}/game/render/*.hpp)
orbiline_refuse("${render_files}" "(game/(core|player|enemy|boss|scores)|app)/" "is in the render library and must not include a game folder")

# platform/ holds backends and nothing else: what they show comes to them through game/render/.
file(GLOB_RECURSE platform_files ${ROOT}/platform/*.cpp ${ROOT}/platform/*.hpp)
orbiline_refuse("${platform_files}" "(game/(core|player|enemy|boss|scores)|app)/" "is a backend and must not include the game, the replay or an application feature")
# Of sound/, a backend takes the list of sounds (game/sound/sounds.hpp) only, never the detector
# that reads the game's state.
orbiline_refuse("${platform_files}" "game/sound/detect" "is a backend and must not include the game's sound detector")

# Outside the game, SDL is only for platform/sdl/, platform/fonts/ and platform/decode/ (and the tests of
# the SDL window in tests/window/): app/ reaches the window through platform/sdl/screen.hpp.
file(GLOB_RECURSE non_sdl_files
     ${ROOT}/game/sound/*.[ch]pp ${ROOT}/platform/compose/*.[ch]pp ${ROOT}/platform/settings/*.[ch]pp ${ROOT}/platform/headless/*.[ch]pp ${ROOT}/platform/input/*.[ch]pp
     ${ROOT}/platform/web/*.[ch]pp ${ROOT}/app/replay/*.[ch]pp ${ROOT}/programs/replay/*.[ch]pp
     ${ROOT}/programs/web/*.[ch]pp ${ROOT}/app/*.[ch]pp
     ${ROOT}/tests/*.[ch]pp ${ROOT}/bench/*.[ch]pp)
list(FILTER non_sdl_files EXCLUDE REGEX "/tests/window/")
orbiline_refuse("${non_sdl_files}" "SDL" "must not include SDL (only platform/sdl/, platform/fonts/ and platform/decode/ do)")

# The board's domain (board/) sees no backend: storage, HTTP and the sandbox reach it through
# its interfaces, and it sees no game code either (the replay judges in another process).
file(GLOB board_files ${ROOT}/board/*.cpp ${ROOT}/board/*.hpp)
orbiline_refuse("${board_files}" "(platform/|app/|game/|programs/|SDL|httplib|sqlite3|libpq|postgresql/)" "is the board's domain and must not include a backend or the game")

if(layer_errors)
  # Indented lines come out as they are, one a file, never wrapped.
  message(FATAL_ERROR "Includes across the layers:\n${layer_errors}")
endif()
