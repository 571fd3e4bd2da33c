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
expect_run(1 "start-up failed.*wind\\.gif" --folder ${WORK}/empty ${DEMOS}/no_start.demo)
if(NOT last_stdout STREQUAL "")
  message(FATAL_ERROR "a failed start-up wrote a trace:\n${last_stdout}")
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
