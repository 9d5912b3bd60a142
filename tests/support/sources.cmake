# The test support library's sources, relative to this folder.
set(VELK_TEST_SUPPORT_SOURCES
  fake_system.cpp
  plain_search.cpp
  plain_walk.cpp
  hard_inputs.cpp
  random_network.cpp
  plain_reader.cpp
  random_texts.cpp)
