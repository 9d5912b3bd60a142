# The platform layer of the system the build is for: one file for each.
if(WIN32)
  set(velk_system_source platform/windows.cpp)
elseif(EMSCRIPTEN)
  set(velk_system_source platform/wasm.cpp)
else()
  set(velk_system_source platform/posix.cpp)
endif()
# The program's code but its main, relative to the source folder: the library that velk,
# its tests and the fuzz target are built from.
set(VELK_CORE_SOURCES
  platform/error_number.cpp
  ${velk_system_source}
  platform/services.cpp
  platform/memory.cpp
  textio/text_file.cpp
  textio/read_number.cpp
  textio/write_text.cpp
  textio/failure_stop.cpp
  solver/network.cpp
  solver/load_network.cpp
  solver/search.cpp
  solver/solve_and_report.cpp
  solver/run_program.cpp)
# The library's calls over the core, for programs other than velk.
set(VELK_LIBRARY_SOURCES solver/library.cpp)
