#!/usr/bin/env bash
# The same reports drawn to PNG pages by this build (GDI, under wine) and by
# the Linux build (cairo), page by page compared ink for ink.
# usage: png_against_linux.sh LINUX_VIRELO WINE_RUN PREFIX VIRELO_EXE COMPARE_EXE SOURCE_DIR OUT_DIR
#   exit 77 when there is no Linux build to compare with
set -u
linux=$1 wine_run=$2 prefix=$3 windows=$4 compare=$5 source=$6 out=$7
[ -x "$linux" ] || { echo "SKIP: no Linux build's virelo at $linux (set VIRELO_LINUX_BUILD)"; exit 77; }
rm -rf "$out" && mkdir -p "$out/linux" "$out/windows"
dpi=200
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
wine() { "$wine_run" --prefix "$prefix" "$@"; }

fixtures=$source/tests/fixtures/render
# The pictures are named by absolute paths, which both builds open.
{ cat "$fixtures/drawing.tsv"; printf 'FIGURAS\tP1\t%s\nFIGURAS\tP2\t%s\n' "$fixtures/star.wmf" "$fixtures/lines.wmf"; } \
  >"$out/drawing.tsv"

# PNG and JPEG pictures through the system's decoder of either build, and
# pictures longer than a cairo surface, cut at their fields.
bash "$(dirname "$0")/make_pictures.sh" "$out/pictures" || fail "pictures: the fixtures were not made"

# Paths on the command line are relative to the source folder: a Windows
# program takes an argument that starts with / for an option.
cd "$source" || exit 1
rel=$(realpath --relative-to="$source" "$out")
cases=(
  "drawing tests/fixtures/render/drawing.rep $rel/drawing.tsv"
  "ventas examples/ventas.rep examples/ventas.tsv"
  "rtl tests/fixtures/render/rtl.rep tests/fixtures/render/rtl.tsv"
  "fills tests/fixtures/render/fills.rep tests/fixtures/render/fills.tsv"
  "pictures $rel/pictures/pictures.rep $rel/pictures/pictures.tsv"
  "long $rel/pictures/long.rep $rel/pictures/long.tsv"
)
for c in "${cases[@]}"; do
  read -r name definition values <<<"$c"
  "$linux" render "$definition" --data "$values" -o "$out/linux/$name-%d.png" --dpi $dpi 2>"$out/$name.linux.err" ||
    { fail "$name: the Linux build did not render: $(cat "$out/$name.linux.err")"; continue; }
  wine "$windows" render "$definition" --data "$values" -o "$rel/windows/$name-%d.png" --dpi $dpi 2>"$out/$name.windows.err" ||
    { fail "$name: the Windows build did not render: $(cat "$out/$name.windows.err")"; continue; }
  pages=$(ls "$out/linux" | grep -c "^$name-")
  [ "$pages" -ge 1 ] || fail "$name: no pages"
  [ "$(ls "$out/windows" | grep -c "^$name-")" = "$pages" ] || fail "$name: not $pages pages on Windows"
  for ((n = 1; n <= pages; n++)); do
    (cd "$out" && wine "$compare" "windows/$name-$n.png" "linux/$name-$n.png" "$name-$n-diff.png") ||
      fail "$name page $n differs (see $out/$name-$n-diff.png: red is ink only Windows has, blue only Linux)"
  done
done
[ "$failures" -eq 0 ] && echo "png against linux: all pages alike"
exit $((failures > 0))
