# Runs one driver scenario headless and checks its output: the resolution line, a screenshot
# after the splash, and no "@ error" line.
file(REMOVE_RECURSE ${OUT_DIR})
file(MAKE_DIRECTORY ${OUT_DIR}/data)
execute_process(
  COMMAND ${LUMETTA} --headless --screen ${SCREEN} --data ${OUT_DIR}/data --server http://127.0.0.1:9
          --script ${SCRIPT}
  WORKING_DIRECTORY ${OUT_DIR}
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err
  RESULT_VARIABLE rc
  TIMEOUT 120)
message("${out}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "lumetta exited with ${rc}\n${err}")
endif()
string(REPLACE "x" ";" sides ${SCREEN})
list(GET sides 0 long)
list(GET sides 1 short)
if(NOT out MATCHES "Device screen resolution: ${long}x${short} pixels")
  message(FATAL_ERROR "no resolution line for ${SCREEN}\n${err}")
endif()
if(NOT EXISTS ${OUT_DIR}/home.png)
  message(FATAL_ERROR "no screenshot after the splash\n${err}")
endif()
if(out MATCHES "@ error")
  message(FATAL_ERROR "the script reported an error\n${err}")
endif()
