#!/usr/bin/env bash
# The README's command blocks that can run on this machine, each as a newcomer would type it,
# in a scratch folder that holds what they name: runs/a and runs/b (two examples), a velk.in,
# examples/ and build/ (this build), the programs on PATH and the Python module importable.
# The blocks that build, install, package, run on Windows or on other machines are left out,
# as are those that other tests run (the schedulers'). A block that fails fails the test.
# Usage: readme_test.sh README BUILD_DIR EXAMPLES_DIR PYTHON PYTHONPATH [PRELOAD], PRELOAD the
# libraries a sanitized module needs loaded first.
set -euo pipefail
readme=$1
build=$2
examples=$3
python=$4
python_path=$5
preload=${6:-}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/runs"
cp -r "$examples/dead-end" "$work/runs/a"
cp -r "$examples/chain" "$work/runs/b"
rm -f "$work"/runs/*/velk.out
cp "$examples/backward-step/velk.in" "$work/velk.in"
ln -s "$examples" "$work/examples"
ln -s "$build" "$work/build"
export PATH="$build:$PATH"
export PYTHONPATH="$python_path"

# Blocks of the kinds that cannot run here, or that other tests run.
left_out='cmake |apt-get|\.ci/run|/data|sbatch|pip install|python3 -m |pkg-config|app/build|\.exe'

ran=0
block=""
language=""
line_number=0
start=0
while IFS= read -r line; do
  line_number=$((line_number + 1))
  if [[ -z $language && $line =~ ^\`\`\`(sh|python)$ ]]; then
    language=${BASH_REMATCH[1]}
    block=""
    start=$line_number
    continue
  fi
  if [[ -n $language && $line == '```' ]]; then
    if ! grep -qE "$left_out" <<<"$block"; then
      if [[ $language == sh ]]; then
        command=(bash -euo pipefail -c "$block")
      else
        command=(env "LD_PRELOAD=$preload" ASAN_OPTIONS=detect_leaks=0 "$python" -c "$block")
      fi
      if ! output=$(cd "$work" && "${command[@]}" 2>&1); then
        echo "the README's block at line $start failed:"
        echo "$block"
        echo "--- it printed:"
        echo "$output"
        exit 1
      fi
      ran=$((ran + 1))
    fi
    language=""
    continue
  fi
  if [[ -n $language ]]; then
    block+="$line"$'\n'
  fi
done <"$readme"
if [ "$ran" -eq 0 ]; then
  echo "no block of the README ran"
  exit 1
fi
echo "$ran blocks of the README ran"
