#!/bin/bash
# A till's day: RECEIPTS receipts exported to PDF in one process, then JOBS
# receipts printed in another to a private cupsd whose queue writes to a file
# and keeps every job's document. Builds nothing.
#   soak.sh DRIVER [RECEIPTS [JOBS [EVERY]]]    defaults 50000 2000 1000; 0 skips a run
# DRIVER is the build's bench/virelo_soak. Exit status 1 when either run
# found a fault, 77 when the print run cannot have a cupsd here.
set -u
driver=$1 receipts=${2:-50000} jobs=${3:-2000} every=${4:-1000}
here=$(cd "$(dirname "$0")" && pwd)
definition=$here/recibo.rep
source "$here/../tests/support/cupsd.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/virelo-soak.XXXXXX") || exit 1
finish() {
  cupsd_stop
  rm -rf "$work"
}
trap finish EXIT

if [ "$jobs" -gt 0 ]; then
  cupsd_usable || exit 77
  # Every job stays listed and keeps its document, so each can be counted.
  CUPSD_EXTRA_CONF=$'MaxJobs 0\nPreserveJobHistory Yes\nPreserveJobFiles Yes'
  cupsd_start || exit 1
  cupsd_add_printer CAJA "Caja principal (tickets)" "$CUPSD_SUPPORT_DIR/roll.ppd" || exit 1
fi

status=0
if [ "$receipts" -gt 0 ]; then
  mkdir "$work/receipts"
  echo "== $receipts receipts exported to PDF, one process"
  "$driver" receipts "$definition" "$receipts" "$every" "$work/receipts" || status=1
fi
if [ "$jobs" -gt 0 ]; then
  echo "== $jobs receipts printed on CAJA, one process"
  "$driver" print "$definition" "$jobs" "$every" CAJA "$CUPSD_DIR/spool" || status=1
  # The queue writes each job over the last: its file holds the last receipt.
  last=$(printf 'Recibo %06d' "$jobs")
  if pdftotext "$CUPSD_DIR/out/CAJA.out" - 2>/dev/null | grep -q "$last"; then
    echo "the queue's file holds $last"
  else
    echo "the queue's file does not hold $last" >&2
    status=1
  fi
fi
exit $status
