#!/usr/bin/env bash
# Fails on any name that the library defines for other objects to link against and that is
# not velk's own: a C name velk_..., or a C++ name in namespace velk. A program that links
# libvelk.a may then define any other name itself (a RecordInterrupt, a namespace platform).
# The exceptions: an instance of a template of the standard library (std::), weak on ELF
# and a COMDAT on Windows (a program defines nothing in std::, and its own instance of the
# same template is the same code, either taken without a clash); and the compiler's weak
# reference to its C++ runtime's personality routine, the same in every object. A sanitized
# build's names of velk's own with AddressSanitizer's prefix (__odr_asan.) are velk's own.
# Usage: library_names.sh LIBRARY [NM]
set -euo pipefail
library=$1
nm=${2:-nm}
if ! command -v "$nm" >/dev/null; then
  echo "skipped: $nm is not installed"
  exit 0
fi
# Defined names that leave their object: every kind nm prints in capitals, and u (unique).
names=$("$nm" --defined-only "$library" | awk 'NF >= 3 && $2 ~ /^[A-Zu]$/ { print $2, $3 }' |
  sed 's/^\(.\) __odr_asan\./\1 /')
if [ -z "$names" ]; then
  echo "no defined name found in $library"
  exit 1
fi
# _Z, a special name's prefix (a guard, a vtable, a typeinfo and its name, a thread-local's
# wrapper), a local entity's Z, a nested name with its qualifiers, then velk's namespace.
own='^[A-Zu] (velk_|_Z(GV|T[VISHW])?Z?N[rVK]*4velk)'
standard='^[A-Zu] _ZN?[rVK]*St'
compiler='^[VW] DW\.ref\.__gxx_personality_v0$'
bad=$(echo "$names" | grep -vE "$own" | grep -vE "$standard" | grep -vE "$compiler" || true)
echo "$(echo "$names" | wc -l) names defined in $library"
if [ -n "$bad" ]; then
  echo "names that are not velk's own:"
  echo "$bad" | while read -r kind name; do
    echo "$kind $name $(echo "$name" | c++filt)"
  done
  exit 1
fi
