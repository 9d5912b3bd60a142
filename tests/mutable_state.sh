#!/usr/bin/env bash
# Lists the data of the core that a program holds at namespace scope and fails on any that
# is mutable and not one of the process's own: a run's state belongs to the run.
# Usage: mutable_state.sh PROGRAM
set -euo pipefail
# The process's: the interrupt flag and the handling it replaced, the termination signals'
# handling and their hold while a result file is empty; the reader's choice of processor
# build. The tables of system calls are constant (relocated, so nm shows them as
# data).
allowed='^(velk::reading::windowKind|velk::platform::\(anonymous namespace\)::(interruptFlag|previousInterrupt|interruptTakenOver|previousTermination|terminationTakenOver|holdTermination|heldUntilClosed)|velk::platform::(systemCalls|memoryCalls))$'
if ! command -v nm >/dev/null; then
  echo "skipped: nm is not installed"
  exit 0
fi
found=$(nm -C "$1" | awk '$2 ~ /^[bBdDsS]$/ { $1 = ""; $2 = ""; sub(/^  /, ""); print }' |
  grep -E '^(velk|platform|explain)::' | grep -vE '^(typeinfo|vtable)' || true)
echo "$found"
bad=$(echo "$found" | grep -vE "$allowed" | grep -v '^$' || true)
if [ -n "$bad" ]; then
  echo "mutable state at namespace scope:"
  echo "$bad"
  exit 1
fi
