# The program must not load, before its first frame, the libraries that frame does not need:
# they are opened later (the HTTP client module, SDL_mixer, SDL_ttf, libmpv) or never (OpenGL on
# a machine without a GPU). Linking one of them again, directly or through another library,
# puts it back in front of the splash. (SDL itself brings its audio back-ends, as it does to
# any SDL program.)
#   cmake -DPROGRAM=build/src/lumetta -P late_libraries.cmake
execute_process(COMMAND ldd ${PROGRAM} OUTPUT_VARIABLE loaded RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "ldd ${PROGRAM} failed (${rc})")
endif()
foreach(late libcurl libssl libgssapi libldap libssh libSDL2_mixer libfluidsynth libmodplug libSDL2_ttf libfreetype libharfbuzz libmpv libGL)
  string(REGEX MATCH "[^\n]*${late}[^\n]*" line "${loaded}")
  if(line)
    message(FATAL_ERROR "the program loads ${late} at start: ${line}")
  endif()
endforeach()
string(REGEX MATCHALL "\n" lines "${loaded}")
list(LENGTH lines count)
message(STATUS "the program loads ${count} libraries at start")
