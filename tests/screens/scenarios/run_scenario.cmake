# Runs one driver script on one profile and checks what a user would have seen: the program
# ends well, no driver command failed, each expected console line came, each screenshot exists.
#   -DLUMETTA=... -DSCRIPT=... -DSCREEN=WxH -DOUT_DIR=... -DEXPECT="line|line" -DSHOTS="a.png|b.png"
string(REPLACE "|" ";" EXPECT "${EXPECT}")
string(REPLACE "|" ";" SHOTS "${SHOTS}")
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
file(WRITE ${OUT_DIR}/output.txt "${out}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "exited with ${rc}\n${err}\n${out}")
endif()
if(out MATCHES "@ error")
  message(FATAL_ERROR "a driver command failed\n${out}")
endif()
foreach(line IN LISTS EXPECT)
  string(FIND "${out}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "no \"${line}\" in the output\n${out}")
  endif()
endforeach()
foreach(shot IN LISTS SHOTS)
  if(NOT EXISTS ${OUT_DIR}/${shot})
    message(FATAL_ERROR "no screenshot ${shot}")
  endif()
endforeach()
