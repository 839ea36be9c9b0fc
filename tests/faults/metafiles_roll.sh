#!/bin/bash
# One small metafile in every record of a roll too long for points: the page
# is written in a larger unit, and the form its uses share must be written
# in that unit too, or every use lands off the page. Read back through
# poppler, which ignores the unit: the page is drawn that many times smaller,
# its uses still a row apart.
# Usage: metafiles_roll.sh VIRELO WORKDIR
set -u
virelo=$1 work=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
rm -rf "$work" && mkdir -p "$work" || exit 1
python3 "$(dirname "$0")/metafiles_zigzag.py" 1000 "$work/z.emf" || fail "cannot write the metafile"
cat > "$work/r.rep" <<'REP'
MEDIDA MILIMETROS
PAPEL 80 0
FUENTE ARIAL 10
BANDA D DETALLE
  ALTO 100
  CAMPO P IMAGEN MARGEN 0 0 ANCHO 60 ALTO 80 AUTOAJUSTE
REP
uses=100  # 10 m of roll: 28,346 pt, past the 14,400 a page may have
{ echo P; for ((i = 0; i < uses; i++)); do echo "$work/z.emf"; done; } > "$work/d.csv"
"$virelo" render "$work/r.rep" --data "$work/d.csv" --band D -o "$work/r.pdf" > /dev/null 2> "$work/stderr" ||
  fail "render: $(head -c 1000 "$work/stderr")"
unit=$(grep -a -o '/UserUnit [0-9.]*' "$work/r.pdf" | head -1 | cut -d' ' -f2)
[ -n "$unit" ] || fail "the page has no /UserUnit"
forms=$(grep -a -c '/Subtype/Form' "$work/r.pdf")
[ "$forms" = 1 ] || fail "$forms forms, wanted one shared by the uses"
qpdf --check "$work/r.pdf" > "$work/qpdf" 2>&1 || fail "qpdf: $(tail -3 "$work/qpdf")"
pdftoppm -r 288 -gray "$work/r.pdf" "$work/p" || fail "poppler does not draw the page"
python3 - "$work"/p*.pgm "$uses" "$unit" <<'PY'
import sys
path, uses, unit = sys.argv[1], int(sys.argv[2]), float(sys.argv[3])
data = open(path, 'rb').read().split(b'\n', 3)
w, h = map(int, data[1].split())
px = data[3]
ink = [any(px[y * w + x] < 128 for x in range(w)) for y in range(h)]
starts = [y for y in range(h) if ink[y] and (y == 0 or not ink[y - 1])]
row = 100 / 25.4 * 288 / unit  # one record's height in pixels
steps = [b - a for a, b in zip(starts, starts[1:])]
if len(starts) != uses or any(abs(s - row) > 1.5 for s in steps):
    sys.exit(f"FAIL: {len(starts)} drawings (wanted {uses}), steps {sorted(set(steps))[:6]} (wanted {row:.1f} px)")
print(f"ok: {uses} uses of one form, {row:.1f} px apart, in a unit of {unit:g}")
PY
