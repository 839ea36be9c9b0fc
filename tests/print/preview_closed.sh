#!/usr/bin/env bash
# A closed preview is gone from the screen when PreviewRep returns, seen from
# outside the process: a window manager on the test's X server, real key
# presses, and xwininfo asked right after the host says PreviewRep returned
# (the host then waits without running the toolkit's loop).
# Run under with_servers.sh --x11 --wm.
# usage: preview_closed.sh PREVIEW_HOST LISTADO.rep
set -u
host=$1
listado=$2
for tool in xdotool xprop xwininfo; do
  command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool is not installed"; exit 77; }
done
source "$(dirname "$0")/../support/processes.sh"

work=$(mktemp -d /tmp/virelo-preview-closed.XXXXXX)
failures=0
fail() {
  echo "FAIL $*"
  failures=$((failures + 1))
}
cleanup() {
  [ -n "${host_pid:-}" ] && stop_pid "$host_pid"
  exec 7>&- 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# The host reads a line to go on; the pipe is held open here.
mkfifo "$work/in"
exec 7<>"$work/in"
"$host" "$listado" outside <"$work/in" >"$work/out" 2>"$work/err" &
host_pid=$!

taken=0
# Waits (at most $2 seconds) for the next "returned" from the host.
wait_returned() {
  local i n
  for ((i = 0; i < $1 * 100; ++i)); do
    n=$(grep -c -x returned "$work/out")
    if [ "$n" -gt "$taken" ]; then
      taken=$n
      return 0
    fi
    kill -0 "$host_pid" 2>/dev/null || break
    sleep 0.01
  done
  return 1
}

# Each way of closing: the key, then the window manager's close.
for how in Escape alt+F4; do
  # Asked again and again: xdotool ends at once on an X error, which a window
  # going away during its search gives.
  win=
  for ((i = 0; i < 800; ++i)); do
    win=$(xdotool search --onlyvisible --name '^Listado de prueba$' 2>/dev/null | head -n 1)
    [ -n "$win" ] && break
    sleep 0.05
  done
  if [ -z "$win" ]; then
    fail "$how: no preview window on the screen"
    for id in $(xdotool search --name '^Listado de prueba$' 2>/dev/null); do
      echo "window $id: $(xwininfo -id "$id" | grep 'Map State')"
      xprop -id "$id" WM_STATE _NET_WM_STATE 2>&1
    done
    cat "$work/out" "$work/err"
    break
  fi
  xdotool windowactivate --sync "$win" 2>/dev/null
  # The press closes the window; the release then goes to nothing.
  xdotool key --clearmodifiers "$how"
  if ! wait_returned 10; then
    fail "$how: PreviewRep did not return"
    break
  fi
  state=$(xwininfo -id "$win" 2>/dev/null | sed -n 's/^ *Map State: *//p')
  case "$state" in
    IsViewable) fail "$how: PreviewRep returned with its window still on the screen" ;;
    *) echo "ok $how: ${state:-window destroyed} when PreviewRep returned" ;;
  esac
  echo go >&7
done

if [ "$failures" = 0 ]; then
  if wait "$host_pid"; then :; else fail "the host: exit $?"; fi
  unset host_pid
fi
cat "$work/out" | grep -v -x returned
[ -s "$work/err" ] && { echo "host's standard error:"; cat "$work/err"; }
[ "$failures" = 0 ] || { echo "$failures check(s) failed"; exit 1; }
