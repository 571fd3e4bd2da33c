# orbiline-replay --wav: the sound of stage_fire_move, rendered twice in fresh folders, gives the
# same bytes both times, and those bytes are the pinned ones (tools/gen_sounds.sh or a change to
# what sounds when moves the pin: render it, look at its spectrogram, then update SHA256 here).
foreach(var REPLAY DEMO ASSETS WORK SHA256)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "check_wav.cmake needs -D${var}=...")
  endif()
endforeach()

file(REMOVE_RECURSE ${WORK})
file(GLOB data ${ASSETS}/*.gif ${ASSETS}/*.wav)
foreach(run 1 2)
  file(MAKE_DIRECTORY ${WORK}/${run})
  file(COPY ${data} DESTINATION ${WORK}/${run})
  execute_process(COMMAND ${REPLAY} --folder ${WORK}/${run} --wav ${WORK}/${run}.wav ${DEMO}
                  OUTPUT_QUIET ERROR_VARIABLE errors RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "orbiline-replay --wav exited with ${status}:\n${errors}")
  endif()
  file(SHA256 ${WORK}/${run}.wav sum${run})
endforeach()
if(NOT sum1 STREQUAL sum2)
  message(FATAL_ERROR "two renderings of ${DEMO} differ: ${sum1} and ${sum2}")
endif()
if(NOT sum1 STREQUAL SHA256)
  message(FATAL_ERROR "the sound of ${DEMO} changed: ${sum1}, pinned ${SHA256} (${WORK}/1.wav)")
endif()
