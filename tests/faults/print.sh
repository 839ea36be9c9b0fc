#!/bin/bash
# The print server goes away or hangs under a running till, then comes back:
# the same process must print again, and say meanwhile what went wrong.
#   print.sh HOST LISTADO.rep down   cupsd stopped before the first print, then started again
#   print.sh HOST LISTADO.rep hung   cupsd SIGSTOP'd before the first print and between prints, then resumed
#   print.sh HOST LISTADO.rep midjob cupsd SIGSTOP'd while a job's document comes in, then resumed
set -u
host=$1 listado=$2 scenario=$3
source "$(dirname "$0")/../support/cupsd.sh"
cupsd_usable || exit 77

fail() { echo "FAIL [$scene]: $*" >&2; exit 1; }

resume() { [ -n "${CUPSD_PID:-}" ] && kill -CONT "$CUPSD_PID" 2>/dev/null; }
finish() {
  resume
  if [ -n "${HOST_PID:-}" ]; then
    kill "$HOST_PID" 2>/dev/null
    wait "$HOST_PID" 2>/dev/null
  fi
  cupsd_stop
}
trap finish EXIT

cupsd_start || exit 1
cupsd_add_test_printers || exit 1

# One host process for the whole scenario: the library keeps its state in it.
start_host() {
  coproc HOST { "$host" "$listado"; }
  HOST_PID=$HOST_PID
  exec {to_host}>&"${HOST[1]}" {from_host}<&"${HOST[0]}"
}

# Ends its input; the host must then leave by itself, with status 0.
stop_host() {
  local pid=$HOST_PID
  exec {to_host}>&- {from_host}<&-
  eval "exec ${HOST[1]}>&- ${HOST[0]}<&-"
  wait "$pid" || fail "the host left with status $?"
  unset HOST_PID
}

# ask COMMAND: sets result, printer, ms, messages.
ask() {
  echo "$1" >&"$to_host"
  IFS=$'\x1f' read -r result printer ms messages <&"$from_host" || fail "the host died at '$1'"
}

expect_message() {  # expect_message TEXT: exactly one message, this one
  [ "$messages" = "$1" ] || fail "message '$messages' (result $result, $ms ms), wanted '$1'"
}
expect_job_on() {  # expect_job_on PRINTER
  [ "$result" -gt 0 ] && [ "$printer" = "$1" ] || fail "job '$result' on '$printer', wanted a job on $1 ($messages)"
  [ -z "$messages" ] || fail "printing said '$messages'"
}
expect_within() {  # expect_within MIN_MS MAX_MS
  [ "$ms" -ge "$1" ] && [ "$ms" -le "$2" ] || fail "took $ms ms, wanted $1..$2"
}

unreadable="ERROR: No se puede leer la lista de impresoras:"
# The deadline, then at most 2 s for a cancel. Without the deadline a call
# would wait for as long as the server is stopped, which is until the call
# returns: any end at all shows it. The upper bound only catches a deadline
# taken several times over, and leaves a loaded machine (a sanitizer build
# beside a full parallel suite) its slack.
deadline=3 low=2900 high=15000
timed_out="el servidor de impresoras no responde tras $deadline s"
case $scenario in
  down)
    # Down before the first print: each way into the list says why, and comes back with the server.
    for way in find setprinter; do
      cupsd_down
      start_host
      scene="down, first print"
      ask print
      [ "$result" = -1 ] || fail "printed ($result) with no server"
      case $messages in
        "$unreadable no se puede conectar con el servidor de impresoras ("?*").") ;;
        *) fail "message '$messages', wanted the unreachable server with its reason" ;;
      esac
      down_message=$messages
      scene="down, PrintRep"
      ask printrep
      expect_message "$down_message"
      scene="down, VireloFindPrinter"
      ask "find *"
      [ "$result" = -1 ] && [ -z "$messages" ] || fail "find gave $result '$messages'"
      cupsd_up || fail "cupsd did not come back with its queues"
      if [ $way = find ]; then
        scene="up again, VireloFindPrinter reads the list"
        ask "find *"
        [ "$result" = 0 ] || fail "find * gave $result"
        scene="up again, print"
        ask print
        expect_job_on Zebra_Etiquetas
        ask printrep
        [ -z "$messages" ] || fail "PrintRep said '$messages'"
      else
        # Were the list read only by the print, it would go to the default printer.
        scene="up again, SetPrinter reads the list"
        ask "setprinter caja"
        ask print
        expect_job_on CAJA
      fi
      stop_host
    done
    # A server that answers with no printers keeps the library's own message.
    scene="no printers"
    for p in CAJA OFICINA_HP Zebra_Etiquetas; do lpadmin -x $p || fail "lpadmin -x $p"; done
    start_host
    ask print
    expect_message "ERROR: No hay impresora definida."
    ;;
  hung)
    start_host
    ask "deadline $deadline"
    scene="hung before the first print"
    kill -STOP "$CUPSD_PID"
    ask print
    expect_message "$unreadable $timed_out."
    expect_within $low $high
    resume
    scene="resumed, first print"
    ask print
    expect_job_on Zebra_Etiquetas
    scene="hung between prints"
    kill -STOP "$CUPSD_PID"
    ask print
    expect_message "ERROR: No se pudo imprimir en Zebra_Etiquetas: $timed_out"
    expect_within $low $high
    resume
    scene="resumed, next print"
    ask print
    expect_job_on Zebra_Etiquetas
    ;;
  midjob)
    # Stopped while a long document streams in: the call ends after the
    # deadline and the cancel's 2 s. The cancel goes unanswered then; the job
    # must be cancelled once the server wakes, never printed.
    start_host
    ask "deadline $deadline"
    scene="hung mid-document"
    echo "print 400000" >&"$to_host"
    i=0
    until [ -n "$(find "$CUPSD_DIR/spool" -type f -size +1M 2>/dev/null)" ]; do
      i=$((i + 1))
      [ $i -gt 3000 ] && fail "no document came in within 30 s"
      sleep 0.01
    done
    # At once: under load, asking the server anything first lets the rest of the document in.
    stopped=$(date +%s%3N)
    kill -STOP "$CUPSD_PID"
    IFS=$'\x1f' read -r result printer ms messages <&"$from_host" || fail "the host died"
    expect_message "ERROR: No se pudo imprimir en Zebra_Etiquetas: $timed_out"
    # Timed from the stop, not from the call. The write that blocks is the
    # one that finds the socket's buffer full, and it expires a deadline
    # after it began; then the cancel's 2 s. Filling the buffer takes as long
    # as laying out its pages, which is the build's and the machine's speed:
    # about 0.3 s here, up to 10 s in a sanitizer build under load. Without
    # the deadline the call would wait for as long as the server is stopped,
    # which is until the call returns.
    ms=$(($(date +%s%3N) - stopped))
    echo "the call ended $ms ms after the stop"
    expect_within 2500 40000
    resume
    job=$(lpstat -W all -o Zebra_Etiquetas | sed -n 's/^Zebra_Etiquetas-\([0-9]*\) .*/\1/p')
    [ "$(echo $job | wc -w)" = 1 ] || fail "jobs '$job', wanted the one cut off"
    scene="resumed after the cut job"
    ask print
    expect_job_on Zebra_Etiquetas
    state=$(ipptool -tv "ipp://${CUPS_SERVER//\//%2F}/jobs/$job" get-job-attributes.test |
            sed -n 's/^ *job-state (enum) = //p')
    [ "$state" = canceled ] || fail "the cut job $job is '$state', wanted canceled"
    ;;
  *) echo "unknown scenario $scenario" >&2; exit 2 ;;
esac
echo "ok: $scenario"
