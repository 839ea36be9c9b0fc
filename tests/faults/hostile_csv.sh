#!/bin/bash
# Hostile CSV for the command line: lines ended by a lone CR are rows; a row
# of more values than a row may hold is refused with its line; data that
# exhausts the memory at hand (ulimit -v) is a message and exit 2, never an
# abort.
# Usage: hostile_csv.sh VIRELO WORKDIR
set -u
virelo=$1 work=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
rm -rf "$work" && mkdir -p "$work" || exit 1
cat > "$work/r.rep" <<'REP'
TITULO 'csv'
MEDIDA MILIMETROS
PAPEL 80 40
FUENTE ARIAL 12
BANDA D DETALLE
  ALTO 10
  CAMPO A MARGEN 0 0 ANCHO 30 ALTO 8
  CAMPO B MARGEN 35 0 ANCHO 30 ALTO 8
REP

# Expects exit code $1 and, when given, standard error holding $2.
render() {
  local want=$1 message=$2 data=$3 limit=$4 rc
  (ulimit -v "$limit" && exec "$virelo" render "$work/r.rep" --data "$data" --band D -o "$work/out.pdf") \
    > /dev/null 2> "$work/stderr"
  rc=$?
  [ $rc -eq "$want" ] || { head -c 2000 "$work/stderr" >&2; fail "$(basename "$data"): exit $rc, expected $want"; }
  [ -z "$message" ] || grep -q -- "$message" "$work/stderr" ||
    { head -c 2000 "$work/stderr" >&2; fail "$(basename "$data"): no '$message' on standard error"; }
}

printf 'A,B\r1,uno\r2,dos\r\r3,"tres\rlíneas"\r' > "$work/cr.csv"
render 0 "" "$work/cr.csv" unlimited
text=$(pdftotext "$work/out.pdf" - | tr -s '\n\f' '  ')
for want in 1 uno 2 dos 3 tres líneas; do
  [[ " $text " == *" $want "* ]] || fail "cr.csv: '$want' not in the PDF's text: $text"
done

# Tens of MB keep it fast; under ASan the address space cannot be limited.
if ldd "$virelo" | grep -q libasan; then
  echo "skipped the memory-limit cases: ASan reserves more address space than any limit"
  exit 0
fi
limit=800000  # KB
python3 -c "
import sys
open(sys.argv[1], 'w').write(','.join(['A'] * 15000000) + '\n1\n')
open(sys.argv[2], 'w').write((','.join(['A'] * 1000) + '\n') * 15000)
" "$work/wide.csv" "$work/deep.csv" || fail "cannot write the CSV files"
rm -f "$work/out.pdf"
render 2 "line 1: more than 16384 values in one row" "$work/wide.csv" $limit
render 2 "out of memory" "$work/deep.csv" $limit
[ ! -e "$work/out.pdf" ] || fail "a PDF was written for refused data"
echo ok
