#!/usr/bin/env bash
# Runs a Linux program and its Windows build (under wine, in the prefix
# given) with the same arguments, and fails, showing the difference, when
# their outputs differ. Exit 77 when the Linux program has not been built.
# usage: same_output.sh WINEPREFIX LINUX_PROGRAM WINDOWS_PROGRAM.exe [ARGS...]
set -uo pipefail
prefix=$1 linux=$2 windows=$3
shift 3
[ -x "$linux" ] || { echo "SKIP: no $linux (build the Linux tree first)"; exit 77; }
here=$(cd "$(dirname "$0")" && pwd)
expected=$("$linux" "$@") || { echo "FAIL: $linux exited with $?"; exit 1; }
# A Linux path reaches the Windows program as a path on the current drive,
# which under wine is Z:, the root of the Linux file system.
actual=$(bash "$here/../../scripts/wine-run.sh" --prefix "$prefix" "$windows" "$@" | tr -d '\r') ||
  { echo "FAIL: $windows exited with $?"; exit 1; }
if [ "$expected" != "$actual" ]; then
  diff <(echo "$expected") <(echo "$actual") | head -40
  echo "FAIL: the Windows build's output differs from the Linux build's (< Linux, > Windows)"
  exit 1
fi
echo "same output: $(echo "$expected" | wc -l) lines"
