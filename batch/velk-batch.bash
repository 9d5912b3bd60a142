# bash completion of velk-batch: its options, folders' names where it takes a folder, and
# files' names after --jsonl. Installed as share/bash-completion/completions/velk-batch, which
# bash-completion loads the first time velk-batch is completed.

# COMPREPLY: the names of the kind (-d folders, -f files) that start with the word.
_velk_batch_names() {
  compopt -o filenames 2>/dev/null
  mapfile -t COMPREPLY < <(compgen "$1" -- "$2")
}

_velk_batch() {
  local word=${COMP_WORDS[COMP_CWORD]} previous=${COMP_WORDS[COMP_CWORD - 1]}
  local i
  COMPREPLY=()
  # bash splits --jsonl=FILE at the =: the words are --jsonl, = and FILE.
  if [[ $word == = && $previous == --jsonl ]]; then
    word=
  elif [[ $previous == = && $COMP_CWORD -ge 2 && ${COMP_WORDS[COMP_CWORD - 2]} == --jsonl ]]; then
    previous=--jsonl
  fi
  for ((i = 1; i < COMP_CWORD; i++)); do
    if [[ ${COMP_WORDS[i]} == -- ]]; then
      _velk_batch_names -d "$word"
      return
    fi
  done
  case $previous in
  --jsonl)
    _velk_batch_names -f "$word"
    return
    ;;
  -j | --shard) # a number of threads, K/N
    return
    ;;
  esac
  if [[ $word == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W '-j --jsonl --shard -0 -- -h --help --version' -- "$word")
  else
    _velk_batch_names -d "$word"
  fi
}

complete -F _velk_batch velk-batch
