# A throwaway X server for tests. Source it from bash, then:
#   xvfb_usable || exit 77      # prints why not
#   trap xvfb_stop EXIT
#   xvfb_start                  # exports DISPLAY
# The server picks a free display number itself (-displayfd), so tests that
# run at the same time never meet; xvfb_stop kills it by PID.

source "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/../support/processes.sh"

xvfb_usable() {
  local tool
  for tool in Xvfb xdpyinfo; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "$tool is not installed (Debian packages xvfb, x11-utils)"
      return 1
    fi
  done
  return 0
}

xvfb_start() {
  XVFB_DIR=$(mktemp -d /tmp/virelo-xvfb.XXXXXX) || return 1
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$XVFB_DIR/display" \
    >"$XVFB_DIR/log" 2>&1 </dev/null &
  XVFB_PID=$!
  # Should the test be killed without running its trap, the server goes too.
  local owner=$$
  (while kill -0 "$owner" 2>/dev/null && kill -0 "$XVFB_PID" 2>/dev/null; do sleep 1; done
   kill "$XVFB_PID" 2>/dev/null) >/dev/null 2>&1 </dev/null &
  XVFB_WATCHDOG_PID=$!
  # The number arrives once the server is ready; xdpyinfo proves it answers.
  local i=0 number=
  while :; do
    number=$(head -n 1 "$XVFB_DIR/display" 2>/dev/null)
    if [ -n "$number" ] && DISPLAY=":$number" xdpyinfo >/dev/null 2>&1; then
      break
    fi
    if ! kill -0 "$XVFB_PID" 2>/dev/null; then
      echo "Xvfb died:" >&2
      cat "$XVFB_DIR/log" >&2
      return 1
    fi
    i=$((i + 1))
    if [ $i -gt 250 ]; then
      echo "Xvfb did not answer within 5 s" >&2
      cat "$XVFB_DIR/log" >&2
      return 1
    fi
    sleep 0.02
  done
  export DISPLAY=":$number"
}

xvfb_stop() {
  if [ -n "${XVFB_PID:-}" ]; then
    stop_pid "$XVFB_PID"
    unset XVFB_PID
  fi
  if [ -n "${XVFB_WATCHDOG_PID:-}" ]; then
    kill "$XVFB_WATCHDOG_PID" 2>/dev/null
    wait "$XVFB_WATCHDOG_PID" 2>/dev/null
    unset XVFB_WATCHDOG_PID
  fi
  if [ -n "${XVFB_DIR:-}" ]; then
    rm -rf "$XVFB_DIR"
    unset XVFB_DIR
  fi
  return 0
}
