#!/usr/bin/env bash
# For each benchmark input: the instructions of a whole run of velk (callgrind) beside the
# floor, a static program that only reads velk.in in blocks of 64 KiB and writes velk.out;
# the instructions per number beyond the floor (for inputs of 1000 numbers or more, where
# the numbers outweigh the start); and the median wall times of velk and the
# floor over pairs of runs taken in turn, with the median of the pairs' ratios. Then the
# in-process time of the solve alone, where Google Benchmark is installed.
# Usage: run.sh VELK FLOOR READ_FLOOR GENERATE TIME_PAIRS [SOLVE_BENCH]
set -euo pipefail
velk=$1 floor=$2 read_floor=$3 generate=$4 time_pairs=$5 solve_bench=${6:-}
pairs=${VELK_BENCH_PAIRS:-31}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

instructions() { # the instructions callgrind counts for a whole run of $1
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$1" 2>&1 |
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}

echo "instructions of a whole run (callgrind), and the median wall time over $pairs pairs of runs"
echo "read floor: velk without its search; floor: only the reads of velk.in and the write of velk.out"
printf '%-20s %9s %6s %11s %11s %9s %7s %9s %9s %8s %6s\n' input numbers result velk \
  "read floor" floor ratio "per num" "velk µs" "floor µs" ratio
for name in $("$generate" | awk '{print $1}'); do
  "$generate" "$name" >velk.in
  "$velk"
  result=$(tr -d '\r\n' <velk.out)
  numbers=$(wc -w <velk.in)
  v=$(instructions "$velk")
  r=$(instructions "$read_floor")
  f=$(instructions "$floor")
  read -r tv tf tr < <("$time_pairs" "$pairs" "$velk" "$floor")
  printf '%-20s %9s %6s %11s %11s %9s %7s %9s %9s %8s %6s\n' "$name" "$numbers" "$result" "$v" "$r" \
    "$f" "$(awk -v a="$v" -v b="$f" 'BEGIN { printf "%.2f", a / b }')" \
    "$(awk -v a="$v" -v b="$f" -v n="$numbers" 'BEGIN { if (n < 1000) print "-"; else printf "%.1f", (a - b) / n }')" \
    "$tv" "$tf" "$tr"
done

if [ -n "$solve_bench" ]; then
  echo
  "$solve_bench"
fi
