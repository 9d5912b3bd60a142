# A cross build finds no Boost of its target; but velk-explain needs only Boost.Graph's
# headers, which are the same for every target. This machine's folder of them also holds
# its C library's headers, which must not come before the target's: a folder of the build
# tree holds just a link to Boost's. A toolchain that searches no folder of this machine by
# itself (emscripten's) is pointed at Debian's.
find_path(VELK_BOOST_INCLUDE boost/graph/push_relabel_max_flow.hpp PATHS /usr/include
          NO_CMAKE_FIND_ROOT_PATH)
if(VELK_BOOST_INCLUDE)
  set(Boost_INCLUDE_DIRS ${CMAKE_BINARY_DIR}/boost-headers)
  file(MAKE_DIRECTORY ${Boost_INCLUDE_DIRS})
  file(CREATE_LINK ${VELK_BOOST_INCLUDE}/boost ${Boost_INCLUDE_DIRS}/boost SYMBOLIC)
  add_library(Boost::headers INTERFACE IMPORTED)
  set_target_properties(Boost::headers PROPERTIES INTERFACE_INCLUDE_DIRECTORIES
                                                  ${Boost_INCLUDE_DIRS})
  set(Boost_FOUND ON)
endif()
