#!/usr/bin/env bash
# Writes a report of PNG and JPEG pictures, one PNG with alpha, beside a
# bitmap, and one of bitmaps over 32,767 pixels long, with their values files
# naming them by absolute paths, into the folder given: pictures.rep,
# pictures.tsv, long.rep, long.tsv and the pictures.
# usage: make_pictures.sh DIR
set -euo pipefail
out=$1
mkdir -p "$out"
convert=/usr/bin/convert  # ImageMagick's own; another convert may come first on PATH
square=(-size 96x96 xc:red -fill blue -draw "rectangle 0,0 47,47")
"$convert" "${square[@]}" "$out/square.png"
"$convert" -size 96x96 xc:none -fill red -draw "rectangle 0,0 47,95" -fill blue -draw "rectangle 0,0 47,47" \
  PNG32:"$out/half.png"
"$convert" "${square[@]}" -quality 95 "$out/square.jpg"
"$convert" "${square[@]}" BMP3:"$out/square.bmp"
cat >"$out/pictures.rep" <<'EOF'
MEDIDA MILIMETROS
PAPEL 120 60
MARGEN 5 5 5 5
BANDA FOTOS DETALLE
  ALTO 40
  CAMPO PNG IMAGEN MARGEN 0 0 ANCHO 26 ALTO 26
  CAMPO ALFA IMAGEN MARGEN 28 0 ANCHO 26 ALTO 26
  CAMPO JPG IMAGEN MARGEN 56 0 ANCHO 40 ALTO 20 AUTOAJUSTE
  CAMPO BMP IMAGEN MARGEN 0 28 ANCHO 100 ALTO 10 AUTOAJUSTE
EOF
printf 'FOTOS\tPNG\t%s\nFOTOS\tALFA\t%s\nFOTOS\tJPG\t%s\nFOTOS\tBMP\t%s\n' "$out/square.png" "$out/half.png" \
  "$out/square.jpg" "$out/square.bmp" >"$out/pictures.tsv"

# Bitmaps longer than a cairo surface's side, halves blue (left, top) and red:
# long.rep stretches one and cuts both at their fields at their own size.
python3 - "$out" <<'EOF'
import struct, sys
def bmp(path, w, h, blue):
    row = (w * 3 + 3) // 4 * 4
    px = bytearray(row * h)
    for y in range(h):  # bottom row first
        for x in range(w):
            px[y * row + x * 3 + (0 if blue(x, h - 1 - y) else 2)] = 255
    head = struct.pack('<2sIHHIIiiHHIIiiII', b'BM', 54 + len(px), 0, 0, 54, 40, w, h, 1, 24, 0, 0, 0, 0, 0, 0)
    open(path, 'wb').write(head + px)
bmp(sys.argv[1] + '/wide.bmp', 40000, 10, lambda x, y: x < 20000)
bmp(sys.argv[1] + '/tall.bmp', 10, 40000, lambda x, y: y < 20000)
EOF
cat >"$out/long.rep" <<'EOF'
MEDIDA MILIMETROS
PAPEL 100 60
MARGEN 5 5 5 5
BANDA B DETALLE
  ALTO 50
  CAMPO S IMAGEN MARGEN 0 0 ANCHO 80 ALTO 10 AUTOAJUSTE
  CAMPO N IMAGEN MARGEN 0 15 ANCHO 80 ALTO 10
  CAMPO T IMAGEN MARGEN 85 0 ANCHO 5 ALTO 45
EOF
printf 'B\tS\t%s\nB\tN\t%s\nB\tT\t%s\n' "$out/wide.bmp" "$out/wide.bmp" "$out/tall.bmp" >"$out/long.tsv"
