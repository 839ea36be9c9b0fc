# CUPS's IPP Everywhere printer simulator, for tests. Source it from bash, then:
#   ippeve_usable || exit 77          # prints why not
#   trap ippeve_stop EXIT
#   ippeve_start                      # exports IPPEVE_URI
# It runs on localhost (with -n 127.0.0.1 it finds no IPv6 listener) with a
# private D-Bus of its own and no DNS-SD announcement. Its jobs end as soon as
# /bin/true has read nothing of them (it would otherwise take seconds a
# page); both stop by PID.

source "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/processes.sh"

ippeve_usable() {
  local tool
  for tool in ippeveprinter ipptool dbus-daemon; do
    if ! command -v "$tool" >/dev/null 2>&1 && [ ! -x "/usr/sbin/$tool" ]; then
      echo "$tool is not installed (Debian packages cups-ipp-utils, dbus-daemon)"
      return 1
    fi
  done
  return 0
}

ippeve_start() {
  PATH=$PATH:/usr/sbin
  IPPEVE_DIR=$(mktemp -d /tmp/virelo-ippeve.XXXXXX) || return 1
  mkdir -p "$IPPEVE_DIR/spool"
  dbus-daemon --session --address="unix:path=$IPPEVE_DIR/bus" --nofork --nopidfile \
    >"$IPPEVE_DIR/dbus.log" 2>&1 </dev/null &
  IPPEVE_DBUS_PID=$!
  # A port another test holds makes it stop at once: try a few.
  local attempt port i
  for attempt in 1 2 3 4 5; do
    port=$((20000 + RANDOM % 20000))
    DBUS_SYSTEM_BUS_ADDRESS="unix:path=$IPPEVE_DIR/bus" DBUS_SESSION_BUS_ADDRESS="unix:path=$IPPEVE_DIR/bus" \
      ippeveprinter -n localhost -p "$port" -d "$IPPEVE_DIR/spool" -f application/pdf -k -r off -c /bin/true \
      "Virelo IPP Everywhere" >"$IPPEVE_DIR/log" 2>&1 </dev/null &
    IPPEVE_PID=$!
    IPPEVE_URI="ipp://localhost:$port/ipp/print"
    for i in $(seq 1 100); do
      kill -0 "$IPPEVE_PID" 2>/dev/null || break
      if ipptool -q "$IPPEVE_URI" get-printer-attributes.test >/dev/null 2>&1; then
        export IPPEVE_URI IPPEVE_DIR
        return 0
      fi
      sleep 0.05
    done
    stop_pid "$IPPEVE_PID"
  done
  echo "ippeveprinter did not start:" >&2
  cat "$IPPEVE_DIR/log" >&2
  return 1
}

ippeve_stop() {
  if [ -n "${IPPEVE_PID:-}" ]; then
    stop_pid "$IPPEVE_PID"
    unset IPPEVE_PID
  fi
  if [ -n "${IPPEVE_DBUS_PID:-}" ]; then
    stop_pid "$IPPEVE_DBUS_PID"
    unset IPPEVE_DBUS_PID
  fi
  if [ -n "${IPPEVE_DIR:-}" ]; then
    rm -rf "$IPPEVE_DIR"
    unset IPPEVE_DIR
  fi
  return 0
}
