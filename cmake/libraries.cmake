# Every library of the game, defined once for both builds (the desktop and emscripten's).
# A library is the .cpp files of its folders. A folder's wasm/ subfolder holds what the
# browser build uses instead of the files below, which need a library emscripten's
# prebuilt system libraries do not have.
set(ORBILINE_NATIVE_ONLY
    platform/decode/gif_decode.cpp   # giflib (the browser: wasm/gif_decode_stb.cpp)
    platform/decode/png.cpp          # libpng (wasm/png_none.cpp: no --png)
    platform/decode/sound_clips.cpp  # SDL's audio conversion (the page: the browser decodes)
    app/watch.cpp)                   # the window's Screen (the page: programs/web/watch.cpp)

# orbiline_library(NAME [FOLDERS dir...] [NATIVE dir...] [WEB dir...] [FILES file...]
#                  [LINKS target...] [NATIVE_LINKS target...] [WEB_LINKS target...])
# FOLDERS and FILES are built everywhere, NATIVE and WEB in one build only; the same for
# the LINKS (all PUBLIC). A library with no source in this build is not defined.
function(orbiline_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "FOLDERS;NATIVE;WEB;FILES;LINKS;NATIVE_LINKS;WEB_LINKS")
  set(folders ${arg_FOLDERS})
  set(links ${arg_LINKS})
  if(EMSCRIPTEN)
    list(APPEND folders ${arg_WEB})
    list(APPEND links ${arg_WEB_LINKS})
  else()
    list(APPEND folders ${arg_NATIVE})
    list(APPEND links ${arg_NATIVE_LINKS})
  endif()
  set(sources)
  foreach(dir ${folders})
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  foreach(file ${arg_FILES})
    list(APPEND sources ${CMAKE_SOURCE_DIR}/${file})
  endforeach()
  if(EMSCRIPTEN)
    foreach(file ${ORBILINE_NATIVE_ONLY})
      list(REMOVE_ITEM sources ${CMAKE_SOURCE_DIR}/${file})
    endforeach()
  endif()
  if(NOT sources)
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_link_libraries(${name} PUBLIC ${links})
endfunction()

# The game: everything a frame does, and the small-file reader it shares with the picture
# loader. It never sees SDL or a backend (tools/layers.cmake).
orbiline_library(orbiline_core FOLDERS game/core game/render game/player game/enemy game/boss game/scores game/fileio)
target_include_directories(orbiline_core PUBLIC ${CMAKE_SOURCE_DIR})
# What sounds and when, read from each frame; no SDL, so any backend can play them.
orbiline_library(orbiline_sound FOLDERS game/sound LINKS orbiline_core)

# Around the game, for every backend: the compositor and pictures everywhere; captions with
# fontconfig and SDL_ttf, the sound clips and PNG files on the desktop only.
orbiline_library(orbiline_media FOLDERS platform/compose platform/decode NATIVE platform/fonts WEB platform/decode/wasm
                 LINKS orbiline_core orbiline_sound
                 NATIVE_LINKS GIF::GIF PNG::PNG PkgConfig::SDL2_TTF PkgConfig::FONTCONFIG PkgConfig::SDL2)
# The browser's replay tool: captions measured as the desktop measures them without a font,
# never drawn (the page draws them with the browser, platform/web/canvas_text.cpp).
orbiline_library(orbiline_text_none WEB platform/fonts/wasm LINKS orbiline_core)
orbiline_library(orbiline_headless FOLDERS platform/headless LINKS orbiline_media)
# Keys and pads combined, and the settings file: shared by the window and the page.
orbiline_library(orbiline_input FOLDERS platform/input LINKS orbiline_core)
orbiline_library(orbiline_settings FOLDERS platform/settings LINKS orbiline_core)
# What the window and the page do alike around the game (pause, the mute notice, the idle
# wait, the frame loops' pump), written once.
orbiline_library(orbiline_frontend FOLDERS platform/frontend LINKS orbiline_media orbiline_input)
# The backends with a screen.
orbiline_library(orbiline_sdl NATIVE platform/sdl LINKS orbiline_media orbiline_frontend orbiline_settings
                 NATIVE_LINKS PkgConfig::SDL2)
if(TARGET orbiline_sdl AND ORBILINE_HAVE_X11)
  # The title's idle wait sleeps on the X connection itself (platform/sdl/x11_wait.cpp).
  target_link_libraries(orbiline_sdl PRIVATE PkgConfig::XLIB)
  target_compile_definitions(orbiline_sdl PRIVATE ORBILINE_HAVE_X11)
endif()
orbiline_library(orbiline_web WEB platform/web LINKS orbiline_media orbiline_frontend orbiline_settings)

# Ranked play's HTTP client (libcurl, opened only when a board is named) and the board's API
# as the clients use it.
orbiline_library(orbiline_net NATIVE platform/net NATIVE_LINKS Threads::Threads ${CMAKE_DL_LIBS})
if(TARGET orbiline_net)
  target_include_directories(orbiline_net PUBLIC ${CMAKE_SOURCE_DIR} PRIVATE ${CURL_INCLUDE_DIRS})
endif()
# The board's reason codes in words, for the window and the page alike.
orbiline_library(orbiline_board_words FOLDERS app/board_words LINKS orbiline_core)
orbiline_library(orbiline_board_client NATIVE app/board NATIVE_LINKS orbiline_net orbiline_core orbiline_board_words)
if(TARGET orbiline_board_client)
  target_link_libraries(orbiline_board_client PRIVATE nlohmann_json::nlohmann_json)
endif()

# Demo parser, trace writer and replay driver, on the headless display.
orbiline_library(orbiline_replay FOLDERS app/replay LINKS orbiline_headless)
# What the game does beside playing, for any backend: every game recorded, the sounds of
# play; in the window, watching a demo.
orbiline_library(orbiline_app FOLDERS app LINKS orbiline_replay orbiline_sound
                 NATIVE_LINKS orbiline_sdl orbiline_board_client WEB_LINKS orbiline_web)
# The programs' command line and folders; no SDL.
orbiline_library(orbiline_cli FILES programs/cli.cpp programs/folders.cpp LINKS orbiline_core)
target_compile_definitions(orbiline_cli PUBLIC ORBILINE_VERSION="${PROJECT_VERSION}")
