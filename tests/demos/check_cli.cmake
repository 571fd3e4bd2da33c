# orbiline-replay's exit statuses and messages: 2 for bad demos and arguments (naming the
# file and line), 1 for a game that cannot start, 0 for a run that ended.
function(expect_run want_status want_stderr)
  execute_process(COMMAND ${REPLAY} ${ARGN} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
  if(NOT status EQUAL want_status)
    message(FATAL_ERROR "orbiline-replay ${ARGN}: exit ${status}, expected ${want_status}\n${err}")
  endif()
  if(NOT err MATCHES "${want_stderr}")
    message(FATAL_ERROR "orbiline-replay ${ARGN}: stderr does not match \"${want_stderr}\":\n${err}")
  endif()
  set(last_stdout "${out}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/folder ${WORK}/empty)
foreach(picture wind.gif title.gif title2.gif)
  file(COPY_FILE ${ASSETS}/${picture} ${WORK}/folder/${picture})
endforeach()

expect_run(2 "bad/decreasing\\.demo:3: frame 3 comes after frame 5" --folder ${WORK}/folder ${DEMOS}/bad/decreasing.demo)
expect_run(2 "nothere\\.demo: cannot open" --folder ${WORK}/folder ${DEMOS}/nothere.demo)
expect_run(2 "no demo file" --folder ${WORK}/folder)
expect_run(2 "unknown option" --frobnicate ${DEMOS}/no_start.demo)
expect_run(2 "--png-every takes" --png-every 0 ${DEMOS}/no_start.demo)
expect_run(2 "only one demo" ${DEMOS}/no_start.demo ${DEMOS}/no_start.demo)
expect_run(2 "--check writes no pictures" --check --png ${WORK}/png ${DEMOS}/no_start.demo)

# Laid out as installed: the program in games/, its pictures in share/games/orbiline. A replay
# takes those pictures and writes the recording's high scores only where it is told: into
# --folder (which needs no pictures of its own), else into a scratch folder that goes.
file(MAKE_DIRECTORY ${WORK}/inst/games ${WORK}/inst/share/games/orbiline ${WORK}/lonely ${WORK}/tmp ${WORK}/fresh)
file(COPY ${REPLAY} DESTINATION ${WORK}/inst/games)
file(COPY ${REPLAY} DESTINATION ${WORK}/lonely)
foreach(picture wind.gif title.gif title2.gif)
  file(COPY_FILE ${ASSETS}/${picture} ${WORK}/inst/share/games/orbiline/${picture})
endforeach()
file(READ ${DEMOS}/endings_gameover.demo gameover)
file(WRITE ${WORK}/scored.demo "scores 1000 540 100\n${gameover}")
set(INSTALLED ${WORK}/inst/games/orbiline-replay)
function(expect_installed want_status want_stdout)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env TMPDIR=${WORK}/tmp ${INSTALLED} ${ARGN}
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
  if(NOT status EQUAL want_status OR NOT out MATCHES "${want_stdout}")
    message(FATAL_ERROR "installed orbiline-replay ${ARGN}: exit ${status}\nstdout: ${out}\nstderr: ${err}")
  endif()
  file(GLOB_RECURSE written LIST_DIRECTORIES false ${WORK}/inst/*Dat*)
  file(GLOB left_in_tmp LIST_DIRECTORIES true ${WORK}/tmp/*)
  list(APPEND written ${left_in_tmp})
  if(written)
    message(FATAL_ERROR "installed orbiline-replay ${ARGN} left ${written}")
  endif()
endfunction()
expect_installed(0 "^{\"t\":\"start\"" ${WORK}/scored.demo)
expect_installed(0 "^[^\n]*scored\\.demo: [0-9]+ frames, game over, score [0-9]+, 0 of 0 checks passed\n$"
                 --check ${WORK}/scored.demo)
file(COPY_FILE ${DEMOS}/recorded_gameover.Dat.dat ${WORK}/fresh/Dat.dat)
expect_installed(0 "recorded_gameover\\.demo: 669 frames, game over, score 90, 12 of 12 checks passed\n$"
                 --check --folder ${WORK}/fresh ${DEMOS}/recorded_gameover.demo)
file(READ ${WORK}/fresh/Dat.dat fresh HEX)
if(NOT fresh STREQUAL "39302c35302c32300d0a")  # 90,50,20 CR LF
  message(FATAL_ERROR "--folder without pictures: Dat.dat holds \"${fresh}\"")
endif()
expect_installed(0 ": 4 frames, window closed, score 0, 0 of 0 checks passed\n$" --check ${DEMOS}/close_play.demo)
# No pictures anywhere: the start-up names the missing one, and no trace is written.
execute_process(COMMAND ${WORK}/lonely/orbiline-replay --folder ${WORK}/empty ${DEMOS}/no_start.demo
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
if(NOT status EQUAL 1 OR NOT err MATCHES "start-up failed.*wind\\.gif" OR NOT out STREQUAL "")
  message(FATAL_ERROR "no pictures: exit ${status}\nstdout: ${out}\nstderr: ${err}")
endif()
expect_run(0 "^$" --folder ${WORK}/folder ${DEMOS}/no_start.demo)
if(NOT last_stdout MATCHES "^{\"t\":\"start\",[^\n]*\n{\"t\":\"end\",\"n\":0,\"why\":\"frames\",[^\n]*\n$")
  message(FATAL_ERROR "no_start.demo: expected a start and an end record, got:\n${last_stdout}")
endif()

# Not a demo: a folder.
expect_run(2 "demos: is a directory" --folder ${WORK}/folder ${DEMOS})

# A picture that cannot be written whole is an error naming it (a file size limit stands in
# for a full disk; the limit's signal is ignored so that the write itself fails).
execute_process(COMMAND sh -c "trap '' XFSZ; ulimit -f 1; exec \"$0\" \"$@\"" ${REPLAY} --folder ${WORK}/folder
                        --png ${WORK}/png ${DEMOS}/close_play.demo
                OUTPUT_QUIET ERROR_VARIABLE err RESULT_VARIABLE status)
if(NOT status EQUAL 1 OR NOT err MATCHES "cannot write the picture [^\n]*png/000000\\.png: File too large")
  message(FATAL_ERROR "a PNG cut short: exit ${status}\n${err}")
endif()

# A player whose high-score file was left unreadable plays to the end: the table starts at
# zeros, the old file is kept beside the new one, nothing is lost.
file(MAKE_DIRECTORY ${WORK}/player)
foreach(picture wind.gif title.gif title2.gif)
  file(COPY_FILE ${ASSETS}/${picture} ${WORK}/player/${picture})
endforeach()
file(WRITE ${WORK}/player/Dat.dat "300,200,100\r\n")
execute_process(COMMAND chmod 000 ${WORK}/player/Dat.dat COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND chown 65534:65534 ${WORK}/player COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND setpriv --reuid=65534 --regid=65534 --clear-groups ${REPLAY} --folder ${WORK}/player
                        ${DEMOS}/endings_gameover.demo
                OUTPUT_QUIET ERROR_VARIABLE err RESULT_VARIABLE status)
file(READ ${WORK}/player/Dat.dat saved HEX)
file(READ ${WORK}/player/Dat.dat.bad kept HEX)
# saved: digits ",0,0" CR LF; kept: "300,200,100" CR LF.
if(NOT status EQUAL 0 OR NOT err MATCHES "Dat\\.dat\": Permission denied" OR NOT saved MATCHES "^(3[0-9])+2c302c300d0a$"
   OR NOT kept STREQUAL "3330302c3230302c3130300d0a")
  message(FATAL_ERROR "unreadable Dat.dat as a player: exit ${status}, saved ${saved}, kept ${kept}\n${err}")
endif()
