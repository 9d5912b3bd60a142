#!/usr/bin/env bash
# Many folders: 20,000 of the examples and 20,000 of the hard inputs (all but many-numbers,
# 21 MB each), in a tmpfs where one is writable, else in FALLBACK_DIR; each set solved by
# velk-batch -j N, by the README's xargs -0 -P N recipe over velk, and by the floor, a
# program that only opens, reads, writes and closes the same files on N threads; N = 1 and
# N = the cores. Prints folders per second and the ratios.
# Usage: throughput.sh VELK VELK_BATCH FLOOR MAKE_FOLDERS GENERATE EXAMPLES_DIR FALLBACK_DIR
set -euo pipefail
velk=$1 batch=$2 floor=$3 make_folders=$4 generate=$5 examples=$6 fallback=$7
count=${VELK_THROUGHPUT_FOLDERS:-20000}
repeats=${VELK_THROUGHPUT_REPEATS:-5}
cores=$(nproc)

base=
for candidate in /dev/shm "${XDG_RUNTIME_DIR:-/nonexistent}"; do
  if [ "$(stat -f -c %T "$candidate" 2>/dev/null)" = tmpfs ] && [ -w "$candidate" ]; then
    base=$candidate
    break
  fi
done
where="tmpfs"
if [ -z "$base" ]; then
  base=$fallback
  where="the build tree: no tmpfs is writable"
  mkdir -p "$base"
fi
work=$(mktemp -d "$base/velk-throughput.XXXXXX")
trap 'rm -rf "$work"' EXIT

now() { echo "${EPOCHREALTIME/./}"; } # microseconds
# The median wall time in seconds of `repeats` runs of the command.
median_seconds() {
  local times=() start
  for ((i = 0; i < $1; ++i)); do
    start=$(now)
    "${@:2}" >/dev/null 2>&1 || true
    times+=($(($(now) - start)))
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{ t[NR] = $1 } END { printf "%.6f", t[int((NR + 1) / 2)] / 1e6 }'
}

solve_by_batch() { "$batch" -0 -j "$2" <"$1/list"; }
solve_by_xargs() { xargs -0 -P "$2" -I{} sh -c 'cd "$1" && exec "$0"' "$velk" {} <"$1/list"; }
solve_by_floor() { "$floor" "$2" "$1/list"; }

mkdir "$work/inputs"
hard=()
for name in $("$generate" | awk '$1 != "many-numbers" { print $1 }'); do
  "$generate" "$name" >"$work/inputs/$name"
  hard+=("$work/inputs/$name")
done
"$make_folders" "$work/examples" "$count" "$examples"/*/velk.in
"$make_folders" "$work/hard" "$count" "${hard[@]}"

# The results of velk-batch are velk's: checked on one folder of each input.
"$batch" -0 <"$work/examples/list" >/dev/null 2>&1
for folder in "$work/examples"/[0-8]; do
  expected=$(cd "$folder" && "$velk" && cat velk.out)
  [ "$(cat "$folder/velk.out")" = "$expected" ] || { echo "velk-batch and velk differ in $folder" >&2; exit 1; }
done

echo "throughput: $count folders a set in $where ($work), $cores cores; median of $repeats runs (xargs: 1 run)"
printf '%-9s %4s %12s %12s %12s %12s %11s %11s\n' set N "velk-batch/s" "xargs/s" "floor/s" \
  "batch÷xargs" "batch wall" "÷floor wall"
for set in examples hard; do
  for n in 1 "$cores"; do
    tb=$(median_seconds "$repeats" solve_by_batch "$work/$set" "$n")
    tx=$(median_seconds 1 solve_by_xargs "$work/$set" "$n")
    tf=$(median_seconds "$repeats" solve_by_floor "$work/$set" "$n")
    awk -v s="$set" -v n="$n" -v c="$count" -v b="$tb" -v x="$tx" -v f="$tf" 'BEGIN {
      printf "%-9s %4d %12.0f %12.0f %12.0f %12.1f %9.3f s %11.2f\n", s, n, c / b, c / x, c / f,
        x / b, b, b / f }'
  done
done
