#!/usr/bin/env bash
# virelo.exe under wine: PNG pages named with printf's widths, a ';' CSV read
# by its header, a misspelt command, an output that cannot be written.
# usage: cli_options.sh WINE_RUN PREFIX VIRELO_EXE EXAMPLES_DIR OUT_DIR
set -u
wine_run=$1 prefix=$2 windows=$3 examples=$4 out=$5
rm -rf "$out" && mkdir -p "$out"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# A Windows program takes an argument that starts with / for an option: paths relative to the folder.
cd "$out" || exit 1
cp "$examples/ventas.rep" "$examples/ventas.tsv" .
run() { "$wine_run" --prefix "$prefix" "$windows" "$@"; }

run render ventas.rep --data ventas.tsv -o 'page-%03d.png' --dpi 10 >pages.out 2>pages.err || fail "render: $(cat pages.err)"
[ "$(ls page-*.png 2>/dev/null | xargs)" = "page-001.png page-002.png page-003.png" ] || fail "pages written: $(ls)"
[ "$(tr -d '\r' <pages.out | xargs)" = "page-001.png page-002.png page-003.png" ] || fail "pages listed: $(cat pages.out)"

printf 'CODIGO;ARTICULO;CANTIDAD;IMPORTE\r\n000123;Caf\xc3\xa9;2;4,5\r\n' >semicolon.csv
run render ventas.rep --data semicolon.csv --band VENTA -o semicolon.pdf 2>csv.err || fail "a ';' CSV: $(cat csv.err)"
pdftotext -layout semicolon.pdf - 2>/dev/null | grep -Eq '000123 +Café +2 +4,5' || fail "the ';' CSV's record not drawn"

run rendr ventas.rep 2>rendr.err
code=$?
[ "$code" -eq 64 ] || fail "a misspelt command: exit $code"
grep -q "did you mean 'render'" rendr.err || fail "a misspelt command: $(cat rendr.err)"

run render ventas.rep -o 'no-such-folder\x.pdf' 2>missing.err
code=$?
[ "$code" -eq 4 ] || fail "a PDF in a missing folder: exit $code: $(cat missing.err)"
grep -q 'nothing was written' missing.err || fail "a PDF in a missing folder: $(cat missing.err)"

[ "$failures" -eq 0 ] && echo "virelo.exe options: all as expected"
exit $((failures > 0))
