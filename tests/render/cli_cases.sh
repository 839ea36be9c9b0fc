#!/usr/bin/env bash
# The command line's exit codes, data formats and drawer command through the
# real binary: usage VIRELO EXAMPLES_DIR OUT_DIR VERSION
set -u
virelo=$1 examples=$2 out=$3 version=$4
rm -rf "$out" && mkdir -p "$out"
cd "$out" || exit 1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
rep=$examples/ventas.rep

# Inputs: good and broken definitions and data in every format.
mkdir folder
printf "TITULO 'x'\nMEDIDA MILIMETROS\nCOLUMNAS 2.5\nBANDA D DETALLE\n  ALTO 5\n  CAMPO A MARGEN 0 0 ANCHO 20 ALTO 5\n" >library-error.rep
printf 'VENTA\tCODIGO\t1\nVENTA\tARTICULO\tA\0B\n' >nul.tsv
printf 'CODIGO,ARTICULO\n1,ok\n2,"A\0B"\n' >nul.csv
printf '[{"band": "VENTA", "CODIGO": "1"},\n {"band": "VENTA", "ARTICULO": "A\\u0000B"}]' >nul.json
{ printf 'VENTA\tCODIGO\t'; head -c 70000 /dev/zero | tr '\0' x; printf '\n'; } >long.tsv
printf 'VENTA\tCODIGO\t1\n' >ok.tsv
printf 'VENTA\tCODIGO\t1\n' >ok.txt

# expect CODE WHY FILE -- ARGS...: the exit code, and FILE written (FILE) or not (!FILE), - for no file.
expect() {
  local code=$1 why=$2 file=$3
  shift 4
  rm -f ./*.pdf
  "$virelo" "$@" >case.out 2>case.err
  local got=$?
  [ "$got" -eq "$code" ] || fail "$why: exit $got, expected $code ($(head -c 300 case.err))"
  case "$file" in
    -) ;;
    !*) [ ! -e "${file#!}" ] || fail "$why: ${file#!} was written" ;;
    *) [ -s "$file" ] || fail "$why: $file was not written" ;;
  esac
}

expect 0 "a render" out.pdf -- render "$rep" --data ok.tsv -o out.pdf
expect 0 "inspect" - -- inspect "$rep"
expect 0 "--version" - -- --version
expect 0 "--help" - -- --help
expect 0 "a .txt data file is TSV" out.pdf -- render "$rep" --data ok.txt -o out.pdf
expect 1 "a definition with an error: inspect" - -- inspect library-error.rep
expect 1 "a definition with an error: render" out.pdf -- render library-error.rep -o out.pdf
expect 1 "a value over 65,535 bytes" out.pdf -- render "$rep" --data long.tsv -o out.pdf
expect 2 "a missing definition" '!out.pdf' -- render missing.rep -o out.pdf
expect 2 "a directory as definition: render" '!out.pdf' -- render folder -o out.pdf
expect 2 "a directory as definition: inspect" - -- inspect folder/
expect 2 "a definition under a file" '!out.pdf' -- render ok.tsv/x.rep -o out.pdf
expect 2 "a missing data file" '!out.pdf' -- render "$rep" --data missing.tsv -o out.pdf
expect 2 "a directory as data" '!out.pdf' -- render "$rep" --data folder -o out.pdf
expect 2 "a NUL in a TSV value" '!out.pdf' -- render "$rep" --data nul.tsv -o out.pdf
expect 2 "a NUL in a CSV value" '!out.pdf' -- render "$rep" --data nul.csv --band VENTA -o out.pdf
expect 2 "a NUL in a JSON value" '!out.pdf' -- render "$rep" --data nul.json -o out.pdf
expect 2 "CSV without a band" '!out.pdf' -- render "$rep" --data nul.csv -o out.pdf
expect 2 "JSON read as TSV" '!out.pdf' -- render "$rep" --data nul.json --format tsv -o out.pdf
expect 64 "no subcommand" - --
expect 64 "an unknown subcommand" - -- paint "$rep"
expect 64 "help for an unknown command" - -- help rendr
expect 4 "a PDF in a folder that does not exist" - -- render "$rep" -o "$out/no-such-folder/x.pdf"
expect 4 "PNG pages in a folder that does not exist" - -- render "$rep" -o "$out/no-such-folder/x-%d.png"
expect 64 "an unknown option" '!out.pdf' -- render "$rep" -o out.pdf --colour
expect 64 "a missing argument" - -- render "$rep"
expect 64 "a resolution out of range" '!out-1.png' -- render "$rep" -o out-%d.png --dpi 0
expect 64 "an unknown data format" '!out.pdf' -- render "$rep" --data ok.tsv --format xml -o out.pdf
expect 64 "an output that is neither PDF nor a page pattern" '!out.png' -- render "$rep" -o out.png
expect 64 "bad drawer bytes" - -- drawer /dev/null --bytes 1B7
expect 64 "drawer bytes that are not hex" - -- drawer /dev/null --bytes 'ESC p'
expect 3 "a drawer that does not exist" - -- drawer "$out/no-such-port"

# What the messages say, and the files named on standard output.
"$virelo" render "$rep" --data ok.tsv -o listed.pdf >listed.out 2>/dev/null
[ "$(cat listed.out)" = listed.pdf ] || fail "the PDF written is not named on standard output: '$(cat listed.out)'"
"$virelo" --version >version.out
[ "$(cat version.out)" = "virelo $version" ] || fail "--version says '$(cat version.out)', expected 'virelo $version'"
"$virelo" --help >help.out
for code in 0 1 2 3 4 64; do
  grep -Eq "^  $code +[a-z]" help.out || fail "--help has no line for exit code $code"
done

# A misspelt command is named with the one meant; help COMMAND is COMMAND --help.
"$virelo" rendr x.rep 2>rendr.err
grep -qx "virelo: unknown command 'rendr'; did you mean 'render'?" rendr.err || fail "misspelt command: $(cat rendr.err)"
"$virelo" frobnicate 2>frob.err
grep -q "unknown command 'frobnicate'; the commands are inspect, render," frob.err || fail "unknown command: $(cat frob.err)"
grep -q "did you mean" frob.err && fail "a far word gets a suggestion: $(cat frob.err)"
"$virelo" help render >help-render.out || fail "help render failed"
"$virelo" render --help >render-help.out
cmp -s help-render.out render-help.out || fail "help render differs from render --help: $(diff help-render.out render-help.out)"
"$virelo" help >help-all.out
grep -q '^  render ' help-all.out || fail "help lists no commands: $(cat help-all.out)"
# Each command's own exit codes, once; render's --dpi default.
grep -q -- '--dpi.*(default 150)' render-help.out || fail "render --help gives no --dpi default"
grep -Eq '^  4 +the output could not be written' render-help.out || fail "render --help has no line for 4"
grep -Eq '^  3 ' render-help.out && fail "render --help lists printing's code 3"
"$virelo" check --help >check-help.out
[ "$(grep -c '^Exit codes:' check-help.out)" -eq 1 ] || fail "check --help has not one exit table: $(cat check-help.out)"
grep -Eq '^  1 +warnings only' check-help.out || fail "check --help: no 1 warnings only"
grep -q 'ERROR message' check-help.out && fail "check --help shows the general table"
"$virelo" render "$rep" -o "$out/no-such-folder/x.pdf" 2>missing-folder.err >missing-folder.out
grep -q "nothing was written to $out/no-such-folder/x.pdf" missing-folder.err || fail "no word of nothing written: $(cat missing-folder.err)"
grep -q 'wrote\|incomplete' missing-folder.err && fail "a failed render claims pages: $(cat missing-folder.err)"
[ -s missing-folder.out ] && fail "a failed render names files on standard output: $(cat missing-folder.out)"
"$virelo" render folder -o out.pdf 2>dir.err
grep -q 'cannot read the definition folder: it is a directory' dir.err || fail "directory message: $(cat dir.err)"
"$virelo" render "$rep" --data long.tsv -o long.pdf 2>long.err
grep -q 'ERROR: Valor de 70000 bytes' long.err || fail "the library's refusal not shown: $(cat long.err)"
grep -q 'but the library showed 1 message' long.err || fail "the render claims success: $(cat long.err)"
for f in nul.tsv:2 nul.csv:3 nul.json:2; do
  "$virelo" render "$rep" --data "${f%:*}" --band VENTA -o out.pdf 2>nul.err
  grep -q "${f%:*}: line ${f#*:}: a NUL byte (\\\\x00) in the value of ARTICULO" nul.err \
    || fail "${f%:*}: no NUL error on line ${f#*:}: $(cat nul.err)"
done

# The files written, each PNG page by its name; PNG pages carry their resolution.
"$virelo" render "$rep" --data "$examples/ventas.tsv" -o 'page-%d.png' --dpi 20 >png.out 2>png.err
printf 'page-1.png\npage-2.png\npage-3.png\n' | cmp -s - png.out || fail "PNG files listed: $(cat png.out)"
grep -q 'wrote 3 pages to page-1.png ... page-3.png' png.err || fail "PNG summary: $(cat png.err)"
grep -q '%d' png.err && fail "the summary echoes the pattern: $(cat png.err)"
[ "$(identify -format '%U %[fx:round(resolution.x*2.54)]' page-1.png)" = "PixelsPerCentimeter 20" ] \
  || fail "page-1.png resolution: $(identify -format '%U %x' page-1.png)"

# printf's widths name the pages as the library writes them.
mkdir widths && (
  cd widths || exit 1
  "$virelo" render "$rep" --data "$examples/ventas.tsv" -o 'page-%03d.png' --dpi 10 >../widths.out 2>../widths.err
) || fail "page-%03d.png: $(cat widths.err)"
printf 'page-001.png\npage-002.png\npage-003.png\n' | cmp -s - widths.out || fail "%03d pages listed: $(cat widths.out)"
[ "$(cd widths && ls | xargs)" = "page-001.png page-002.png page-003.png" ] || fail "%03d pages written: $(ls widths)"
grep -q 'wrote 3 pages to page-001.png ... page-003.png' widths.err || fail "%03d summary: $(cat widths.err)"
expect 64 "a width on another conversion" - -- render "$rep" -o 'page-%03s.png'
expect 64 "two page numbers" - -- render "$rep" -o 'page-%d-%03d.png'

# CSV and JSON data fill the same report as TSV; a byte order mark is skipped.
printf '\xEF\xBB\xBFCODIGO,ARTICULO,CANTIDAD,IMPORTE\r\n000123,"Caf\xC3\xA9, ""molido""",2,4.5\r\n000124,T\xC3\xA9,1,2\r\n' >sales.csv
printf '\xEF\xBB\xBF[{"band": "VENTA", "IMPORTE": 4.5, "CODIGO": "000123", "CANTIDAD": 2, "ARTICULO": "Caf\\u00e9, \\"molido\\""},\n' >sales.json
printf ' {"band": "VENTA", "CODIGO": "000124", "ARTICULO": "T\xC3\xA9", "CANTIDAD": 1, "IMPORTE": 2}]\n' >>sales.json
for data in "sales.csv --band VENTA" "sales.json" "sales.json --format json --band VENTA"; do
  # shellcheck disable=SC2086
  if "$virelo" render "$rep" --data $data -o sales.pdf 2>sales.err; then
    pdftotext -layout sales.pdf - >sales.txt
    grep -Eq '000123 +Café, "molido" +2 +4.5' sales.txt || fail "$data: first record not drawn: $(head -8 sales.txt)"
    grep -Eq '000124 +Té +1 +2$' sales.txt || fail "$data: second record not drawn"
  else
    fail "render with $data: $(cat sales.err)"
  fi
done

# A spreadsheet's ';' export, a tab-separated one, and the separator given.
printf 'CODIGO;ARTICULO;CANTIDAD;IMPORTE\r\n000123;"Caf\xC3\xA9; molido";2;4,5\r\n' >semicolon.csv
printf 'CODIGO\tARTICULO\tCANTIDAD\tIMPORTE\n000123\tCaf\xC3\xA9; molido\t2\t4,5\n' >tabs.csv
printf 'CODIGO|ARTICULO|CANTIDAD|IMPORTE\n000123|Caf\xC3\xA9; molido|2|4,5\n' >bars.txt
for data in "semicolon.csv" "tabs.csv" "bars.txt --format csv --delimiter |" "tabs.csv --delimiter tab"; do
  # shellcheck disable=SC2086
  if "$virelo" render "$rep" --data $data --band VENTA -o sep.pdf 2>sep.err; then
    pdftotext -layout sep.pdf - | grep -Eq '000123 +Café; molido +2 +4,5' || fail "$data: the record not drawn"
  else
    fail "render with $data: $(cat sep.err)"
  fi
done
expect 2 "a ';' file read with ',' given" '!out.pdf' -- render "$rep" --data semicolon.csv --band VENTA --delimiter , -o out.pdf
expect 64 "a delimiter of two characters" '!out.pdf' -- render "$rep" --data semicolon.csv --delimiter ';;' -o out.pdf

# A UTF-8 data file fills a Windows-1252 definition with accented names.
sed -e 's/BANDA VENTA DETALLE/BANDA VENTAÑA DETALLE/' -e 's/CAMPO CODIGO /CAMPO CÓDIGO /' "$rep" \
  | iconv -f UTF-8 -t WINDOWS-1252 >cp1252.rep
printf 'VENTAÑA\tCÓDIGO\t777\n' >utf8.tsv
"$virelo" render cp1252.rep --data utf8.tsv -o cp1252.pdf 2>cp1252.err || fail "UTF-8 names: $(cat cp1252.err)"
pdftotext cp1252.pdf - 2>/dev/null | grep -q 777 || fail "the value for CÓDIGO not drawn"

# A byte order mark in the middle of a name is shown, not hidden.
printf 'VENTA\tCODIGO\t1\n\xEF\xBB\xBFVENTA\tCODIGO\t2\n' >bom.tsv
"$virelo" render "$rep" --data bom.tsv -o out.pdf 2>bom.err
grep -qF 'line 2: no band \xEF\xBB\xBFVENTA' bom.err || fail "invisible bytes not shown: $(cat bom.err)"

# The drawer kick reaches a reader on a FIFO, the default and given bytes.
for bytes in "" "1b 70 01 32 fa" "0x1B,0x07"; do
  want=${bytes:-1b 70 00 19 fa}
  want=$(echo "$want" | tr 'A-F,' 'a-f ' | sed 's/0x//g' | xargs)
  rm -f drawer.fifo && mkfifo drawer.fifo
  timeout 10 od -An -tx1 <drawer.fifo >drawer.got &
  reader=$!
  if [ -n "$bytes" ]; then
    timeout 10 "$virelo" drawer drawer.fifo --bytes "$bytes" 2>drawer.err
  else
    timeout 10 "$virelo" drawer drawer.fifo 2>drawer.err
  fi
  code=$?
  wait "$reader"
  [ "$code" -eq 0 ] || fail "drawer '$bytes': exit $code: $(cat drawer.err)"
  [ "$(xargs <drawer.got)" = "$want" ] || fail "drawer '$bytes': the reader got '$(xargs <drawer.got)', expected '$want'"
done

[ "$failures" -eq 0 ] && echo "cli cases: all checks passed"
exit $((failures > 0))
