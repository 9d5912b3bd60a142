#!/usr/bin/env bash
# The search's instructions beside the plain walk's for every benchmark input and for
# VELK_BENCH_RANDOM (100) seeded random networks of each random shape, in one callgrind run.
# Usage: search_cost.sh GENERATE SEARCH_COST [--check]
# --check: the status is 1 where an input misses its bound, and the runs end after 60 s at
# most (some 4 s here), so that a search that never ends fails the check with a message.
set -euo pipefail
generate=$1 search_cost=$2 check=${3:-}
limit=()
if [ -n "$check" ]; then
  limit=(timeout 60)
fi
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
status=0
"${limit[@]}" valgrind --tool=callgrind --callgrind-out-file="$work/dump" \
  --log-file="$work/valgrind.log" "$search_cost" $check "$work/dump" "${inputs[@]}" || status=$?
if [ "$status" -eq 124 ] && [ -n "$check" ]; then
  echo "search_cost.sh: the runs did not end within 60 s" >&2
fi
exit "$status"
