#!/usr/bin/env bash
# Writes a report of PNG and JPEG pictures, one PNG with alpha, beside a
# bitmap, with its values file naming them by absolute paths, into the
# folder given: pictures.rep, pictures.tsv and the pictures.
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
