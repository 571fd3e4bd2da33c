# The game's command line against hostile files, before any window opens: --record
# refuses what is not a file of its own, and a huge Dat.dat does not stop --watch.
function(expect_game want_status want_stderr)
  execute_process(COMMAND env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER= ${GAME} ${ARGN}
                  OUTPUT_QUIET ERROR_VARIABLE err RESULT_VARIABLE status TIMEOUT 30)
  if(NOT status EQUAL want_status)
    message(FATAL_ERROR "orbiline ${ARGN}: exit ${status}, expected ${want_status}\n${err}")
  endif()
  if(NOT err MATCHES "${want_stderr}")
    message(FATAL_ERROR "orbiline ${ARGN}: stderr does not match \"${want_stderr}\":\n${err}")
  endif()
endfunction()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/save)
execute_process(COMMAND mkfifo ${WORK}/fifo COMMAND_ERROR_IS_FATAL ANY)
file(WRITE ${WORK}/save/last.demo "good last")

expect_game(2 "cannot record to \"/dev/null\": it is a device" --save-dir ${WORK}/save --record /dev/null)
expect_game(2 "cannot record to \"/dev/full\": it is a device" --save-dir ${WORK}/save --record /dev/full)
expect_game(2 "cannot record to \"${WORK}/fifo\": it is a FIFO" --save-dir ${WORK}/save --record ${WORK}/fifo)
file(READ ${WORK}/save/last.demo last)
if(NOT last STREQUAL "good last")
  message(FATAL_ERROR "a refused --record changed last.demo: ${last}")
endif()

# A 100 GB sparse Dat.dat: the watched game starts without the table, promptly; the watch
# then stops for want of a display.
file(WRITE ${WORK}/save/Dat.dat "1,2,3\r\n")
execute_process(COMMAND truncate -s 100G ${WORK}/save/Dat.dat COMMAND_ERROR_IS_FATAL ANY)
expect_game(1 "starts with no high scores: cannot read \"${WORK}/save/Dat.dat\": the file is too large.*no display"
            --save-dir ${WORK}/save --watch ${DEMOS}/close_play.demo)
file(REMOVE_RECURSE ${WORK})
