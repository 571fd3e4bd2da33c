# Configures and builds the WebAssembly replay tool and arithmetic check into BUILD (build-web/ beside the sources,
# the folder `make web` uses) for the web.replay tests. Without emscripten it says so and
# those tests skip.
foreach(var SOURCE BUILD)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "build_web.cmake needs -D${var}=...")
  endif()
endforeach()
find_program(EMCMAKE emcmake)
if(NOT EMCMAKE)
  message("SKIPPED: emscripten is not installed (tools/install-deps.sh web installs it)")
  return()
endif()
# emscripten's own JavaScript modules, for a node that is not Debian's.
if(EXISTS /usr/share/nodejs)
  set(ENV{NODE_PATH} /usr/share/nodejs)
endif()
if(NOT EXISTS ${BUILD}/CMakeCache.txt)
  execute_process(COMMAND ${EMCMAKE} cmake -S ${SOURCE} -B ${BUILD} -DCMAKE_BUILD_TYPE=Release
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cannot configure the WebAssembly build in ${BUILD}")
  endif()
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD} --target orbiline-replay site arithmetic-check -j 2 RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "the WebAssembly build of orbiline-replay or the page failed")
endif()
