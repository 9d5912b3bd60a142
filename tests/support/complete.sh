#!/bin/bash
# complete.sh SCRIPT PROGRAM WORD...: sources the bash completion SCRIPT and prints, one a
# line, what the function that it registers for PROGRAM offers for the command line
# PROGRAM WORD..., the last word being the one completed (as bash splits a line: --jsonl=out
# is the three words --jsonl, = and out). 2 where SCRIPT cannot be sourced, 3 where it
# registers no function for PROGRAM.
# The script under test is named by the caller:
# shellcheck source=/dev/null
source "$1" || exit 2
shift
registered=$(complete -p "$1" 2>/dev/null) || exit 3
[[ $registered == *" -F "* ]] || exit 3
function=${registered#* -F }
function=${function%% *}
COMP_WORDS=("$@")
COMP_CWORD=$(($# - 1))
COMP_LINE="$*"
COMP_POINT=${#COMP_LINE}
COMPREPLY=()
"$function" "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
if ((${#COMPREPLY[@]} > 0)); then
  printf '%s\n' "${COMPREPLY[@]}"
fi
