#!/usr/bin/env bash
# Runs the VB6-style host under wine and reads what it leaves: the PDF's
# text (the values, though the host wiped every string it passed), its title
# and page size (SetPage's two Doubles), the PNG page, and the drawer kick
# at the start of the file that existed (the missing one still missing).
# usage: vb6_host.sh WINE_RUN PREFIX HOST.exe DEFINITION WORK_DIR
set -u
wine_run=$1 prefix=$2 host=$3 definition=$4 work=$5
status=0
fail() { echo "FAIL: $*"; status=1; }
command -v pdftotext >/dev/null || { echo "pdftotext is missing (poppler-utils)"; exit 77; }
rm -rf "$work"
mkdir -p "$work"
printf 'ABCDEFGH' >"$work/drawer.bin"

"$wine_run" --prefix "$prefix" "$host" "$definition" "$work/caja.pdf" "$work/caja-%d.png" \
  "$work/drawer.bin" "$work/missing.bin"
code=$?
[ $code = 77 ] && exit 77
[ $code = 0 ] || fail "the host ended with $code"

if [ -s "$work/caja.pdf" ]; then
  text=$(pdftotext -layout "$work/caja.pdf" - 2>&1)
  # The host's texts were ANSI (Windows-1252); the PDF's are Unicode.
  for line in "Cafetería Sol" "Pan de año" "1,234.50" "Leche" "2.00" "Café molido" "7.25"; do
    grep -qF -- "$line" <<<"$text" || fail "the PDF lacks '$line'"
  done
  grep -q Borrado <<<"$text" && fail "the record stored before NewRep was printed"
  grep -q WWW <<<"$text" && fail "the PDF shows the host's wipe bytes: the library kept a pointer to a host text"
  info=$(pdfinfo "$work/caja.pdf" 2>&1)
  grep -q '^Title: *Caja 1 · Mostrador$' <<<"$info" || fail "the title: $(grep Title <<<"$info")"
  # 80 x 120 mm in points.
  awk '/^Page size:/ { w = $3 - 226.77; h = $5 - 340.16; ok = w * w < 0.01 && h * h < 0.01 } END { exit !ok }' <<<"$info" ||
    fail "SetPage(80, 120): $(grep 'Page size' <<<"$info")"
else
  fail "no PDF"
fi
[ "$(head -c 8 "$work/caja-1.png" 2>/dev/null | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "no PNG page"
drawer=$(od -An -tx1 "$work/drawer.bin" | tr -s ' \n' ' ')
[ "$drawer" = " 1b 70 00 19 fa 46 47 48 " ] || fail "the drawer file holds$drawer, wanted the kick over ABCDE"
[ -e "$work/missing.bin" ] && fail "AbrirCaja created the missing file"

[ $status = 0 ] && echo "ok: the PDF and the PNG show the till's values, the kick went to the drawer file"
exit $status
