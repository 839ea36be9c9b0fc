#!/bin/bash
# One font case (see fonts.cmake): a one-line report whose text must come
# back from the PDF as it was given, every embedded font a CID font poppler
# reads and draws, the PDF clean under qpdf, and the PNG export written.
# Usage: fonts.sh VIRELO WORKDIR CASE [FONTS_EMF]
set -u
virelo=$1 work=$2 case=$3 emf=${4:-}
fail() { echo "FAIL: $case: $*" >&2; exit 1; }
type1=/usr/share/fonts/X11/Type1 otf=/usr/share/fonts/opentype/urw-base35
lib=/usr/share/fonts/truetype/liberation2 emoji=/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf
absent= picture= rules=/usr/share/fontconfig/conf.avail/30-metric-aliases.conf
# files: what the case's font folder links to; embeds: a face the PDF must
# hold; absent: one it must not; rules: fontconfig's, for the family names;
# picture: the text is drawn by an EMF picture naming the font.
case $case in
  type1_family) # the family's best match is its .pfb; its OpenType twin comes next
    files="$type1/NimbusSansNarrow-Regular.pfb $otf/NimbusSansNarrow-Regular.otf $lib/LiberationSans-Regular.ttf"
    font="'Nimbus Sans Narrow'" text='Pedido € 10' embeds=NimbusSansNarrow ;;
  type1_picture) # the same family, named by the text of an EMF picture
    files="$type1/NimbusSansNarrow-Regular.pfb $otf/NimbusSansNarrow-Regular.otf $lib/LiberationSans-Regular.ttf"
    font=ARIAL picture='Nimbus Sans Narrow' text='Pedido 10' embeds=NimbusSansNarrow ;;
  type1_only) # no usable face of the family at all: the next match
    files="$type1/NimbusSansNarrow-Regular.pfb $lib/LiberationSans-Regular.ttf"
    font="'Nimbus Sans Narrow'" text='Pedido € 10' embeds=LiberationSans ;;
  symbol_fallback) # the symbol face lacks the euro sign, and its .pfb twin is the best face that has it
    files="$type1/StandardSymbolsPS.pfb $otf/StandardSymbolsPS.otf $lib/LiberationSans-Regular.ttf"
    font=SYMBOL text='€ 10' embeds=StandardSymbolsPS
    rules="$rules /usr/share/fontconfig/conf.avail/urw-standard-symbols-ps.conf" ;;
  notdef) # no face has these: drawn as .notdef, extracted as given
    files="$lib/LiberationSans-Regular.ttf"
    font=ARIAL text='Pedido 日本語 한국' embeds=LiberationSans ;;
  color_emoji) # only a face of colour bitmaps has it
    files="$emoji $lib/LiberationSans-Regular.ttf"
    font=ARIAL text='Pedido 😀 ok' embeds=LiberationSans absent=NotoColorEmoji ;;
  broken_face) # the one face, overwritten after fontconfig indexed it
    files=$lib/LiberationSans-Regular.ttf font=ARIAL text='Pedido' embeds=LiberationSans ;;
  *) fail "unknown case" ;;
esac
rm -rf "$work" && mkdir -p "$work/fonts" || exit 1
for f in $files; do
  [ -f "$f" ] || fail "$f is missing (scripts/install-deps.sh installs it)"
  if [ "$case" = broken_face ]; then cp "$f" "$work/fonts/"; else ln -s "$f" "$work/fonts/"; fi
done
cat > "$work/fonts.conf" <<CONF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig><dir>$work/fonts</dir><cachedir>$work/cache</cachedir>
$(for r in $rules; do echo "<include>$r</include>"; done)
</fontconfig>
CONF
export FONTCONFIG_FILE=$work/fonts.conf
cat > "$work/r.rep" <<REP
TITULO 'fuentes'
MEDIDA MILIMETROS
PAPEL 80 40
FUENTE $font 12
BANDA D DETALLE
  ALTO 10
  CAMPO T MARGEN 0 0 ANCHO 70 ALTO 8
REP
printf 'D\tT\t%s\n' "$text" > "$work/r.tsv"
if [ -n "$picture" ]; then
  "$emf" "$work/text.emf" "$picture" "$text" || fail "cannot write the picture"
  sed -i -e 's/ALTO 10/ALTO 20/' -e 's/CAMPO T \(.*\)ALTO 8/CAMPO T IMAGEN \1ALTO 15/' "$work/r.rep"
  printf 'D\tT\t%s\n' "$work/text.emf" > "$work/r.tsv"
fi
render() { "$virelo" render "$work/r.rep" --data "$work/r.tsv" -o "$work/$1" 2> "$work/stderr" > /dev/null; }

for out in r.pdf r-%d.png; do
  render "$out" || { cat "$work/stderr" >&2; fail "render -o $out exited with an error"; }
  ! grep -q ERROR "$work/stderr" || { cat "$work/stderr" >&2; fail "render -o $out reported an error"; }
done
[ -s "$work/r-1.png" ] || fail "no PNG page"
qpdf --check "$work/r.pdf" > "$work/qpdf" 2>&1 || { cat "$work/qpdf" >&2; fail "qpdf --check"; }
pdffonts "$work/r.pdf" > "$work/pdffonts" 2> "$work/pdffonts.err" || fail "pdffonts exited with an error"
[ ! -s "$work/pdffonts.err" ] || { cat "$work/pdffonts.err" >&2; fail "pdffonts complained"; }
faces=$(tail -n +3 "$work/pdffonts")
[ -n "$faces" ] || fail "no font in the PDF"
! grep -qv ' CID ' <<< "$faces" || { echo "$faces" >&2; fail "a font that is not a CID font"; }
grep -q "+$embeds" <<< "$faces" || { echo "$faces" >&2; fail "no $embeds"; }
[ -z "$absent" ] || ! grep -q "$absent" <<< "$faces" || { echo "$faces" >&2; fail "$absent is embedded"; }
pdftoppm -r 72 -png "$work/r.pdf" "$work/page" 2> "$work/ppm.err" || fail "pdftoppm exited with an error"
[ ! -s "$work/ppm.err" ] || { cat "$work/ppm.err" >&2; fail "poppler cannot draw the page"; }
got=$(pdftotext "$work/r.pdf" - | sed '/^\f*$/d')
[ "$got" = "$text" ] || fail "the PDF's text is '$got', not '$text'"

if [ "$case" = broken_face ]; then
  # In place: the folder's time stays, so fontconfig keeps its index.
  head -c 4096 /dev/zero > "$work/fonts/LiberationSans-Regular.ttf"
  render b.pdf && fail "an unusable face did not fail the export"
  grep -q "ERROR: El archivo de fuente $work/fonts/LiberationSans-Regular.ttf no contiene ninguna fuente utilizable" "$work/stderr" ||
    { cat "$work/stderr" >&2; fail "not the error for an unusable face"; }
fi
echo "ok: $case"
