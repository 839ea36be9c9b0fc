#!/usr/bin/env bash
# Runs COMMAND... with wine-run.sh's programs in a prefix made afresh for it
# (its desktop keeps the display its first program had), and ends every
# wine process of that prefix afterwards.
# usage: fresh_prefix.sh WINE_RUN PREFIX COMMAND...
set -u
wine_run=$1 prefix=$2
shift 2
export VIRELO_WINEPREFIX=$prefix
trap '"$wine_run" --stop' EXIT
trap 'exit 1' INT TERM
"$wine_run" --fresh cmd.exe /c exit 0 || exit $?
"$@"
