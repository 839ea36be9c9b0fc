#!/bin/bash
# The DLL under wine while the print server goes away or hangs. Wine's
# spooler reads the server's printers into the prefix when the first
# process of a wine session starts, and hands each job to the server
# inside EndDoc; the host is started with the server up, as a till is.
#   print.sh WINE_RUN PREFIX HOST.exe LISTADO.rep down   stopped at a print, then started again
#   print.sh WINE_RUN PREFIX HOST.exe LISTADO.rep hung   SIGSTOP'd at a print for 3 s, then resumed
set -u
wine_run=$1 prefix=$2 host=$3 listado=$4 scenario=$5
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../support/cupsd.sh"
if ! why=$(cupsd_usable); then
  echo "SKIP: $why"
  exit 77
fi
command -v ipptool >/dev/null || { echo "SKIP: ipptool is not installed"; exit 77; }

fail() { echo "FAIL [$scene]: $*" >&2; exit 1; }
resume() { [ -n "${CUPSD_PID:-}" ] && kill -CONT "$CUPSD_PID" 2>/dev/null; }
finish() {
  resume
  if [ -n "${HOST_PID:-}" ]; then
    kill "$HOST_PID" 2>/dev/null
    wait "$HOST_PID" 2>/dev/null
  fi
  "$wine_run" --prefix "$prefix" --stop
  cupsd_stop
}
trap finish EXIT
trap 'exit 1' INT TERM
# A wine session of this test's own, started once the server is up.
"$wine_run" --prefix "$prefix" --stop
cupsd_start || exit 1
cupsd_add_test_printers || exit 1
export LC_ALL=C.UTF-8

start_host() {
  coproc HOST { "$wine_run" --prefix "$prefix" "$host" "$listado"; }
  HOST_PID=$HOST_PID
  exec {to_host}>&"${HOST[1]}" {from_host}<&"${HOST[0]}"
}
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
  messages=${messages%$'\r'}
}
expect_job_on() {
  [ "$result" -gt 0 ] && [ "$printer" = "$1" ] || fail "job '$result' on '$printer', wanted a job on $1 ($messages)"
  [ -z "$messages" ] || fail "printing said '$messages'"
}

# The server's finished jobs, one state a line, oldest first.
socket_uri="ipp://${CUPS_SERVER//\//%2F}/"
jobs_test=$CUPSD_DIR/jobs.test
cat >"$jobs_test" <<'TEST'
{
  OPERATION Get-Jobs
  GROUP operation-attributes-tag
  ATTR charset attributes-charset utf-8
  ATTR naturalLanguage attributes-natural-language en
  ATTR uri printer-uri $uri
  ATTR keyword which-jobs all
  ATTR name requesting-user-name root
  ATTR keyword requested-attributes job-id,job-state
  STATUS successful-ok
}
TEST
jobs() { ipptool -tv "$socket_uri" "$jobs_test" 2>&1 | sed -n 's/^ *job-state (enum) = //p'; }
# Waits up to 10 s for every job to end, then lists them.
settled_jobs() {
  local i
  for i in $(seq 100); do
    jobs | grep -qv '^completed$\|^canceled$\|^aborted$' || break
    sleep 0.1
  done
  jobs | tr '\n' ' '
}

start_host
scene="server up: the list"
ask "find *"
[ "$result" = 0 ] || fail "find * gave $result"
case $scenario in
  down)
    cupsd_down
    scene="down at a print"
    ask print
    [ "$result" = -1 ] || fail "printed ($result) with no server"
    case $messages in
      "ERROR: No se pudo imprimir en Zebra_Etiquetas: el servidor de impresoras no acepta el trabajo ("?*")") ;;
      *) fail "message '$messages', wanted the job not taken" ;;
    esac
    cupsd_up || fail "cupsd did not come back with its queues"
    scene="up again, print"
    ask print
    expect_job_on Zebra_Etiquetas
    scene="up again, the server's jobs"
    [ "$(settled_jobs)" = "completed " ] || fail "jobs '$(jobs | tr '\n' ' ')', wanted one completed"
    ;;
  hung)
    # The spooler waits inside EndDoc for as long as the server is stopped;
    # the DLL does not give up on a job that the server prints when it wakes.
    scene="hung at a print"
    kill -STOP "$CUPSD_PID"
    (sleep 3; kill -CONT "$CUPSD_PID") &
    ask print
    wait $!
    expect_job_on Zebra_Etiquetas
    [ "$ms" -ge 1000 ] || fail "the print took $ms ms: the server was stopped for 3 s"
    scene="resumed, next print"
    ask print
    expect_job_on Zebra_Etiquetas
    scene="resumed, the server's jobs"
    [ "$(settled_jobs)" = "completed completed " ] || fail "jobs '$(jobs | tr '\n' ' ')', wanted two completed"
    ;;
  *) echo "unknown scenario $scenario" >&2; exit 2 ;;
esac
stop_host
echo "ok: $scenario"
