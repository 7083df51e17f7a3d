# The screenshot tour on one profile: pictures only of screens it reached (More games cannot
# be reached on the phones, so it has no picture there), its own lines worded as notes.
file(REMOVE_RECURSE ${OUT_DIR})
execute_process(
  COMMAND ${LUMETTA} --headless --screen ${SCREEN} --data ${OUT_DIR}/data --server http://127.0.0.1:9
          --tour ${OUT_DIR}/shots
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc TIMEOUT 120)
message("${out}${err}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the tour exited with ${rc}")
endif()
if(out MATCHES "@ error" OR out MATCHES "@ tour")
  message(FATAL_ERROR "the tour's own lines must be notes (\"@ note tour: ...\")")
endif()
foreach(shot 01-splash 02-home)
  if(NOT EXISTS ${OUT_DIR}/shots/${shot}.png)
    message(FATAL_ERROR "no ${shot}.png")
  endif()
endforeach()
file(GLOB moregames ${OUT_DIR}/shots/*moregames*.png)
if(REACHES_MOREGAMES AND NOT moregames)
  message(FATAL_ERROR "no More games picture on ${SCREEN}")
endif()
if(NOT REACHES_MOREGAMES AND moregames)
  message(FATAL_ERROR "a More games picture on ${SCREEN}, where the screen cannot be reached: ${moregames}")
endif()
