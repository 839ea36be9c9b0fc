#!/usr/bin/env bash
# Writes the bitmap and icon files the decoders are compared on into the
# folder given: every row layout a bitmap file can have, and icons with a
# mask, with alpha and with several images, PNG and JPEG files, plus files
# cut short.
# usage: make_bitmaps.sh DIR
set -euo pipefail
out=$1
mkdir -p "$out"
convert=/usr/bin/convert  # ImageMagick's own; another convert may come first on PATH
[ -x "$convert" ] || { echo "SKIP: no ImageMagick convert"; exit 77; }
# An odd width, so rows carry padding; colours in distinct quarters.
scene=(-size 37x21 xc:red -fill blue -draw "rectangle 0,0 17,9" -fill "#30c060" -draw "rectangle 18,10 36,20")
ramp=(-size 37x21 gradient:red-blue -fill white -draw "rectangle 0,0 8,8")
"$convert" "${scene[@]}" -type Palette -colors 2 BMP3:"$out/pal1.bmp"
"$convert" "${ramp[@]}" -type Palette -colors 16 BMP3:"$out/pal4.bmp"
"$convert" "${ramp[@]}" -type Palette -colors 200 -compress None BMP3:"$out/pal8.bmp"
"$convert" "${ramp[@]}" -type Palette -colors 200 -compress RLE BMP3:"$out/rle8.bmp"
"$convert" "${ramp[@]}" -type TrueColor BMP3:"$out/rgb24.bmp"
"$convert" "${ramp[@]}" -type TrueColor -define bmp:subtype=RGB565 BMP:"$out/rgb565.bmp"
"$convert" "${ramp[@]}" -type TrueColor BMP2:"$out/core24.bmp"
"$convert" "${ramp[@]}" -type Palette -colors 200 BMP2:"$out/core8.bmp"  # colour table of three-byte entries
"$convert" "${ramp[@]}" -type TrueColorAlpha -channel A -fx "i<18 ? 1 : 0.5" BMP:"$out/rgba32.bmp"
# Icons: two sizes (the larger is the picture), a mask, an alpha channel.
"$convert" -size 16x16 xc:red "(" "${scene[@]}" -resize 48x48! ")" ICO:"$out/two.ico"
"$convert" -size 32x32 xc:none -fill blue -draw "circle 16,16 16,4" ICO:"$out/alpha.ico"
"$convert" -size 32x32 xc:none -fill black -draw "rectangle 4,4 27,27" -fill white -draw "rectangle 10,10 21,21" -type PaletteAlpha -colors 3 ICO:"$out/mask.ico"
# Large icon images are PNG files inside the icon; the 16-pixel one is a bitmap.
"$convert" -size 16x16 xc:red "(" "${scene[@]}" -resize 256x256! ")" ICO:"$out/png.ico"
# A colour table of 2^32 entries stated in a 1 x 1 four-bit bitmap.
{ printf 'BMz\0\0\0\0\0\0\0v\0\0\0(\0\0\0\1\0\0\0\1\0\0\0\1\0\4\0'
  printf '\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\377\377\377\377\0\0\0\0'
  head -c 68 /dev/zero; } >"$out/colours.bmp"
# PNG in each colour type, interlaced and 16 bits; JPEG baseline, progressive and grey.
"$convert" "${ramp[@]}" PNG24:"$out/rgb.png"
"$convert" "${ramp[@]}" -type TrueColorAlpha -channel A -fx "i<18 ? 1 : 0.5" PNG32:"$out/rgba.png"
"$convert" "${ramp[@]}" -type Palette -colors 16 PNG8:"$out/palette.png"
"$convert" "${ramp[@]}" -colorspace Gray PNG:"$out/grey.png"
"$convert" "${ramp[@]}" -depth 16 -interlace PNG PNG48:"$out/deep-interlaced.png"
"$convert" "${scene[@]}" -quality 90 "$out/baseline.jpg"
"$convert" "${scene[@]}" -quality 90 -interlace JPEG "$out/progressive.jpg"
"$convert" "${ramp[@]}" -colorspace Gray -quality 90 "$out/grey.jpg"
# Cut short: the header checks refuse them before any system decoder runs.
head -c 300 "$out/rgb24.bmp" >"$out/cut-rows.bmp"
head -c 20 "$out/rgb24.bmp" >"$out/cut-header.bmp"
head -c 100 "$out/two.ico" >"$out/cut.ico"
head -c 300 "$out/rgb.png" >"$out/cut.png"
head -c 300 "$out/baseline.jpg" >"$out/cut.jpg"
