# The WebAssembly build: `make web` configures it with emcmake into build-web/.
#
# Debian's emscripten with its prebuilt system libraries only: nothing is fetched at build
# time, so no emscripten ports (no SDL, FreeType, libpng or zlib). The libraries are the
# desktop's (cmake/libraries.cmake, with their wasm/ stand-ins); the programs are
#   - orbiline-replay.js, the replay tool for node (programs/replay/), whose traces the
#     ctest `web.replay` of the desktop build compares with the native tool's;
#   - the page (programs/web/, and the site around it, platform/web/site.cmake);
#   - the arithmetic check, compared with its native twin by `web.arithmetic`.
# Included from the top-level CMakeLists.txt once the libraries are defined. The top-level
# file has already set -ffp-contract=off (the same bits as the desktop: wasm has no fused
# multiply-add, and this keeps it so) and -fexceptions (the game ends by throwing through
# its own loops).

# stb_image (Debian's libstb-dev, a header) decodes the pictures: giflib is not there.
find_path(STB_INCLUDE_DIR stb_image.h PATHS /usr/include/stb NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
target_include_directories(orbiline_media SYSTEM PRIVATE ${STB_INCLUDE_DIR})

add_subdirectory(programs)

add_executable(arithmetic-check tests/web/arithmetic_check.cpp)
target_link_libraries(arithmetic-check PRIVATE orbiline_core)
set_target_properties(arithmetic-check PROPERTIES SUFFIX ".js")
target_link_options(arithmetic-check PRIVATE -sENVIRONMENT=node -sEXIT_RUNTIME=1 -sWASM_ASYNC_COMPILATION=0)
