#!/usr/bin/env bash
# PNG and JPEG pictures in a PDF written by this build under wine: the JPEG
# embedded as the file holds it, the PNG's alpha as a soft mask, a file
# qpdf finds sound.
# usage: pictures_pdf.sh WINE_RUN PREFIX VIRELO_EXE OUT_DIR
set -u
wine_run=$1 prefix=$2 windows=$3 out=$4
for tool in pdfimages qpdf; do
  command -v $tool >/dev/null || { echo "SKIP: no $tool"; exit 77; }
done
rm -rf "$out" && mkdir -p "$out"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
bash "$(dirname "$0")/make_pictures.sh" "$out" || { echo "FAIL: the fixtures were not made"; exit 1; }
# A Windows program takes an argument that starts with / for an option: paths relative to the folder.
cd "$out" || exit 1
"$wine_run" --prefix "$prefix" "$windows" render pictures.rep --data pictures.tsv -o pictures.pdf 2>render.err ||
  { echo "FAIL: the Windows build did not render: $(cat render.err)"; exit 1; }
qpdf --check pictures.pdf >qpdf.out 2>&1 || fail "qpdf --check: $(cat qpdf.out)"
# type, encoding, width, height of each image, in drawing order
list=$(pdfimages -list pictures.pdf | tail -n +3 | awk '{print $3, $9, $4, $5}')
want=$'image image 96 96\nimage image 96 96\nsmask image 96 96\nimage jpeg 96 96\nimage image 96 96'
[ "$list" = "$want" ] || fail "images listed: $(echo; echo "$list")"
pdfimages -j pictures.pdf x >/dev/null 2>&1
cmp -s x-003.jpg square.jpg || fail "the embedded JPEG is not the file's own bytes"
[ "$failures" -eq 0 ] && echo "pictures in the PDF: all as expected"
exit $((failures > 0))
