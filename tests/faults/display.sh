#!/usr/bin/env bash
# Kills the X server under an open preview, by PID, and lets the host check
# that it lived on: with WINDOW_NAME, here once that window is on the
# screen; without, the host kills it itself (display_host.c says when).
# Run under with_servers.sh --x11 --wm, whose shell is this one's parent
# and the server's.
# usage: display.sh DISPLAY_HOST LISTADO.rep MODE [WINDOW_NAME]
set -u
host=$1 listado=$2 mode=$3 name=${4:-}
if [ -n "$name" ] && ! command -v xdotool >/dev/null 2>&1; then
  echo "SKIP: xdotool is not installed"
  exit 77
fi
source "$(dirname "$0")/../support/processes.sh"

xvfb=$(ps -o pid=,comm= --ppid "$PPID" | awk '$2 == "Xvfb" { print $1 }')
[ -n "$xvfb" ] || { echo "FAIL no X server started by the parent shell"; exit 1; }

work=$(mktemp -d /tmp/virelo-display.XXXXXX)
cleanup() {
  [ -n "${host_pid:-}" ] && stop_pid "$host_pid"
  rm -rf "$work"
}
trap cleanup EXIT

if [ -z "$name" ]; then
  "$host" "$listado" "$mode" "$work/out.pdf" "$xvfb" >"$work/out" 2>"$work/err" &
  host_pid=$!
else
  "$host" "$listado" "$mode" "$work/out.pdf" >"$work/out" 2>"$work/err" &
  host_pid=$!

  # Asked again and again: xdotool ends at once on an X error, which a window
  # going away during its search gives.
  win=
  for ((i = 0; i < 600; ++i)); do
    win=$(xdotool search --onlyvisible --name "^$name\$" 2>/dev/null | head -n 1)
    [ -n "$win" ] && break
    kill -0 "$host_pid" 2>/dev/null || break
    sleep 0.05
  done
  if [ -z "$win" ]; then
    echo "FAIL no window named '$name' on the screen"
    cat "$work/out" "$work/err"
    exit 1
  fi
  kill -9 "$xvfb"
fi

status=0
# Well within the host's own 60 s alarm.
for ((i = 0; i < 600; ++i)); do
  kill -0 "$host_pid" 2>/dev/null || break
  sleep 0.05
done
if kill -0 "$host_pid" 2>/dev/null; then
  echo "FAIL the host did not finish within 30 s"
  status=1
else
  wait "$host_pid"
  status=$?
  unset host_pid
  if [ $status -gt 128 ]; then
    echo "FAIL the host died of signal $((status - 128))"
  elif [ $status != 0 ]; then
    echo "FAIL the host: exit $status"
  fi
fi
# The message box that went with the display: its text is not lost.
if [ "$mode" = message ] && ! grep -q '^ERROR: No se puede escribir /nonexistent/' "$work/err"; then
  echo "FAIL the message box's text is not on standard error"
  status=1
fi
cat "$work/out"
[ -s "$work/err" ] && { echo "host's standard error:"; cat "$work/err"; }
exit $status
