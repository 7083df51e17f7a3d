# The nine sounds of the app, synthesised from the sources beside this file and encoded into
# the resources directory:
#
#   include(${CMAKE_CURRENT_SOURCE_DIR}/sounds/sounds.cmake OPTIONAL)
#   cmake --build build --target sounds
#
# synth.py writes each sound as WAV (Python standard library only), lame encodes it as
# constant-bitrate MP3. lame records its encoder delay and padding in the LAME header, so a
# gapless decoder gives back exactly the samples that were synthesised: the music's loop is
# a whole number of bars that begins and ends at zero.
include_guard(GLOBAL)

if(NOT DEFINED LUMETTA_RESOURCES_DIR)
  set(LUMETTA_RESOURCES_DIR ${CMAKE_BINARY_DIR}/resources)
endif()

find_package(Python3 COMPONENTS Interpreter)
find_program(LUMETTA_LAME lame)
if(NOT Python3_Interpreter_FOUND OR NOT LUMETTA_LAME)
  message(WARNING "[Sounds] python3 and lame are needed to make the sounds; they are left out")
  return()
endif()

set(_lumetta_sounds_dir ${CMAKE_CURRENT_LIST_DIR})
set(_lumetta_sounds_work ${CMAKE_BINARY_DIR}/sounds-wav)
set(_lumetta_sounds_outputs)

foreach(_name screen update green fiolet yellow kettlebot streak click music)
  set(_wav ${_lumetta_sounds_work}/${_name}.wav)
  set(_mp3 ${LUMETTA_RESOURCES_DIR}/${_name}.mp3)
  set(_extra)
  set(_depends ${_lumetta_sounds_dir}/synth.py)
  if(_name STREQUAL "music")
    set(_extra --notes ${_lumetta_sounds_dir}/music.txt)
    list(APPEND _depends ${_lumetta_sounds_dir}/music.txt)
  endif()
  add_custom_command(
    OUTPUT ${_mp3}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_lumetta_sounds_work} ${LUMETTA_RESOURCES_DIR}
    COMMAND ${Python3_EXECUTABLE} ${_lumetta_sounds_dir}/synth.py ${_name} ${_wav} ${_extra}
    COMMAND ${LUMETTA_LAME} --quiet --cbr -b 128 -m m -q 2 ${_wav} ${_mp3}
    DEPENDS ${_depends}
    COMMENT "Synthesising ${_name}.mp3"
    VERBATIM)
  list(APPEND _lumetta_sounds_outputs ${_mp3})
endforeach()

add_custom_target(sounds ALL DEPENDS ${_lumetta_sounds_outputs})
# Whoever builds the resources gets the sounds with them.
if(TARGET resources)
  add_dependencies(resources sounds)
endif()

# Measures what was made: lengths, peaks, silent edges, distinct taps, the music's seam.
find_program(LUMETTA_FFMPEG ffmpeg)
if(LUMETTA_FFMPEG AND LUMETTA_BUILD_TESTS)
  add_test(NAME sounds_check
    COMMAND ${Python3_EXECUTABLE} ${_lumetta_sounds_dir}/check_sounds.py ${LUMETTA_RESOURCES_DIR})
endif()
