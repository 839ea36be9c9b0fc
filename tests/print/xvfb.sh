# A throwaway X server for tests, and a window manager on it. Source it from
# bash, then:
#   xvfb_usable || exit 77      # prints why not
#   wm_usable || exit 77        # where a window manager is wanted
#   trap 'wm_stop; xvfb_stop' EXIT
#   xvfb_start                  # exports DISPLAY
#   wm_start                    # returns once the window manager manages the screen
# The server picks a free display number itself (-displayfd), so tests that
# run at the same time never meet; both are stopped by PID.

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
  # -noreset: by default the server resets when its last client leaves and
  # drops every connection it accepted meanwhile; under load the probe below
  # leaves late enough that a client started next (the window manager) was
  # dropped that way ("Failed to open the display").
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$XVFB_DIR/display" \
    >"$XVFB_DIR/log" 2>&1 </dev/null &
  XVFB_PID=$!
  # Should the test be killed without running its trap, the server goes too.
  local owner=$$
  (while kill -0 "$owner" 2>/dev/null && kill -0 "$XVFB_PID" 2>/dev/null; do sleep 1; done
   kill "$XVFB_PID" 2>/dev/null) >/dev/null 2>&1 </dev/null &
  XVFB_WATCHDOG_PID=$!
  # The number arrives once the server is ready; xdpyinfo proves it answers.
  # A loaded machine may take long over it: the limit is generous.
  local deadline=$((SECONDS + 30)) number=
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
    if [ $SECONDS -ge $deadline ]; then
      echo "Xvfb did not answer within 30 s" >&2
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

wm_usable() {
  local tool
  for tool in openbox xprop; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "$tool is not installed (Debian packages openbox, x11-utils)"
      return 1
    fi
  done
  return 0
}

# The window manager of the check window the root names, when that window
# names itself too (a window manager that died leaves the root's property).
wm_check_window() {
  local root own
  root=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | sed -n 's/.*window id # *\(0x[0-9a-f]*\).*/\1/p')
  [ -n "$root" ] || return 1
  own=$(xprop -id "$root" _NET_SUPPORTING_WM_CHECK 2>/dev/null | sed -n 's/.*window id # *\(0x[0-9a-f]*\).*/\1/p')
  [ "$own" = "$root" ]
}

# Starts openbox on $DISPLAY and waits, up to 60 s in all, until it has run
# its start-up command (done once it manages the screen) and the screen names
# it as its window manager. One that exits before then is started once more;
# what it said goes to standard error.
wm_start() {
  WM_DIR=$(mktemp -d /tmp/virelo-wm.XXXXXX) || return 1
  local attempt deadline=$((SECONDS + 60))
  for attempt in 1 2; do
    rm -f "$WM_DIR/ready"
    openbox --sm-disable --startup "touch $WM_DIR/ready" >"$WM_DIR/log.$attempt" 2>&1 </dev/null &
    WM_PID=$!
    while [ $SECONDS -lt $deadline ]; do
      if [ -e "$WM_DIR/ready" ] && wm_check_window; then
        return 0
      fi
      kill -0 "$WM_PID" 2>/dev/null || break
      sleep 0.05
    done
    if kill -0 "$WM_PID" 2>/dev/null; then
      echo "the window manager was not ready within 60 s:" >&2
      cat "$WM_DIR/log.$attempt" >&2
      return 1
    fi
    wait "$WM_PID"
    echo "the window manager exited ($?) before it was ready:" >&2
    cat "$WM_DIR/log.$attempt" >&2
    unset WM_PID
  done
  return 1
}

wm_stop() {
  if [ -n "${WM_PID:-}" ]; then
    stop_pid "$WM_PID"
    unset WM_PID
  fi
  if [ -n "${WM_DIR:-}" ]; then
    rm -rf "$WM_DIR"
    unset WM_DIR
  fi
  return 0
}
