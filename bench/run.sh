#!/usr/bin/env bash
# For each benchmark input: the instructions of a whole run of velk (callgrind) beside the
# floors, static programs that only read velk.in in blocks of 64 KiB and write velk.out, one
# linked with musl (where musl-tools is installed) and one with glibc; the instructions per
# number and per byte beyond the floor (musl's where there is one), for inputs of 1000
# numbers or more, where the numbers outweigh the start; and the median wall times of velk
# and of each floor over rounds of runs taken in turn, with the median of the rounds' ratios.
# Then the in-process time of the solve alone, where Google Benchmark is installed.
# Usage: run.sh VELK FLOOR MUSL_FLOOR READ_FLOOR GENERATE TIME_PAIRS [SOLVE_BENCH]
# (MUSL_FLOOR is - where there is none.)
set -euo pipefail
velk=$1 floor=$2 musl_floor=$3 read_floor=$4 generate=$5 time_pairs=$6 solve_bench=${7:-}
pairs=${VELK_BENCH_PAIRS:-31}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

instructions() { # the instructions callgrind counts for a whole run of $1
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$1" 2>&1 |
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}
# The numbers velk reads: the texts between separators, a text of more than 32 bytes read
# as one number for each 32 bytes and its rest.
numbers() {
  LC_ALL=C tr -s '\000-\040' '\n' <velk.in |
    LC_ALL=C awk '{ n += int((length($0) + 31) / 32) } END { print n + 0 }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
beyond() { # instructions beyond the floor per unit, for inputs of 1000 numbers or more
  awk -v a="$1" -v b="$2" -v n="$3" -v u="$4" \
    'BEGIN { if (n < 1000) print "-"; else printf "%.1f", (a - b) / u }'
}

floors=("$floor")
yardstick=glibc
if [ "$musl_floor" != - ]; then
  floors=("$musl_floor" "$floor")
  yardstick=musl
fi
echo "instructions of a whole run (callgrind), and the median wall time over $pairs rounds of runs"
echo "read floor: velk without its search; floors: only the reads of velk.in and the write of"
echo "velk.out, static, with musl and with glibc; per number and per byte: beyond $yardstick's floor"
printf '%-20s %9s %6s %11s %11s %8s %8s %7s %7s %6s %8s %8s %6s %8s %6s\n' input numbers result \
  velk "read floor" musl glibc ratio "per num" "/byte" "velk µs" "musl µs" ratio "glibc µs" ratio
for name in $("$generate" | awk '{print $1}'); do
  "$generate" "$name" >velk.in
  "$velk"
  result=$(tr -d '\r\n' <velk.out)
  n=$(numbers)
  bytes=$(wc -c <velk.in)
  v=$(instructions "$velk")
  r=$(instructions "$read_floor")
  f=$(instructions "$floor")
  m=-
  base=$f
  if [ "$musl_floor" != - ]; then
    m=$(instructions "$musl_floor")
    base=$m
  fi
  read -r -a times < <("$time_pairs" "$pairs" "$velk" "${floors[@]}")
  if [ "$musl_floor" = - ]; then
    times=("${times[0]}" - - "${times[@]:1}")
  fi
  printf '%-20s %9s %6s %11s %11s %8s %8s %7s %7s %6s %8s %8s %6s %8s %6s\n' "$name" "$n" \
    "$result" "$v" "$r" "$m" "$f" "$(ratio "$v" "$base")" "$(beyond "$v" "$base" "$n" "$n")" \
    "$(beyond "$v" "$base" "$n" "$bytes")" "${times[@]}"
done

if [ -n "$solve_bench" ]; then
  echo
  "$solve_bench"
fi
