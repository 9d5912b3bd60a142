#!/usr/bin/env bash
# Builds the fuzz target with clang and runs it in parallel workers (one per core, or
# VELK_FUZZ_JOBS) on the seeds and on what earlier runs found, until the workers have
# executed INPUTS inputs between them (VELK_FUZZ_INPUTS wins) or SECONDS have passed. Ends
# with the line "fuzz: N inputs, K crashes"; fails when a worker found something or the run
# fell short of its inputs.
# Usage: run.sh SOURCE_DIR BUILD_DIR CLANG INPUTS SECONDS
set -euo pipefail
source_dir=$1 build_dir=$2 clang=$3
inputs=${VELK_FUZZ_INPUTS:-$4} seconds=$5
workers=${VELK_FUZZ_JOBS:-$(nproc)}

if ! echo 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }' |
  "$clang" -x c++ -fsanitize=fuzzer - -o /dev/null 2>/dev/null; then
  echo "clang's fuzzer runtime is missing (libclang-rt-dev): no fuzz run" >&2
  exit 1
fi
cmake -S "$source_dir/tests/fuzz" -B "$build_dir" -G Ninja -DCMAKE_CXX_COMPILER="$clang" \
  -DVELK_SOURCE="$source_dir" >/dev/null
cmake --build "$build_dir"

# The corpus and the findings grow from run to run; the logs are this run's alone.
run_dir=$build_dir/run
rm -rf "$run_dir"
mkdir -p "$build_dir/corpus" "$build_dir/findings" "$run_dir"
per_worker=$(((inputs + workers - 1) / workers))
echo "fuzzing with $workers workers, $per_worker inputs each, for at most $seconds s"
(cd "$run_dir" && "$build_dir/velk_fuzz" -jobs="$workers" -workers="$workers" \
  -runs="$per_worker" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
  -artifact_prefix="$build_dir/findings/" "$build_dir/corpus" "$source_dir/tests/fuzz/seeds" \
  >"$run_dir/main.log" 2>&1) || true

total=0 crashes=0
for ((worker = 0; worker < workers; ++worker)); do
  log=$run_dir/fuzz-$worker.log
  executed=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" 2>/dev/null | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" 2>/dev/null | tail -1)
  # A worker that ran to its end says so; any other end is a finding.
  if grep -q '^Done [0-9]* runs in' "$log" 2>/dev/null; then
    outcome=clean
  else
    outcome="found something: $log"
    crashes=$((crashes + 1))
  fi
  echo "worker $worker: ${executed:-0} inputs, ${rate:-0} inputs/s, $outcome"
  total=$((total + ${executed:-0}))
done
sed -n 's/.*Test unit written to /kept: /p' "$run_dir"/fuzz-*.log
short=0
if [ "$crashes" -eq 0 ] && [ "$total" -lt "$inputs" ]; then
  echo "the run stopped at its limit of $seconds s, short of its $inputs inputs"
  short=1
fi
echo "fuzz: $total inputs, $crashes crashes"
[ "$crashes" -eq 0 ] && [ "$short" -eq 0 ]
