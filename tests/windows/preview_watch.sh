#!/usr/bin/env bash
# virelo.exe preview --watch under wine, driven by the Linux driver: the
# window (on Win32) and the files' polling of the Windows build.
# Runs under tests/print/with_servers.sh --x11 --wm.
# usage: preview_watch.sh WINE_RUN PREFIX VIRELO.exe DRIVER.sh
set -u
wine_run=$1 prefix=$2 exe=$3 driver=$4
trap '"$wine_run" --prefix "$prefix" --stop' EXIT
trap 'exit 1' INT TERM
# A prefix of this run's own: its desktop keeps the display its first program had.
"$wine_run" --prefix "$prefix" --fresh cmd.exe /c exit 0 || exit $?
bash "$driver" "$wine_run" --prefix "$prefix" "$exe"
