#!/usr/bin/env bash
# The 2-D symbols and GS1-128 as the DLL draws them (GDI, under wine), read
# back from PNG pages at 200 and 300 dpi by the reader that knows each:
# zbarimg (QR Code, GS1-128), dmtxread (Data Matrix), ZXing (PDF417).
# usage: barcodes_scan.sh WINE_RUN PREFIX VIRELO_EXE OUT_DIR
set -u
wine_run=$1 prefix=$2 windows=$3 out=$4
rm -rf "$out" && mkdir -p "$out"
cd "$out" || exit 1  # relative paths: a Windows program takes /... for an option
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
zxing() {
  java -cp /usr/share/java/core.jar:/usr/share/java/javase.jar:/usr/share/java/jcommander.jar \
    com.google.zxing.client.j2se.CommandLineRunner "file://$PWD/$1" 2>/dev/null | sed -n '/^Raw result:$/{n;p;q}'
}
url='https://example.com/r?id=42'
# name, type with its clauses, value, reader, what the reader gives
cases=(
  "qr|QR CORRECCION H|$url|zbar|$url"
  "datamatrix|DATAMATRIX|$url|dmtx|$url"
  "pdf417|PDF417|$url|zxing|$url"
  "gs1_128|GS1128 LEGIBLE|(01)09501101530003(17)270101|zbar|010950110153000317270101"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name type value reader expected <<<"$c"
  printf 'MEDIDA MILIMETROS PAPEL 100 70 MARGEN 5 5 5 5\nBANDA DET DETALLE ALTO 30\n  CAMPO B BARRAS TIPO %s MARGEN 5 2 ANCHO 80 ALTO 20\n' \
    "$type" >"$name.rep"
  printf 'DET\tB\t%s\n' "$value" >"$name.tsv"
  for dpi in 200 300; do
    "$wine_run" --prefix "$prefix" "$windows" render "$name.rep" --data "$name.tsv" -o "$name-$dpi-%d.png" --dpi $dpi \
      >/dev/null 2>"$name.err" || { fail "$name at $dpi dpi did not render: $(cat "$name.err")"; continue; }
    png=$name-$dpi-1.png
    case $reader in
      zbar) got=$(zbarimg -q --raw "$png" 2>/dev/null) ;;
      dmtx) got=$(dmtxread -N1 "$png" 2>/dev/null) ;;
      zxing) got=$(zxing "$png") ;;
    esac
    [ "$got" = "$expected" ] || fail "$name at $dpi dpi reads back as '$got', not '$expected'"
  done
done
[ "$failures" -eq 0 ] && echo "barcodes scan: every symbol read back at 200 and 300 dpi"
exit $((failures > 0))
