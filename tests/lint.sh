#!/usr/bin/env bash
# The code's format (clang-format) and its lint (clang-tidy, on the program's own code).
# Exit 77 (skipped) when a tool is missing.
# Usage: lint.sh SOURCE_DIR BUILD_DIR format|tidy
set -euo pipefail
source_dir=$1 build_dir=$2 check=$3
cd "$source_dir"
mapfile -t sources < <(find platform textio solver bench explain batch python include tests wasm \( -name '*.cpp' -o -name '*.h' \) | sort)
case $check in
format)
  command -v clang-format >/dev/null || { echo "clang-format is not installed: skipped"; exit 77; }
  clang-format --dry-run --Werror "${sources[@]}"
  ;;
tidy)
  command -v clang-tidy >/dev/null || { echo "clang-tidy is not installed: skipped"; exit 77; }
  # Only what this build compiles: a file left out with its library has no compile command.
  compiled() { grep -q "\"file\": \"$source_dir/$1\"" "$build_dir/compile_commands.json"; }
  mapfile -t program < <(printf '%s\n' "${sources[@]}" | grep -E '^(platform|textio|solver|bench|explain|batch|python)/.*\.cpp$' |
    while read -r file; do if compiled "$file"; then echo "$file"; fi; done)
  if [ ${#program[@]} -eq 0 ]; then
    echo "no source of $source_dir has a compile command in $build_dir" >&2
    exit 1
  fi
  # The build's gcc-only flags mean nothing to clang.
  clang-tidy -p "$build_dir" --quiet --extra-arg=-Wno-ignored-optimization-argument \
    --extra-arg=-Wno-unknown-warning-option "${program[@]}"
  ;;
esac
