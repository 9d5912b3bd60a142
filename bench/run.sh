#!/usr/bin/env bash
# For each hardest input: the instructions (callgrind) and the mean time of a whole run of
# velk beside its two floors, then the in-process time of the solve alone.
#   read floor: velk without its search: it reads velk.in into the network and writes velk.out
#   I/O floor:  the same system calls (read velk.in in blocks, write velk.out) and nothing else
# Usage: run.sh VELK READ_FLOOR IO_FLOOR GENERATE [SOLVE_BENCH]
set -euo pipefail
velk=$1 read_floor=$2 io_floor=$3 generate=$4 solve_bench=${5:-}
runs=20
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

instructions() { # the instructions callgrind counts for a whole run of $1
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$1" 2>&1 |
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}

microseconds() { # the mean wall time of $runs runs of $1
  local start end
  start=$(date +%s%N)
  for ((run = 0; run < runs; ++run)); do "$1"; done
  end=$(date +%s%N)
  echo $(((end - start) / runs / 1000))
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }

echo "instructions of a whole run (callgrind), and the mean wall time of $runs runs"
printf '%-17s %6s %10s %10s %6s %10s %6s %8s %8s\n' input result velk "read floor" ratio \
  "I/O floor" ratio "velk µs" "floor µs"
for name in $("$generate" | awk '{print $1}'); do
  "$generate" "$name" >velk.in
  "$velk"
  result=$(tr -d '\r\n' <velk.out)
  v=$(instructions "$velk")
  r=$(instructions "$read_floor")
  f=$(instructions "$io_floor")
  printf '%-17s %6s %10s %10s %6s %10s %6s %8s %8s\n' "$name" "$result" "$v" "$r" "$(ratio "$v" "$r")" \
    "$f" "$(ratio "$v" "$f")" "$(microseconds "$velk")" "$(microseconds "$read_floor")"
done

if [ -n "$solve_bench" ]; then
  echo
  "$solve_bench"
fi
