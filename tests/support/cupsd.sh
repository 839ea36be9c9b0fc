# A throwaway cupsd for tests, on a unix socket in its own temporary directory.
# Source it from bash, then:
#   cupsd_usable || exit 77            # prints why not (needs root and cupsd)
#   trap cupsd_stop EXIT
#   cupsd_start
#   cupsd_add_printer NAME "Description with spaces"   # output in $CUPSD_DIR/out/NAME.out
#   cupsd_set_default NAME
# cupsd_start exports CUPS_SERVER (libcups and lp* honour it), CUPSD_DIR and
# CUPSD_PID; cupsd_stop kills it by PID and removes the directory.
# CUPSD_EXTRA_CONF, when set, holds more cupsd.conf lines (e.g. to keep
# every job's document in $CUPSD_DIR/spool).

CUPSD_SUPPORT_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$CUPSD_SUPPORT_DIR/processes.sh"

# Says on stdout why the server cannot run here; false then.
cupsd_usable() {
  if [ "$(id -u)" -ne 0 ]; then
    echo "needs root: cupsd runs its filters as user lp"
    return 1
  fi
  local tool
  for tool in cupsd lpadmin lpstat; do
    if ! command -v "$tool" >/dev/null 2>&1 && [ ! -x "/usr/sbin/$tool" ]; then
      echo "$tool is not installed (Debian packages cups, cups-client)"
      return 1
    fi
  done
  return 0
}

cupsd_start() {
  PATH=$PATH:/usr/sbin
  # /tmp and a short name: a unix socket path holds at most 107 bytes.
  CUPSD_DIR=$(mktemp -d /tmp/virelo-cupsd.XXXXXX) || return 1
  local b=$CUPSD_DIR
  chmod 755 "$b"  # filters run as lp and must reach the output files
  mkdir -p "$b/etc" "$b/run" "$b/spool/tmp" "$b/cache" "$b/log" "$b/out" "$b/home"
  chmod 755 "$b/out"
  cat >"$b/etc/cups-files.conf" <<EOF
ServerRoot $b/etc
StateDir $b/run
CacheDir $b/cache
RequestRoot $b/spool
TempDir $b/spool/tmp
AccessLog $b/log/access_log
ErrorLog $b/log/error_log
PageLog $b/log/page_log
Printcap $b/run/printcap
FileDevice Yes
SystemGroup root
User lp
Group lp
EOF
  cat >"$b/etc/cupsd.conf" <<EOF
LogLevel warn
Listen $b/run/cups.sock
Browsing No
BrowseLocalProtocols none
WebInterface No
${CUPSD_EXTRA_CONF:-}
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  JobPrivateAccess all
  JobPrivateValues none
  SubscriptionPrivateAccess all
  SubscriptionPrivateValues none
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
EOF
  if ! cupsd -t -c "$b/etc/cupsd.conf" -s "$b/etc/cups-files.conf" >"$b/log/cupsd-t.out" 2>&1; then
    cat "$b/log/cupsd-t.out" >&2
    return 1
  fi
  cupsd -f -c "$b/etc/cupsd.conf" -s "$b/etc/cups-files.conf" >"$b/log/cupsd.out" 2>&1 </dev/null &
  CUPSD_PID=$!
  # Should the test be killed without running its trap, take the server down
  # with it. Its own output goes nowhere, so it never holds the test's pipes.
  local owner=$$
  (while kill -0 "$owner" 2>/dev/null && kill -0 "$CUPSD_PID" 2>/dev/null; do sleep 1; done
   kill "$CUPSD_PID" 2>/dev/null) >/dev/null 2>&1 </dev/null &
  CUPSD_WATCHDOG_PID=$!
  export CUPS_SERVER="$b/run/cups.sock" CUPSD_DIR CUPSD_PID
  # The client side reads no lpoptions of the machine or of the user.
  export HOME="$b/home" CUPS_SERVERROOT="$b/etc"
  unset LPDEST PRINTER
  # `lpstat -r` exits 0 whether or not the server runs: look at its text.
  local i=0
  until lpstat -r 2>/dev/null | grep -q 'is running'; do
    if ! kill -0 "$CUPSD_PID" 2>/dev/null; then
      echo "cupsd died:" >&2
      cat "$b/log/cupsd.out" "$b/log/error_log" >&2 2>/dev/null
      return 1
    fi
    i=$((i + 1))
    if [ $i -gt 250 ]; then
      echo "cupsd did not answer within 5 s" >&2
      cat "$b/log/error_log" >&2 2>/dev/null
      return 1
    fi
    sleep 0.02
  done
}

# cupsd_add_printer NAME [DESCRIPTION [PPD]]: a queue that writes each job unchanged
# to $CUPSD_DIR/out/NAME.out, on A4 and Letter unless the PPD says otherwise
# (roll.ppd: an 80 mm roll; receipt.ppd: 80 and 58 mm rolls, a few lengths by
# name and the rest as custom sizes). Queue names cannot hold spaces; descriptions can.
cupsd_add_printer() {
  if ! lpadmin -p "$1" -D "${2:-$1}" -v "file://$CUPSD_DIR/out/$1.out" \
      -P "${3:-$CUPSD_SUPPORT_DIR/passthru.ppd}" -o printer-is-shared=false -E 2>"$CUPSD_DIR/log/lpadmin.err"; then
    cat "$CUPSD_DIR/log/lpadmin.err" >&2
    return 1
  fi
}

cupsd_set_default() {
  lpadmin -d "$1" >/dev/null 2>"$CUPSD_DIR/log/lpadmin.err" || { cat "$CUPSD_DIR/log/lpadmin.err" >&2; return 1; }
}

# The three printers the print tests expect, in the order the server lists
# them; the default is not the first one.
cupsd_add_test_printers() {
  cupsd_add_printer CAJA "Caja principal (tickets)" &&
    cupsd_add_printer OFICINA_HP "HP LaserJet de oficina" &&
    cupsd_add_printer Zebra_Etiquetas "Zebra de etiquetas" &&
    cupsd_set_default Zebra_Etiquetas
}

# The server stopped, its folders kept: cupsd_up starts it again on them,
# with the same socket and queues (the fault tests' server going away).
cupsd_down() {
  stop_pid "$CUPSD_PID"
  unset CUPSD_PID
}
cupsd_up() {
  cupsd -f -c "$CUPSD_DIR/etc/cupsd.conf" -s "$CUPSD_DIR/etc/cups-files.conf" \
    >>"$CUPSD_DIR/log/cupsd.out" 2>&1 </dev/null &
  CUPSD_PID=$!
  local i=0
  until lpstat -r 2>/dev/null | grep -q 'is running'; do
    i=$((i + 1))
    if [ $i -gt 250 ]; then
      echo "cupsd did not come back within 5 s" >&2
      return 1
    fi
    sleep 0.02
  done
  # Queues the old server had not yet written down are added again.
  lpstat -e 2>/dev/null | grep -qx CAJA || cupsd_add_test_printers
}

cupsd_stop() {
  if [ -n "${CUPSD_PID:-}" ]; then
    stop_pid "$CUPSD_PID"
    unset CUPSD_PID
  fi
  if [ -n "${CUPSD_WATCHDOG_PID:-}" ]; then
    kill "$CUPSD_WATCHDOG_PID" 2>/dev/null
    wait "$CUPSD_WATCHDOG_PID" 2>/dev/null
    unset CUPSD_WATCHDOG_PID
  fi
  if [ -n "${CUPSD_DIR:-}" ]; then
    rm -rf "$CUPSD_DIR"
    unset CUPSD_DIR
  fi
  return 0
}
