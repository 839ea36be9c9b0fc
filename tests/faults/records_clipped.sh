#!/bin/bash
# Text cut off at its band's edge is not in the PDF's text layer: a field
# below its band, the second line of a field crossing the band's bottom and
# the words past the band's right edge do not extract; what shows, even in
# part, does.
# Usage: records_clipped.sh VIRELO_CLI
set -u
cli=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The printable width is 190 mm; a line of Arial 10 is about 4 mm high,
# so the first line of DOS crosses the band bottom and its second lies below it.
cat >"$work/r.rep" <<'REP'
MEDIDA MILIMETROS
PAPEL A4
MARGEN 10 10 10 10
FUENTE ARIAL 10
BANDA FILA DETALLE
  ALTO 5
  CAMPO ARRIBA MARGEN 0 0 ANCHO 40 ALTO 5
  CAMPO DEBAJO MARGEN 50 8 ANCHO 40 ALTO 5
  CAMPO DOS MARGEN 100 2 ANCHO 40 ALTO 8
  CAMPO LADO MARGEN 182 0 ANCHO 60 ALTO 5
REP
t=$'\t'
printf '%s\n' "FILA${t}ARRIBA${t}arribavisible" "FILA${t}DEBAJO${t}debajooculto" \
  "FILA${t}DOS${t}primeralinea\\nsegundalinea" "FILA${t}LADO${t}VE QWXZJKY ladooculto" >"$work/d.tsv"

"$cli" render "$work/r.rep" --data "$work/d.tsv" -o "$work/out.pdf" >/dev/null || fail "render failed"
text=$(pdftotext "$work/out.pdf" -) || fail "pdftotext failed"
printf '%s\n' "$text" >&2
for w in arribavisible primeralinea VE; do grep -qw "$w" <<<"$text" || fail "visible text '$w' does not extract"; done
for w in debajooculto segundalinea ladooculto; do ! grep -q "$w" <<<"$text" || fail "clipped text '$w' extracts"; done
# Cut at the right edge, the Q shows in part and stays; the W beyond goes.
# Their letters appear nowhere else, so the Q's text must be its own alone.
grep -q "VE Q" <<<"$text" || fail "the glyph partly inside the band was dropped"
! grep -q "QW" <<<"$text" || fail "glyphs wholly past the band's edge extract"
exit 0
