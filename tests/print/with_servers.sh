#!/usr/bin/env bash
# Runs a test host against a throwaway cupsd with three file-backed
# printers, the default not the first by name, and with --x11 also against
# a throwaway X server, and with --wm also a window manager on it. Exit 77
# (skipped) where they cannot run.
# usage: with_servers.sh [--x11 [--wm]] COMMAND...
set -u
here=$(dirname "$0")
source "$here/../support/cupsd.sh"
source "$here/xvfb.sh"

x11=0 wm=0
if [ "${1:-}" = --x11 ]; then
  x11=1
  shift
  if [ "${1:-}" = --wm ]; then
    wm=1
    shift
  fi
fi
if ! why=$(cupsd_usable) || { [ $x11 = 1 ] && ! why=$(xvfb_usable); } || { [ $wm = 1 ] && ! why=$(wm_usable); }; then
  echo "SKIP: $why"
  exit 77
fi
trap 'wm_stop; xvfb_stop; cupsd_stop' EXIT
trap 'exit 1' INT TERM
cupsd_start || exit 1
cupsd_add_test_printers || exit 1
if [ $x11 = 1 ]; then
  xvfb_start || exit 1
  # No session bus, settings daemon or accessibility bus under test; none
  # gets started either.
  export GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 GDK_BACKEND=x11 \
         DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/virelo-test/bus
  if [ $wm = 1 ]; then
    wm_start || { echo "FAIL the window manager did not start"; exit 1; }
  fi
fi

"$@"
