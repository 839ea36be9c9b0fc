#!/bin/bash
# One EMF of a polyline of 250,000 points (1 MB; its records take some
# 4 MB) drawn by 30 records of one page, inside an address-space limit that
# holds one drawing of it, not thirty. The PDF draws the page's uses from one
# form; all of them show.
# Usage: metafiles_uses.sh VIRELO WORKDIR pdf|png
set -u
virelo=$1 work=$2 output=$3
fail() { echo "FAIL: $*" >&2; exit 1; }
rm -rf "$work" && mkdir -p "$work" || exit 1
# Under ASan the address space cannot be limited.
if ldd "$virelo" | grep -q libasan; then
  echo "skipped: ASan reserves more address space than any limit"
  exit 0
fi

# A zigzag over the frame's width, on a device of 1,000 pixels and 100 mm a side.
python3 "$(dirname "$0")/metafiles_zigzag.py" 250000 "$work/zigzag.emf" || fail "cannot write the metafile"
cat > "$work/r.rep" <<'REP'
MEDIDA MILIMETROS
PAPEL 210 450
FUENTE ARIAL 10
BANDA D DETALLE
  ALTO 10
  CAMPO P IMAGEN MARGEN 0 0 ANCHO 25 ALTO 8 AUTOAJUSTE
REP
uses=30
{ echo P; for ((i = 0; i < uses; i++)); do echo "$work/zigzag.emf"; done; } > "$work/uses.csv"
{ echo P; echo "$work/zigzag.emf"; } > "$work/one.csv"

# KB of address space. Drawn once, either output runs in 150 MB or less; a
# copy per use took 199 MB resident for the PNG, and failed under 500 MB for
# the PDF (its page's content written out per use).
limit=$([ "$output" = pdf ] && echo 300000 || echo 150000)
render() {
  local data=$1 out=$2 rc
  if [ "$output" = pdf ]; then
    (ulimit -v $limit && exec "$virelo" render "$work/r.rep" --data "$data" --band D -o "$out.pdf") \
      > /dev/null 2> "$work/stderr"
  else
    (ulimit -v $limit && exec "$virelo" render "$work/r.rep" --data "$data" --band D -o "$out-%d.png" --dpi 30) \
      > /dev/null 2> "$work/stderr"
  fi
  rc=$?
  if [ $rc -ne 0 ] || grep -q ERROR "$work/stderr"; then
    head -c 2000 "$work/stderr" >&2
    fail "$(basename "$data"): exit $rc under a limit of $limit KB"
  fi
}
render "$work/uses.csv" "$work/uses"
render "$work/one.csv" "$work/one"

# Every use is drawn: the page shows the zigzag's dark band in each record's
# field, one band every 10 mm (12 pixels at 30 dpi), and nowhere else.
if [ "$output" = pdf ]; then
  [ "$(grep -ac '/Subtype/Form' "$work/uses.pdf")" -eq 1 ] || fail "the uses are not drawn from one form"
  pdftoppm -r 30 -gray "$work/uses.pdf" "$work/page" || fail "pdftoppm cannot read the PDF"
  page=$work/page-1.pgm
else
  page=$work/uses-1.png
fi
python3 - "$page" "$uses" <<'PY' || fail "not every use is drawn"
import subprocess, sys
# Rows of the page, dark (drawn) or not, through ImageMagick as plain grey text.
out = subprocess.run(['convert', sys.argv[1], '-colorspace', 'gray', '-depth', '8', 'txt:-'],
                     capture_output=True, text=True, check=True).stdout.splitlines()[1:]
dark = {}
for line in out:
    at, rest = line.split(':', 1)
    x, y = map(int, at.split(','))
    value = int(rest.split('(')[1].split(')')[0].split(',')[0].split('.')[0])
    if x < 25 / 25.4 * 30 and value < 200:
        dark[y] = dark.get(y, 0) + 1
bands = 0
previous = -2
for y in sorted(dark):
    if y != previous + 1:
        bands += 1
    previous = y
uses = int(sys.argv[2])
if bands != uses:
    print(f"{bands} drawn bands for {uses} uses", file=sys.stderr)
    sys.exit(1)
PY
echo ok
