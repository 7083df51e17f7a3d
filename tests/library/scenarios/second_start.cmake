# The program twice on one documents directory: the first start seeds and saves the library,
# the second reads it back and neither seeds nor saves.
file(REMOVE_RECURSE ${OUT_DIR})
file(MAKE_DIRECTORY ${OUT_DIR}/data)
foreach(run first second)
  execute_process(
    COMMAND ${LUMETTA} --headless --screen 1280x800 --data ${OUT_DIR}/data --server http://127.0.0.1:9
            --script ${SCRIPT}
    WORKING_DIRECTORY ${OUT_DIR}
    OUTPUT_VARIABLE out_${run}
    ERROR_VARIABLE err
    RESULT_VARIABLE rc
    TIMEOUT 120)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${run} run exited with ${rc}\n${err}")
  endif()
endforeach()
if(NOT out_first MATCHES "\\[Settings\\] инициализация" OR NOT out_first MATCHES "\\[Settings\\] сохранено")
  message(FATAL_ERROR "the first start did not seed and save\n${out_first}")
endif()
if(NOT out_second MATCHES "\\[Settings\\] загруженo")
  message(FATAL_ERROR "the second start did not read the library back\n${out_second}")
endif()
if(out_second MATCHES "\\[Settings\\] инициализация" OR out_second MATCHES "\\[Settings\\] сохранено")
  message(FATAL_ERROR "the second start seeded or saved again\n${out_second}")
endif()
if(NOT EXISTS ${OUT_DIR}/data/lumetta.settings)
  message(FATAL_ERROR "no library file in the documents directory")
endif()
