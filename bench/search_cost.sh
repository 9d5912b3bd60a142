#!/usr/bin/env bash
# The search's instructions beside the plain walk's for every benchmark input and for
# VELK_BENCH_RANDOM (100) seeded random networks of each random shape, in one callgrind run.
# Usage: search_cost.sh GENERATE SEARCH_COST [--check]
set -euo pipefail
generate=$1 search_cost=$2 check=${3:-}
random=${VELK_BENCH_RANDOM:-100}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
inputs=()
for name in $("$generate" | awk '{print $1}'); do
  "$generate" "$name" >"$work/$name.in"
  inputs+=("$name" "$work/$name.in")
done
for shape in $("$generate" --random); do
  for seed in $(seq 1 "$random"); do
    "$generate" "$shape" "$seed" >"$work/$shape-$seed.in"
    inputs+=("$shape/$seed" "$work/$shape-$seed.in")
  done
done
cd "$work"
valgrind --tool=callgrind --callgrind-out-file="$work/dump" --log-file="$work/valgrind.log" \
  "$search_cost" $check "$work/dump" "${inputs[@]}"
