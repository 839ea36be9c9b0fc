#!/usr/bin/env bash
# virelo.exe under wine as a Linux command: absolute paths among the
# arguments become wine's Z: paths, and what it prints comes back with LF
# line ends and Linux paths, so the Linux build's fault scripts run it as
# they run the Linux command.
# usage: exports_cli.sh WINE_RUN PREFIX VIRELO.exe ARGS...
set -u
wine_run=$1 prefix=$2 exe=$3
shift 3
args=()
for a in "$@"; do
  if [ "${a#/}" != "$a" ]; then a="Z:${a//\//\\}"; fi
  args+=("$a")
done
out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
"$wine_run" --prefix "$prefix" "$exe" "${args[@]}" >"$out" 2>"$err"
status=$?
linux() { sed -e 's/\r$//' -e 's|Z:\\|/|g' -e ':a' -e 's|\(/[^ \\]*\)\\|\1/|' -e 'ta' "$1"; }
linux "$out"
linux "$err" >&2
exit $status
