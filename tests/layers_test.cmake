# The layers as the code includes them: the solver uses the number reader and the text files,
# not the platform, except in velk's main (solver/main.cpp); the reader reads the text files'
# blocks and never includes the solver; the text files include of the reader only its block's
# layout (reader/block.h), never the solver; and the platform includes none of those above it. Fails, naming each file and the header, on any
# include across a layer; fails as well where a layer holds no file, so that a moved folder
# does not make the check pass on nothing.
# Usage: cmake -DSOURCE_DIR=... -P layers_test.cmake
cmake_minimum_required(VERSION 3.25)

# Each rule: a folder, the one file of it that is exempt (none where empty), the folders its
# other files may not include, and the one header of those that they may (none where empty).
set(rules
  "solver|main.cpp|platform|"
  "reader||solver explain batch|"
  "textio||reader solver explain batch|reader/block.h"
  "platform||reader textio solver explain batch|")

set(broken "")
foreach(rule IN LISTS rules)
  string(REPLACE "|" ";" rule "${rule}")
  list(GET rule 0 folder)
  list(GET rule 1 allowed)
  list(GET rule 2 forbidden)
  list(GET rule 3 allowedHeader)
  string(REPLACE " " ";" forbidden "${forbidden}")
  file(GLOB files RELATIVE ${SOURCE_DIR}/${folder} ${SOURCE_DIR}/${folder}/*.h
       ${SOURCE_DIR}/${folder}/*.cpp)
  if(NOT files)
    message(FATAL_ERROR "${folder}/ holds no .h or .cpp file under ${SOURCE_DIR}")
  endif()
  foreach(name IN LISTS files)
    if(name STREQUAL allowed)
      continue()
    endif()
    file(STRINGS ${SOURCE_DIR}/${folder}/${name} includes REGEX "^[ \t]*#[ \t]*include")
    foreach(line IN LISTS includes)
      foreach(below IN LISTS forbidden)
        if(line MATCHES "[\"<]${below}/" AND
           NOT (allowedHeader AND line MATCHES "[\"<]${allowedHeader}[\">]"))
          string(APPEND broken "  ${folder}/${name}: ${line}\n")
        endif()
      endforeach()
    endforeach()
  endforeach()
endforeach()
if(broken)
  message(FATAL_ERROR "includes across the layers (solver, then reader, then textio, then platform):\n"
    "${broken}")
endif()
