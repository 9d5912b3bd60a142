#!/usr/bin/env bash
# Builds the fuzz target with clang and runs it for a bounded time on the seeds and on what
# earlier runs found. Exit 77 (skipped) when clang or its fuzzer runtime is missing.
# Usage: run.sh SOURCE_DIR BUILD_DIR SECONDS
set -euo pipefail
source_dir=$1 build_dir=$2 seconds=$3
if ! command -v clang++ >/dev/null; then
  echo "clang++ is not installed: the fuzz run is skipped"
  exit 77
fi
if ! echo 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }' |
  clang++ -x c++ -fsanitize=fuzzer - -o /dev/null 2>/dev/null; then
  echo "clang's fuzzer runtime is not installed: the fuzz run is skipped"
  exit 77
fi
cmake -S "$source_dir/tests/fuzz" -B "$build_dir" -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
  -DVELK_SOURCE="$source_dir" >/dev/null
cmake --build "$build_dir"
mkdir -p "$build_dir/corpus"
"$build_dir/velk_fuzz" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
  -artifact_prefix="$build_dir/" "$build_dir/corpus" "$source_dir/tests/fuzz/seeds"
