#!/usr/bin/env bash
# virelo print onto CUPS's IPP Everywhere printer simulator through a
# throwaway cupsd. The simulator cancels a job in a paper it lacks: the
# command must replace the paper where the queue lists the printer's media
# (EVE), and say so when a queue that lists none (RAW) lets it be cancelled.
# usage: ippeveprinter.sh VIRELO LISTADO.rep
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/cupsd.sh"
source "$here/../support/ippeveprinter.sh"
virelo=$1
listado=$2
if ! why=$(cupsd_usable) || ! why=$(ippeve_usable); then
  echo "SKIP: $why"
  exit 77
fi
trap 'cupsd_stop; ippeve_stop' EXIT
trap 'exit 1' INT TERM
ippeve_start || exit 1
cupsd_start || exit 1
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

# EVE knows the printer's media; RAW passes jobs on as they come.
lpadmin -p EVE -v "$IPPEVE_URI" -m everywhere -o printer-error-policy=abort-job -E || exit 1
lpadmin -p RAW -v "$IPPEVE_URI" -m raw -o printer-error-policy=abort-job -E 2>/dev/null || exit 1
queue="ipp://${CUPS_SERVER//\//%2F}/printers/EVE"
for i in $(seq 1 100); do
  ipptool -q "$queue" "$here/queue_media.test" && break
  [ $i = 100 ] && { echo "EVE lists no media"; exit 1; }
  sleep 0.05
done

dir=$CUPSD_DIR
sed 's/^PAPEL A4$/PAPEL 80 160/' "$listado" >"$dir/ticket.rep"
sed 's/^PAPEL A4$/PAPEL A5/' "$listado" >"$dir/a5.rep"
grep -q '^PAPEL 80 160$' "$dir/ticket.rep" && grep -q '^PAPEL A5$' "$dir/a5.rep" || { echo "no PAPEL A4 in $listado"; exit 1; }

# definition | options | exit status | what it says, as an extended regular expression
cases=(
  "ticket.rep|--printer EVE --title 'Ticket 0042' --wait=30|0|virelo: AVISO: La impresora EVE no admite papel de 80 x 160 mm; se imprime en 110 x 220 mm \(iso_dl_110x220mm\), ajustado a la hoja\.
virelo: job [0-9]+ on EVE completed"
  "a5.rep|--printer EVE --title 'Informe A5' --wait=30|0|virelo: AVISO: La impresora EVE no admite papel de 148 x 210 mm; se imprime en 215\.9 x 279\.4 mm \(na_letter_8\.5x11in\), ajustado a la hoja\.
virelo: job [0-9]+ on EVE completed"
  "listado.rep|--printer EVE --wait=30|0|virelo: job [0-9]+ on EVE completed"
  "ticket.rep|--printer RAW --wait=30|3|virelo: job [0-9]+ on RAW was cancelled: .+"
  "ticket.rep|--printer RAW|0|virelo: job [0-9]+ handed to RAW"
)
cp "$listado" "$dir/listado.rep"
for row in "${cases[@]}"; do
  IFS='|' read -r definition options status says <<<"${row%%$'\n'*}"
  [ "$row" = "${row#*$'\n'}" ] || says="$says"$'\n'"${row#*$'\n'}"
  got=$(eval "\"$virelo\" print \"$dir/$definition\" $options" 2>&1)
  rc=$?
  [ "$rc" = "$status" ] || fail "$definition $options: exit $rc, expected $status ($got)"
  [[ $got =~ ^$says$ ]] || fail "$definition $options says: $got"
done

# The simulator took the replaced papers (hundredths of mm) and the name each job was given.
jobs=$(ipptool -tv "$IPPEVE_URI" "$here/ippeve_jobs.test" |
       awk '/job-name \(/ {sub(/.*= /, ""); name = $0}
            /media-col \(/ && match($0, /x-dimension=[0-9]+ y-dimension=[0-9]+/) {
              split(substr($0, RSTART, RLENGTH), d, /[= ]/); print name "|" d[2] "x" d[4] }')
for expected in "Ticket 0042|11000x22000" "Informe A5|21590x27940" "Listado de prueba|21000x29700"; do
  grep -qxF "$expected" <<<"$jobs" || fail "no finished job '$expected' on the simulator; it has: $(echo $jobs)"
done

[ $failures = 0 ] || exit 1
echo "ok"
