#!/usr/bin/env bash
# virelo check end to end: usage VIRELO EXAMPLES_DIR OUT_DIR
set -u
virelo=$1 examples=$2 out=$3
rm -rf "$out" && mkdir -p "$out"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Runs the checker; sets $status and leaves its output in $out/last.
check() {
  "$virelo" check "$@" >"$out/last" 2>"$out/last.err"
  status=$?
}

# The examples check clean.
check "$examples"/*.rep
[ $status -eq 0 ] || fail "examples are not clean (exit $status): $(cat "$out/last")"
grep -qx '0 errors and 0 warnings in [0-9]* files\?' "$out/last" || fail "no clean summary: $(cat "$out/last")"

# A warning only: the compiler form, exactly, and exit 1.
cat >"$out/ventas.rep" <<'EOF'
MEDIDA MILIMETROS
BANDA VENTA DETALLE
  ALTO 5
  CAMPO PRECIO ANCH 50 ALTO 5
EOF
(cd "$out" && "$virelo" check ventas.rep >last 2>&1)
status=$?
[ $status -eq 1 ] || fail "a warning exits $status, expected 1"
want="ventas.rep:4:16: warning: unknown clause 'ANCH' in field PRECIO; did you mean 'ANCHO'? [unknown-clause]"
[ "$(head -1 "$out/last")" = "$want" ] || fail "compiler form: got '$(head -1 "$out/last")'"
[ "$(tail -1 "$out/last")" = "0 errors and 1 warning in 1 file" ] || fail "summary: $(tail -1 "$out/last")"

# An error: exit 2; --explain adds the code's explanation under it.
printf 'BANDA VENTA DETALE\n  ALTO 5\n' >"$out/tipo.rep"
check "$out/tipo.rep" --explain
[ $status -eq 2 ] || fail "an error exits $status, expected 2"
grep -q "tipo.rep:1:13: error: unknown band type 'DETALE'.*\[unknown-band-type\]" "$out/last" || fail "band type: $(cat "$out/last")"
grep -q '^    A band without a known type word becomes a title band' "$out/last" || fail "no explanation: $(cat "$out/last")"

# Spanish habits: a decimal comma says what was read; punctuation in a word is not held against it.
printf 'MEDIDA MILIMETROS\nBANDA VENTA DETALLE\n  ALTO 4,5\n  CAMPO EAN BARRAS TIPO EAN-13 ANCHO 40 ALTO 4\n' >"$out/habitos.rep"
(cd "$out" && "$virelo" check habitos.rep >last 2>&1)
for want in \
  "habitos.rep:3:8: error: '4,5' after ALTO in band VENTA reads as 4: the decimal point is '.', so write 4.5; ALTO takes nothing from ',' on [decimal-comma]" \
  "habitos.rep:4:25: error: unknown barcode type 'EAN-13' in field EAN: it stays Code 39; did you mean 'EAN13'? [unknown-word]"; do
  grep -qxF "$want" "$out/last" || fail "missing: $want ($(cat "$out/last"))"
done
[ "$(tail -1 "$out/last")" = "2 errors and 0 warnings in 1 file" ] || fail "Spanish habits: $(cat "$out/last")"

# A band full of unknown words: one finding for the first, the rest taken for its
# arguments, and each slip of a clause among them still shown with its suggestion.
{
  printf 'BANDA VENTA DETALLE ALTO 5\n'
  for i in $(seq 1 3000); do
    printf 'QWERTZ XYZZY KJHGF\n'
    [ $((i % 1000)) -eq 0 ] && printf 'JUNTOS QWERTZ\n'
  done
} >"$out/palabras.rep"
check "$out/palabras.rep"
[ "$(grep -c "unknown clause 'JUNTOS' in band VENTA; did you mean 'JUNTO'?" "$out/last")" -eq 3 ] ||
  fail "slips among unknown words: $(head -5 "$out/last")"
[ "$(tail -1 "$out/last")" = "0 errors and 4 warnings in 1 file" ] || fail "unknown words: $(tail -3 "$out/last")"

# Names holding a NUL byte: flagged, and shown escaped in every message, the data's too.
printf 'MEDIDA MILIMETROS\nBANDA V\0X DETALLE ALTO 5\n  CAMPO A\0B ANCHO 5 ALTO 5\n  CAMPO C ANCHO 5 ALTO 5 MARGEN 6 0\n' >"$out/names.rep"
printf '0\tC\tx\n' >"$out/names.tsv"
(cd "$out" && "$virelo" check names.rep --data names.tsv >last 2>&1)
status=$?
[ $status -eq 2 ] || fail "NUL names exit $status, expected 2"
for want in \
  "names.rep:2:7: error: band name 'V\\x00X' holds a NUL byte: a host's look-up by name stops at it and never finds the band; remove the byte [name-nul]" \
  "names.rep:3:9: error: field name 'A\\x00B' holds a NUL byte: a host's look-up by name stops at it and never finds the field; remove the byte [name-nul]" \
  "names.rep:3:9: warning: field A\\x00B gets no value from names.tsv and has no VALOR: it prints its own name [prints-own-name]"; do
  grep -qxF "$want" "$out/last" || fail "missing: $want ($(cat -A "$out/last"))"
done
[ "$(tr -cd '\000' <"$out/last" | wc -c)" -eq 0 ] || fail "a raw NUL in the output"

# A file that cannot be opened is an error of its own, the others still checked.
check "$out/none.rep" "$out/ventas.rep"
[ $status -eq 2 ] || fail "a missing file exits $status, expected 2"
grep -q "none.rep: error: cannot open the file \[unreadable\]" "$out/last" || fail "missing file: $(cat "$out/last")"
grep -q "ventas.rep:4:16: warning" "$out/last" || fail "the second file was not checked: $(cat "$out/last")"

# --json: one object with every file's findings and the totals.
check "$out/tipo.rep" "$out/ventas.rep" --json
[ $status -eq 2 ] || fail "--json exits $status, expected 2"
python3 - "$out/last" <<'EOF' || fail "--json output: $(cat "$out/last")"
import json, sys
d = json.load(open(sys.argv[1]))
assert d["errors"] == 1 and d["warnings"] == 1, d
codes = [(f["line"], f["column"], f["severity"], f["code"]) for e in d["files"] for f in e["findings"]]
assert codes == [(1, 13, "error", "unknown-band-type"), (4, 16, "warning", "unknown-clause")], codes
assert all(f["explanation"] for e in d["files"] for f in e["findings"])
EOF

# --data: the data file against the definition.
cat >"$out/etiquetas.rep" <<'EOF'
MEDIDA MILIMETROS
BANDA DEPTO ENCGRUPO
  ALTO 5
  CAMPO NOMBRE ANCHO 40 ALTO 5
BANDA ETIQUETA DETALLE
  ALTO 20
  CAMPO CODIGO BARRAS TIPO EAN13 ANCHO 40 ALTO 15
  CAMPO ARTICULO MARGEN 42 0 ANCHO 40 ALTO 5
  CAMPO PRECIO MARGEN 42 6 ANCHO 40 ALTO 5
EOF
printf 'ETIQUETA\tCODIGO\t5901234123457\nETIQUETA\tCODIGO\t036000291452\nETIQUETA\tCODIGO\t59012A\n' >"$out/etiquetas.tsv"
printf 'ETIQUETA\tARTICULO\tPan\nDEPTO\tNOMBRE\tPanaderia\nETIQUETAS\tCODIGO\t1\nETIQUETA\tCOLOR\tx\nsin tabuladores\n' >>"$out/etiquetas.tsv"
printf 'ETIQUETA\tCODIGO\t1234567890\n' >>"$out/etiquetas.tsv"
(cd "$out" && "$virelo" check etiquetas.rep --data etiquetas.tsv >last 2>&1)
status=$?
[ $status -eq 2 ] || fail "--data exits $status, expected 2"
for want in \
  "etiquetas.rep:2:7: error: band DEPTO (ENCGRUPO) never prints: no sub-detail band names it with ENCABEZADO [band-never-prints]" \
  "etiquetas.rep:9:9: warning: field PRECIO gets no value from etiquetas.tsv and has no VALOR: it prints its own name [prints-own-name]" \
  "etiquetas.tsv:2:1: warning: EAN-13 barcode ETIQUETA CODIGO is given 12 digits: it prints as UPC-A, which scans as GTIN 0036000291452, not as the EAN-13 0360002914522: give EAN-13 codes all 13 digits [data-ean-length]" \
  "etiquetas.tsv:3:1: error: value '59012A' for EAN13 barcode ETIQUETA CODIGO is not all digits: it prints as text in place of bars [data-not-numeric]" \
  "etiquetas.tsv:5:1: warning: values for DEPTO NOMBRE never print: band DEPTO never prints [data-never-prints]" \
  "etiquetas.tsv:6:1: error: no band ETIQUETAS [data-unknown-band]" \
  "etiquetas.tsv:7:1: error: band ETIQUETA has no item COLOR [data-unknown-item]" \
  "etiquetas.tsv:8:1: error: expected band<TAB>item<TAB>value [data-syntax]" \
  "etiquetas.tsv:9:1: error: EAN-13 barcode ETIQUETA CODIGO is given 10 digits: it prints as text in place of bars [data-ean-length]"; do
  grep -qxF "$want" "$out/last" || fail "missing: $want"
done
grep -q "ARTICULO" "$out/last" && fail "ARTICULO has a value and was reported: $(cat "$out/last")"
[ "$(grep -c ': \(error\|warning\):' "$out/last")" -eq 9 ] || fail "expected 9 findings: $(cat "$out/last")"

# CSV and JSON go through render's readers, with its --format and --band: the
# same barcode findings at each record's line, and no field taken for unfed.
cat >"$out/codigos.rep" <<'EOF2'
MEDIDA MILIMETROS
BANDA ETIQUETA DETALLE
  ALTO 20
  CAMPO CODIGO BARRAS TIPO EAN13 ANCHO 40 ALTO 15
  CAMPO ARTICULO MARGEN 42 0 ANCHO 40 ALTO 5
EOF2
printf 'ETIQUETA\tCODIGO\t5901234123457\nETIQUETA\tARTICULO\tPan\nETIQUETA\tCODIGO\t849611984893\nETIQUETA\tCODIGO\t5901234123458\n' >"$out/codigos.tsv"
printf 'CODIGO,ARTICULO\n5901234123457,Pan\n849611984893,Leche\n5901234123458,Sal\n' >"$out/codigos.csv"
printf '[{"CODIGO": "5901234123457", "ARTICULO": "Pan"},\n {"CODIGO": "849611984893", "ARTICULO": "Leche"},\n {"CODIGO": "5901234123458", "ARTICULO": "Sal"}]\n' >"$out/codigos.json"
cp "$out/codigos.csv" "$out/codigos.txt"
upca="EAN-13 barcode ETIQUETA CODIGO is given 12 digits: it prints as UPC-A, which scans as GTIN 0849611984893, not as the EAN-13 8496119848930: give EAN-13 codes all 13 digits [data-ean-length]"
wrong="value '5901234123458' for EAN13 barcode ETIQUETA CODIGO ends in check digit 8 where EAN-13 takes 7: it prints as text in place of bars [data-check-digit]"
for data in "codigos.tsv 3 4" "codigos.csv 3 4 --band ETIQUETA" "codigos.json 2 3 --band ETIQUETA" \
            "codigos.txt 3 4 --format csv --band ETIQUETA"; do
  set -- $data
  file=$1 l12=$2 lwrong=$3
  shift 3
  (cd "$out" && "$virelo" check codigos.rep --data "$file" "$@" >last 2>&1)
  status=$?
  [ $status -eq 2 ] || fail "$file exits $status, expected 2: $(cat "$out/last")"
  grep -qxF "$file:$l12:1: warning: $upca" "$out/last" || fail "$file: no 12-digit warning: $(cat "$out/last")"
  grep -qxF "$file:$lwrong:1: error: $wrong" "$out/last" || fail "$file: no check digit error: $(cat "$out/last")"
  [ "$(grep -c ': \(error\|warning\):' "$out/last")" -eq 2 ] || fail "$file: expected 2 findings: $(cat "$out/last")"
done
# Without --band a CSV file names no band: the reader's own refusal, once.
(cd "$out" && "$virelo" check codigos.rep --data codigos.csv >last 2>&1)
grep -qxF "codigos.csv:1:1: error: no column named band: say which band the rows fill with --band [data-syntax]" \
  "$out/last" || fail "CSV without --band: $(cat "$out/last")"
# Records that would merge are refused as render refuses them.
printf '[{"band": "ETIQUETA", "CODIGO": "5901234123457"}, {"band": "ETIQUETA", "ARTICULO": "Pan"}]' >"$out/merge.json"
check "$out/codigos.rep" --data "$out/merge.json"
grep -q "merge.json:1:1: error: this record would continue the one before it.*\[data-record\]" "$out/last" ||
  fail "merging records: $(cat "$out/last")"

# --data with computed fields: each value they cannot read as a number, at its
# line, under the report's DECIMAL; a value for a computed field is refused.
cat >"$out/sumas.rep" <<'EOF'
MEDIDA MILIMETROS DECIMAL '.'
BANDA LINEA DETALLE ALTO 5
  CAMPO NOTA ANCHO 40 ALTO 5
  CAMPO IMPORTE MARGEN 40 0 ANCHO 40 ALTO 5
BANDA TOT RESUMEN ALTO 5
  CAMPO TOTAL CALCULO SUMA LINEA.IMPORTE FORMATO '#,##0.00' ANCHO 40 ALTO 5
  CAMPO ULT CALCULO ULTIMO LINEA.NOTA MARGEN 40 0 ANCHO 40 ALTO 5
EOF
printf 'LINEA\tNOTA\tsin numero\nLINEA\tIMPORTE\t1,234.50\nLINEA\tIMPORTE\t1.234,50\nLINEA\tIMPORTE\t \nTOT\tTOTAL\t99\nLINEA\tIMPORTE\tdos\n' >"$out/sumas.tsv"
(cd "$out" && "$virelo" check sumas.rep --data sumas.tsv >last 2>&1)
status=$?
[ $status -eq 2 ] || fail "--data with computed fields exits $status, expected 2"
for want in \
  "sumas.tsv:3:1: warning: value '1.234,50' for LINEA IMPORTE does not read as a number with DECIMAL '.': the computed fields that read it leave it out [data-not-a-number]" \
  "sumas.tsv:5:1: error: a value for computed field TOT TOTAL, which the library computes: refused [data-computed]" \
  "sumas.tsv:6:1: warning: value 'dos' for LINEA IMPORTE does not read as a number with DECIMAL '.': the computed fields that read it leave it out [data-not-a-number]"; do
  grep -qxF "$want" "$out/last" || fail "missing: $want"
done
[ "$(grep -c ': \(error\|warning\):' "$out/last")" -eq 3 ] || fail "expected 3 findings: $(cat "$out/last")"

# Picture values of every kind a picture field takes check clean, and render
# takes them too; a file that is missing, of another type than its name says,
# or of a type no reader takes is flagged at its line, each one (render stops
# at the first with nothing written).
cat >"$out/logos.rep" <<'EOF'
MEDIDA MILIMETROS
BANDA LOGO DETALLE
  ALTO 20
  CAMPO IMG IMAGEN ANCHO 20 ALTO 20
EOF
root=$(cd "$examples/.." && pwd)
convert=/usr/bin/convert  # ImageMagick's own
square=(-size 16x16 xc:red -fill blue -draw "rectangle 0,0 7,7")
mkdir -p "$out/pics"
"$convert" "${square[@]}" "$out/pics/logo.png"
"$convert" "${square[@]}" "$out/pics/foto.jpg"
cp "$out/pics/foto.jpg" "$out/pics/foto.JPE"
"$convert" "${square[@]}" BMP3:"$out/pics/plano.bmp"
"$convert" "${square[@]}" "$out/pics/icono.ico"
cp "$root/tests/fixtures/render/star.wmf" "$out/pics/dibujo.wmf"
python3 "$root/bench/metafiles.py" points "$out/pics/dibujo.emf" 20
for f in logo.png foto.jpg foto.JPE icono.ico plano.bmp dibujo.wmf dibujo.emf; do
  printf 'LOGO\tIMG\t%s\n' "$out/pics/$f"
done >"$out/logos.tsv"
check "$out/logos.rep" --data "$out/logos.tsv"
[ $status -eq 0 ] || fail "picture values (exit $status): $(cat "$out/last")"
"$virelo" render "$out/logos.rep" --data "$out/logos.tsv" -o "$out/logos.pdf" >/dev/null 2>"$out/render.err" ||
  fail "render refuses the pictures check takes: $(cat "$out/render.err")"
cp "$out/pics/logo.png" "$out/pics/logo.bmp"
printf 'GIF89a' >"$out/pics/anim.gif"
printf 'LOGO\tIMG\tpics/none.png\nLOGO\tIMG\tpics/logo.bmp\nLOGO\tIMG\tpics/anim.gif\nLOGO\tIMG\tpics/logo.png\n' >"$out/malos.tsv"
(cd "$out" && "$virelo" check logos.rep --data malos.tsv >last 2>&1)
status=$?
[ $status -eq 2 ] || fail "bad pictures exit $status, expected 2"
for want in \
  "malos.tsv:1:1: error: picture 'pics/none.png' for LOGO IMG: the file cannot be read: No such file or directory; render stops there with an ERROR message and writes nothing [data-picture]" \
  "malos.tsv:2:1: error: picture 'pics/logo.bmp' for LOGO IMG: the file is not a Windows bitmap; render stops there with an ERROR message and writes nothing [data-picture]" \
  "malos.tsv:3:1: error: picture 'pics/anim.gif' for LOGO IMG: pictures of type .gif are not supported (bmp, ico, png, jpg, wmf or emf); render stops there with an ERROR message and writes nothing [data-picture]"; do
  grep -qxF "$want" "$out/last" || fail "missing: $want ($(cat "$out/last"))"
done
[ "$(grep -c ': \(error\|warning\):' "$out/last")" -eq 3 ] || fail "expected 3 picture findings: $(cat "$out/last")"
for bad in none.png logo.bmp anim.gif; do
  printf 'LOGO\tIMG\tpics/%s\n' "$bad" >"$out/uno.tsv"
  (cd "$out" && "$virelo" render logos.rep --data uno.tsv -o uno.pdf >/dev/null 2>render.err)
  grep -q "ERROR: No se puede cargar la imagen" "$out/render.err" || fail "render takes the $bad check refuses: $(cat "$out/render.err")"
done

# A roll (PAPEL width 0) is judged as render lays it out: room for every band, every value prints.
cat >"$out/ticket.rep" <<'EOF2'
MEDIDA MILIMETROS
PAPEL 80 0
MARGEN 3 3 3 3
BANDA LINEA DETALLE
  ALTO 5
  CAMPO ARTICULO ANCHO 50 ALTO 5
  CAMPO IMPORTE MARGEN 52 0 ANCHO 20 ALTO 5
EOF2
printf 'LINEA\tARTICULO\tCafe\nLINEA\tIMPORTE\t1,20\n' >"$out/ticket.tsv"
check "$out/ticket.rep" --data "$out/ticket.tsv"
[ $status -eq 0 ] || fail "a roll with its data (exit $status): $(cat "$out/last")"

# Each example's own data checks clean against it.
for tsv in "$examples"/*.tsv; do
  check "${tsv%.tsv}.rep" --data "$tsv"
  [ $status -eq 0 ] || fail "$(basename "$tsv") against its definition: $(cat "$out/last")"
done

# The exit codes are documented.
"$virelo" check --help >"$out/help"
for code in "0 +no findings" "1 +warnings only" "2 +errors"; do
  grep -Eq "^  $code" "$out/help" || fail "exit code '$code' not in --help"
done

[ $failures -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "virelo check: all cases passed"
