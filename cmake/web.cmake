# The WebAssembly build: `make web` configures it with emcmake into build-web/.
#
# Debian's emscripten with its prebuilt system libraries only: nothing is fetched at build
# time, so no emscripten ports (no SDL, FreeType, libpng or zlib). What is built here:
#   - the game logic (orbiline_core), render/, the headless display and the replay library,
#     with the compositor but without a font engine (captions are measured as the desktop
#     measures them without a font and never drawn; no measured size reaches a trace);
#   - orbiline-replay.js, the replay tool for node (files through NODERAWFS), whose traces
#     the ctest `web.replay` of the desktop build compares with the native tool's.
# Included from the top-level CMakeLists.txt once orbiline_core and its checks are defined.

# The top-level file has already set -ffp-contract=off (the same bits as the desktop: wasm
# has no fused multiply-add, and this keeps it so) and -fexceptions (the game ends by
# throwing through its own loops).

# stb_image (Debian's libstb-dev, a header) decodes the pictures: giflib is not there.
find_path(STB_INCLUDE_DIR stb_image.h PATHS /usr/include/stb NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)

# ---- Media without SDL: the compositor, the picture loader, message wrapping ----------
set(WEB_MEDIA_SOURCES
    platform/compose/change_tracker.cpp
    platform/compose/coverage.cpp
    platform/compose/compose.cpp
    platform/decode/gif_size.cpp
    platform/decode/image.cpp
    platform/compose/wrap.cpp
    platform/decode/wasm/gif_decode_stb.cpp)
add_library(orbiline_media STATIC ${WEB_MEDIA_SOURCES})
target_link_libraries(orbiline_media PUBLIC orbiline_core)
target_include_directories(orbiline_media SYSTEM PRIVATE ${STB_INCLUDE_DIR})

# Captions that are measured but never drawn, and no PNG files: for the replay tool.
add_library(orbiline_text_none STATIC platform/fonts/wasm/text_none.cpp platform/decode/wasm/png_none.cpp)
target_link_libraries(orbiline_text_none PUBLIC orbiline_core)

file(GLOB HEADLESS_SOURCES CONFIGURE_DEPENDS platform/headless/*.cpp)
add_library(orbiline_headless STATIC ${HEADLESS_SOURCES})
target_link_libraries(orbiline_headless PUBLIC orbiline_media)

file(GLOB REPLAY_LIB_SOURCES CONFIGURE_DEPENDS app/replay/*.cpp)
add_library(orbiline_replay STATIC ${REPLAY_LIB_SOURCES})
target_link_libraries(orbiline_replay PUBLIC orbiline_headless)

add_library(orbiline_cli STATIC programs/cli.cpp programs/folders.cpp)
target_link_libraries(orbiline_cli PUBLIC orbiline_core)
target_compile_definitions(orbiline_cli PUBLIC ORBILINE_VERSION="${PROJECT_VERSION}")

# ---- orbiline-replay.js: the replay tool for node, with the native tool's command line ----
add_executable(orbiline-replay programs/replay/main.cpp)
target_link_libraries(orbiline-replay PRIVATE orbiline_replay orbiline_cli orbiline_text_none)
# No --wav: the clips are decoded by SDL, which this build does not have.
target_compile_definitions(orbiline-replay PRIVATE ORBILINE_NO_WAV)
set_target_properties(orbiline-replay PROPERTIES SUFFIX ".js")
# NODERAWFS: the real file system, as the native tool sees it. EXIT_RUNTIME: stdout is
# flushed and the exit status reaches node.
# WASM_ASYNC_COMPILATION=0: the .wasm is read from disk, not fetched (node 18 and later
# would try their own fetch on a path).
target_link_options(orbiline-replay PRIVATE -sNODERAWFS=1 -sENVIRONMENT=node -sEXIT_RUNTIME=1
                    -sALLOW_MEMORY_GROWTH=1 -sWASM_ASYNC_COMPILATION=0)

# The arithmetic check (tests/web/arithmetic_check.cpp), compared with its native twin.
add_executable(arithmetic-check tests/web/arithmetic_check.cpp)
target_link_libraries(arithmetic-check PRIVATE orbiline_core)
set_target_properties(arithmetic-check PROPERTIES SUFFIX ".js")
target_link_options(arithmetic-check PRIVATE -sENVIRONMENT=node -sEXIT_RUNTIME=1 -sWASM_ASYNC_COMPILATION=0)

# ---- The page (platform/web/): the game in a browser and the site around it ------------
include(platform/web/site.cmake)
