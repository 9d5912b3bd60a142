#!/usr/bin/env bash
# Installs the npm tarball into a scratch project, offline, as a user of the package would,
# then runs the test files there with Node's own test runner: they require the package by
# its name and run its command from node_modules/.bin.
# Usage: installed.sh TARBALL FILE... (the files ending in .test.js are the tests; the others
# are what they require)
set -euo pipefail
tarball=$(realpath "$1") # a relative name is a repository's to npm
shift
files=()
for file in "$@"; do
  files+=("$(realpath "$file")")
done
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
chmod 755 "$scratch" # the tests run programs as another user in folders below it
cd "$scratch"
printf '{"name": "scratch", "version": "0.0.0", "private": true}\n' >package.json
npm install --offline --no-audit --no-fund --loglevel=error "$tarball" >npm-install.log ||
  { cat npm-install.log >&2; exit 1; }
cp "${files[@]}" .
tests=()
for file in "${files[@]}"; do
  if [[ $file == *.test.js ]]; then
    tests+=("$(basename "$file")")
  fi
done
node --test "${tests[@]}"
