# Which folder may include which. Run at configure time (included by CMakeLists.txt) and
# by the `layers` test (cmake -DROOT=<source> -P tools/layers.cmake), so that an include
# added after configuring is caught by the next test run too. The rules follow the top of
# the tree: a new folder under game/ or platform/ is held to them without a word here.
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
macro(orbiline_sources var)
  set(${var} "")
  foreach(dir ${ARGN})
    file(GLOB_RECURSE found ${ROOT}/${dir}/*.cpp ${ROOT}/${dir}/*.hpp)
    list(APPEND ${var} ${found})
  endforeach()
endmacro()

# The game's folders other than the libraries under it (render/, the surfaces and the
# Display interface; fileio/, the file reads and writes; sound/, the list of sounds):
# nothing below the game may include them.
file(GLOB game_dirs RELATIVE ${ROOT}/game LIST_DIRECTORIES true ${ROOT}/game/*)
list(REMOVE_ITEM game_dirs render fileio sound)
list(JOIN game_dirs "|" game_upper)
if(NOT game_upper)
  set(game_upper core)
endif()

# The game: never SDL, a backend, an application feature or a program.
orbiline_sources(game_files game)
orbiline_refuse("${game_files}" "(SDL|platform/|app/|programs/)"
                "is game logic and must not include SDL, a backend or an application feature")

# render/ is a library under the game: it never reaches up into a game folder.
orbiline_sources(render_files game/render)
orbiline_refuse("${render_files}" "(game/(${game_upper})|app)/" "is in the render library and must not include a game folder")

# platform/ holds backends and nothing else: what they show comes to them through game/render/.
orbiline_sources(platform_files platform)
orbiline_refuse("${platform_files}" "(game/(${game_upper})|app|programs)/"
                "is a backend and must not include the game, the replay or an application feature")
# Of sound/, a backend takes the list of sounds (game/sound/sounds.hpp) only, never the detector
# that reads the game's state.
orbiline_refuse("${platform_files}" "game/sound/detect" "is a backend and must not include the game's sound detector")

# What the window and the page share (the front end, keys and pads, the compositor, the
# settings) sees neither one: a display drives it, never the other way round.
orbiline_sources(neutral_files platform/frontend platform/input platform/compose platform/settings)
orbiline_refuse("${neutral_files}" "(SDL|emscripten|platform/(sdl|web|headless)/)"
                "is shared by the displays and must not include one of them")

# Outside the game, SDL is only for platform/sdl/, platform/fonts/ and platform/decode/ (and the
# tests of the SDL window in tests/window/): app/ reaches the window through platform/sdl/screen.hpp.
orbiline_sources(non_sdl_files platform app programs tests bench)
list(FILTER non_sdl_files EXCLUDE REGEX "^${ROOT}/(platform/(sdl|fonts|decode)|tests/(window|layers))/")
orbiline_refuse("${non_sdl_files}" "SDL" "must not include SDL (only platform/sdl/, platform/fonts/ and platform/decode/ do)")

# The board's domain (board/) sees no backend: storage, HTTP and the sandbox reach it through
# its interfaces, and it sees no game code either (the replay judges in another process).
file(GLOB board_files ${ROOT}/board/*.cpp ${ROOT}/board/*.hpp)
orbiline_refuse("${board_files}" "(platform/|app/|game/|programs/|SDL|httplib|sqlite3|libpq|postgresql/)" "is the board's domain and must not include a backend or the game")

if(layer_errors)
  # Indented lines come out as they are, one a file, never wrapped.
  message(FATAL_ERROR "Includes across the layers:\n${layer_errors}")
endif()
