#!/bin/bash
# A font whose character map names glyphs past its end (X, Y, Z: 0xFFFFFFFF,
# 0x7FFFFFFF, 0x00FFFFFF) is the only font fontconfig offers. The exports
# survive, and the PDF draws those characters as glyph 0 (.notdef) beside
# the real glyphs of A and B.
# Usage: hostile_font.sh VIRELO WORKDIR FONT.ttf
set -u
virelo=$1 work=$2 source=$3
here=$(cd "$(dirname "$0")" && pwd)
fail() { echo "FAIL: $*" >&2; exit 1; }
rm -rf "$work" && mkdir -p "$work/fonts" || exit 1
ids=$(python3 "$here/hostile_font.py" "$source" "$work/fonts/hostile.ttf") || fail "cannot write the font"
cat > "$work/fonts.conf" <<CONF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig><dir>$work/fonts</dir><cachedir>$work/cache</cachedir></fontconfig>
CONF
cat > "$work/r.rep" <<'REP'
TITULO 'hostil'
MEDIDA MILIMETROS
PAPEL 80 40
FUENTE ARIAL 12
BANDA D DETALLE
  ALTO 10
  CAMPO T MARGEN 0 0 ANCHO 70 ALTO 8
REP
printf 'D\tT\tAXYZB\n' > "$work/r.tsv"
export FONTCONFIG_FILE=$work/fonts.conf
for out in r.pdf r-%d.png; do
  "$virelo" render "$work/r.rep" --data "$work/r.tsv" -o "$work/$out" 2> "$work/stderr"
  rc=$?
  [ $rc -eq 0 ] || { cat "$work/stderr" >&2; fail "render -o $out exited $rc"; }
done
[ -s "$work/r-1.png" ] || fail "no PNG page"
qpdf --check "$work/r.pdf" > /dev/null || fail "the PDF does not pass qpdf --check"
qpdf --qdf --object-streams=disable "$work/r.pdf" "$work/qdf.pdf" || fail "qpdf cannot expand the PDF"
# The glyph ids of the text shown: two bytes each in the TJ strings.
drawn=$(python3 - "$work/qdf.pdf" <<'PY'
import re, sys
data = open(sys.argv[1], 'rb').read()
ids = []
for array in re.findall(rb'\[([^\]]*)\]\s*TJ', data):
    # qpdf writes the strings of its expanded form in hex.
    for s in re.findall(rb'<([0-9A-Fa-f\s]*)>', array):
        raw = bytes.fromhex(s.decode())
        ids += [raw[i] << 8 | raw[i + 1] for i in range(0, len(raw) - 1, 2)]
print(' '.join(map(str, ids)))
PY
)
a=${ids#A=}; a=${a%% *}; b=${ids##*B=}
[ "$drawn" = "$a 0 0 0 $b" ] || fail "glyphs drawn: '$drawn', expected '$a 0 0 0 $b'"
echo "ok: glyphs $drawn"
