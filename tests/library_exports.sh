#!/usr/bin/env bash
# The ABI check: the names that libvelk.so exports, each with its kind and version, are
# exactly those of the committed list, and its soname is libvelk.so.N. A change of the list
# is a change of the interface, made on purpose in velk.h, the version script and the list
# at once. Usage: library_exports.sh LIBRARY EXPECTED SONAME [NM] [OBJDUMP]
set -euo pipefail
library=$1
expected=$2
soname=$3
nm=${4:-nm}
objdump=${5:-objdump}
for tool in "$nm" "$objdump"; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: $tool is not installed"
    exit 0
  fi
done
found=$("$objdump" -p "$library" | awk '$1 == "SONAME" { print $2 }')
if [ "$found" != "$soname" ]; then
  echo "the soname of $library is '$found', not $soname"
  exit 1
fi
# The version node itself, which LLVM's nm shows as VELK_1@@VELK_1 and GNU's as VELK_1.
exported=$("$nm" -D --defined-only "$library" | awk '{ print $2, $3 }' |
  sed -E 's/^A ([^@ ]+)@@\1$/A \1/' | LC_ALL=C sort)
if [ -z "$exported" ]; then
  echo "$library exports nothing"
  exit 1
fi
if ! diff <(grep -v '^#' "$expected" | LC_ALL=C sort) <(echo "$exported"); then
  echo "the names $library exports (>) differ from $expected (<):"
  echo "$exported" | while read -r kind name; do echo "$kind $name $(echo "${name%%@*}" | c++filt)"; done
  exit 1
fi
echo "$library ($soname) exports the $(echo "$exported" | wc -l) names of $expected"
