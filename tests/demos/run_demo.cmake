# Replays one demo in a fresh copy of the pictures (and NAME.Dat.dat as Dat.dat if present).
# MODE=check: the trace must equal EXPECTED (a whole trace, or NAME.trace.pins: a checksum per
# block of records, checked by PINS_TOOL, which names the first block that differs).
# MODE=regen: rewrites EXPECTED from the trace.
foreach(var MODE REPLAY DEMO EXPECTED ASSETS WORK PINS_TOOL)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "run_demo.cmake needs -D${var}=...")
  endif()
endforeach()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/folder)
foreach(picture wind.gif title.gif title2.gif)
  file(COPY_FILE ${ASSETS}/${picture} ${WORK}/folder/${picture})
endforeach()
get_filename_component(demo_dir ${DEMO} DIRECTORY)
get_filename_component(demo_name ${DEMO} NAME_WLE)
if(EXISTS ${demo_dir}/${demo_name}.Dat.dat)
  file(COPY_FILE ${demo_dir}/${demo_name}.Dat.dat ${WORK}/folder/Dat.dat)
endif()

set(actual ${WORK}/trace.jsonl)
execute_process(COMMAND ${REPLAY} --folder ${WORK}/folder ${DEMO}
                OUTPUT_FILE ${actual} ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "orbiline-replay ${DEMO} exited with ${status}:\n${errors}")
endif()

if(MODE STREQUAL "regen")
  if(EXPECTED MATCHES "\\.pins$")
    execute_process(COMMAND ${PINS_TOOL} write ${actual} ${EXPECTED} RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "cannot write ${EXPECTED}")
    endif()
  else()
    file(COPY_FILE ${actual} ${EXPECTED})
  endif()
  message(STATUS "wrote ${EXPECTED}")
elseif(EXPECTED MATCHES "\\.pins$")
  execute_process(COMMAND ${PINS_TOOL} check ${actual} ${EXPECTED} OUTPUT_VARIABLE where RESULT_VARIABLE differ)
  if(differ)
    message(FATAL_ERROR "the trace of ${DEMO} has changed: ${where}"
                        "New trace: ${actual}. If the change is intended: tools/regen-traces.sh ${demo_name}")
  endif()
else()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${EXPECTED} ${actual} RESULT_VARIABLE differ)
  if(differ)
    execute_process(COMMAND cmp ${EXPECTED} ${actual} OUTPUT_VARIABLE where ERROR_VARIABLE where)
    message(FATAL_ERROR "the trace of ${DEMO} differs from ${EXPECTED}: ${where}"
                        "New trace: ${actual}. If the change is intended: tools/regen-traces.sh ${demo_name}")
  endif()
endif()
