# bash completion of velk-explain: its options, and the names of files and folders, each a
# velk.in or a folder that holds one. Installed as
# share/bash-completion/completions/velk-explain, which bash-completion loads the first time
# velk-explain is completed.

_velk_explain() {
  local word=${COMP_WORDS[COMP_CWORD]} previous=${COMP_WORDS[COMP_CWORD - 1]}
  local i ended=0
  COMPREPLY=()
  if [[ $previous == --pass ]]; then # a pass number
    return
  fi
  for ((i = 1; i < COMP_CWORD; i++)); do
    if [[ ${COMP_WORDS[i]} == -- ]]; then
      ended=1
      break
    fi
  done
  if [[ $ended -eq 0 && $word == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W '--full --json --dot --html --pass --summary -h --help
      --version --' -- "$word")
  else
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen -f -- "$word")
  fi
}

complete -F _velk_explain velk-explain
