# Warnings are errors in the project's own code: the one list of flags, for the main build
# and for the fuzz target's clang build alike.
set(VELK_WARNING_FLAGS -Wall -Wextra -Wpedantic -Wconversion -Wshadow -Werror)
