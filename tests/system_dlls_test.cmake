# Fails unless each Windows program imports no DLL beyond the system's own: a program linked
# statically needs none of the toolchain's (libstdc++-6.dll, libwinpthread-1.dll,
# libgcc_s_seh-1.dll), which a Windows machine does not have.
# Arguments: -DOBJDUMP= -DPROGRAMS= (the programs' paths, separated by |)
cmake_minimum_required(VERSION 3.25)
set(system_dlls kernel32.dll ntdll.dll msvcrt.dll shell32.dll)
string(REPLACE "|" ";" programs "${PROGRAMS}")
foreach(program IN LISTS programs)
  execute_process(COMMAND ${OBJDUMP} -p ${program} RESULT_VARIABLE failed OUTPUT_VARIABLE dump
                  ERROR_VARIABLE errors)
  string(REGEX MATCHALL "DLL Name: [^\r\n]+" imports "${dump}")
  if(failed OR NOT imports)
    message(FATAL_ERROR "no import table read from ${program}: ${errors}")
  endif()
  foreach(import IN LISTS imports)
    string(REPLACE "DLL Name: " "" dll "${import}")
    string(TOLOWER "${dll}" dll)
    if(NOT dll IN_LIST system_dlls)
      message(FATAL_ERROR "${program} needs ${dll}, which is not the system's")
    endif()
  endforeach()
endforeach()
