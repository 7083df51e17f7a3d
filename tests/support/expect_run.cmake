# Runs lumetta with ARGS (one string, split as a shell would) and checks its exit code, that its
# output matches a pattern and, with EXPECT_ABSENT, that the run left no such path behind.
separate_arguments(args UNIX_COMMAND "${ARGS}")
# FRESH_DIR: a documents folder emptied before the run, so no earlier run's starts count.
if(DEFINED FRESH_DIR)
  file(REMOVE_RECURSE ${FRESH_DIR})
endif()
if(DEFINED EXPECT_ABSENT)
  file(REMOVE_RECURSE ${EXPECT_ABSENT})
endif()
execute_process(COMMAND ${LUMETTA} ${args}
  WORKING_DIRECTORY ${WORK_DIR}
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc TIMEOUT 120)
message("${out}${err}")
if(NOT rc EQUAL ${EXPECT_RC})
  message(FATAL_ERROR "exit code ${rc}, expected ${EXPECT_RC}")
endif()
if(NOT "${out}${err}" MATCHES "${EXPECT_MATCH}")
  message(FATAL_ERROR "output does not match: ${EXPECT_MATCH}")
endif()
if(DEFINED EXPECT_ABSENT AND EXISTS ${EXPECT_ABSENT})
  message(FATAL_ERROR "the run wrote ${EXPECT_ABSENT}")
endif()
