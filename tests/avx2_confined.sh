#!/usr/bin/env bash
# Fails where a function of velk's own code in a built program holds an instruction of AVX2
# or of the bit instructions built with it (a ymm register, an instruction of the VEX
# encoding, BMI1 or BMI2) outside the AVX2 kernel's functions, which alone are built for
# them: every other function must run on any x86-64.
# Usage: avx2_confined.sh OBJDUMP PROGRAM...
set -euo pipefail
objdump=$1
shift
kernel='^velk::reading::(avx2|Avx2Kernel)::'
found=0
for program in "$@"; do
  # Each function's name as far as its template arguments or its parameters, without the
  # type it returns; each function listed once, with its first such instruction.
  bad=$("$objdump" -d --no-show-raw-insn -C "$program" | awk -v kernel="$kernel" '
    /^[0-9a-f]+ <.*>:$/ {
      name = $0
      sub(/^[0-9a-f]+ </, "", name)
      sub(/>:$/, "", name)
      own = name
      sub(/[(<].*$/, "", own)
      n = split(own, words, " ")
      own = words[n]
      held = own ~ /^velk::/ && own !~ kernel
      shown = 0
      next
    }
    held && !shown && /^ +[0-9a-f]+:\t/ {
      split($0, field, "\t")
      op = field[2]
      sub(/ .*$/, "", op)
      if ($0 ~ /%ymm/ || op ~ /^v/ || op ~ /^(andn|bextr|blsi|blsmsk|blsr|bzhi|mulx|pdep|pext|rorx|sarx|shlx|shrx)$/) {
        print name ": " field[2]
        shown = 1
      }
    }')
  if [ -n "$bad" ]; then
    echo "$program: code outside the AVX2 kernel built for AVX2:"
    echo "$bad" | cut -c1-300
    found=1
  fi
done
if [ "$found" = 0 ]; then
  echo "no function outside the AVX2 kernel holds an instruction of AVX2"
fi
exit $found
