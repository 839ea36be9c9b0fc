#!/bin/bash
# Records that cannot print where they stand: the report still renders, but
# one ERROR message names how many did not print and where the first stands,
# and the command exits 1. A report whose records all print says nothing.
# Usage: records_unprinted.sh VIRELO_CLI CASE FORMAT   (CASE: order|first|normal, FORMAT: pdf|png)
set -u
cli=$1 case=$2 format=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL ($case $format): $*" >&2; exit 1; }

# Band numbers: DET 0, SDA 1, SDB 2, RES 3.
cat >"$work/r.rep" <<'REP'
MEDIDA MILIMETROS
PAPEL A4
FUENTE ARIAL 10
BANDA DET DETALLE ALTO 6 CAMPO D0 MARGEN 0 0 ANCHO 60 ALTO 5
BANDA SDA SUBDETALLE ALTO 6 CAMPO A0 MARGEN 10 0 ANCHO 60 ALTO 5
BANDA SDB SUBDETALLE ALTO 6 CAMPO B0 MARGEN 20 0 ANCHO 60 ALTO 5
BANDA RES RESUMEN ALTO 6 CAMPO R0 MARGEN 0 0 ANCHO 60 ALTO 5
REP
t=$'\t'
case $case in
  order)  # the sub-detail bands given in the other order than declared
    printf '%s\n' "DET${t}D0${t}venta1" "SDB${t}B0${t}pagob1" "SDA${t}A0${t}lineaa1" \
      "DET${t}D0${t}venta2" "SDB${t}B0${t}pagob2" "SDA${t}A0${t}lineaa2" >"$work/d.tsv"
    expect="ERROR: 4 registros no se imprimieron: el primero es el registro 3 de la banda 1, que no puede imprimirse donde esta"
    shown=(venta1 pagob1) hidden=(lineaa1 venta2) ;;
  first)  # a sub-detail record before the first detail record
    printf '%s\n' "SDA${t}A0${t}lineaa1" "DET${t}D0${t}venta1" "SDA${t}A0${t}lineaa2" >"$work/d.tsv"
    expect="ERROR: 3 registros no se imprimieron: el primero es el registro 1 de la banda 1, que no puede imprimirse donde esta"
    shown=() hidden=(lineaa1 venta1) ;;
  normal)
    printf '%s\n' "DET${t}D0${t}venta1" "SDA${t}A0${t}lineaa1" "SDB${t}B0${t}pagob1" \
      "DET${t}D0${t}venta2" "SDA${t}A0${t}lineaa2" >"$work/d.tsv"
    expect=""
    shown=(venta1 lineaa1 pagob1 venta2 lineaa2) hidden=() ;;
  *) fail "no such case" ;;
esac

if [ "$format" = pdf ]; then out="$work/out.pdf"; else out="$work/out-%d.png"; fi
"$cli" render "$work/r.rep" --data "$work/d.tsv" -o "$out" >"$work/stdout" 2>"$work/stderr"
rc=$?
cat "$work/stderr" >&2

if [ -z "$expect" ]; then
  [ $rc -eq 0 ] || fail "exit $rc, expected 0"
  ! grep -q 'ERROR' "$work/stderr" || fail "a message for a report whose records all print"
else
  [ $rc -eq 1 ] || fail "exit $rc, expected 1"
  [ "$(grep -c 'ERROR' "$work/stderr")" -eq 1 ] || fail "expected exactly one ERROR message"
  grep -qxF "virelo: $expect" "$work/stderr" || fail "message missing: $expect"
fi
[ -s "$(head -n1 "$work/stdout")" ] || fail "no output written"

if [ "$format" = pdf ]; then
  text=$(pdftotext "$work/out.pdf" -) || fail "pdftotext failed"
  for w in "${shown[@]}"; do grep -q "$w" <<<"$text" || fail "$w not printed"; done
  for w in "${hidden[@]}"; do ! grep -q "$w" <<<"$text" || fail "$w printed, expected it left out"; done
fi
exit 0
