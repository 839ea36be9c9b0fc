#!/usr/bin/env bash
# The render command end to end: usage VIRELO EXAMPLES_DIR FIXTURES_DIR OUT_DIR
set -u
virelo=$1 examples=$2 fixtures=$3 out=$4
rm -rf "$out" && mkdir -p "$out"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The example renders to a three-page PDF and says so.
if "$virelo" render "$examples/ventas.rep" --data "$examples/ventas.tsv" -o "$out/ventas.pdf" 2>"$out/ok.err"; then
  pages=$(pdfinfo "$out/ventas.pdf" | awk '/^Pages:/ {print $2}')
  [ "$pages" = 3 ] || fail "ventas.pdf has ${pages:-no} pages, expected 3"
  grep -q 'wrote 3 pages to' "$out/ok.err" || fail "no 'wrote 3 pages' on stderr: $(cat "$out/ok.err")"
  pdftotext "$out/ventas.pdf" - | grep -q 'Niño Feliz juguete' || fail "example text missing from ventas.pdf"
else
  fail "render of the example failed: $(cat "$out/ok.err")"
fi

# PNG pages, one per page.
if "$virelo" render "$examples/ventas.rep" --data "$examples/ventas.tsv" -o "$out/ventas-%d.png" --dpi 20 2>"$out/png.err"; then
  for n in 1 2 3; do [ -s "$out/ventas-$n.png" ] || fail "ventas-$n.png missing"; done
  [ ! -e "$out/ventas-4.png" ] || fail "a fourth PNG page"
else
  fail "PNG render failed: $(cat "$out/png.err")"
fi

# Unknown band and item: every bad line named, nothing written.
if "$virelo" render "$examples/ventas.rep" --data "$fixtures/bad_values.tsv" -o "$out/bad.pdf" 2>"$out/bad.err"; then
  fail "render with bad values succeeded"
fi
grep -q 'line 3: no band VENTAS' "$out/bad.err" || fail "line 3 not reported: $(cat "$out/bad.err")"
grep -q 'line 5: band VENTA has no item PRECIO' "$out/bad.err" || fail "line 5 not reported: $(cat "$out/bad.err")"
[ "$(wc -l <"$out/bad.err")" -eq 2 ] || fail "expected two error lines: $(cat "$out/bad.err")"
[ ! -e "$out/bad.pdf" ] || fail "bad.pdf was written"

# A malformed line stops the render the same way.
printf 'VENTA\tCODIGO\t1\nVENTA CODIGO 2\n' >"$out/tabs.tsv"
if "$virelo" render "$examples/ventas.rep" --data "$out/tabs.tsv" -o "$out/tabs.pdf" 2>"$out/tabs.err"; then
  fail "render with a malformed line succeeded"
fi
grep -q 'line 2:' "$out/tabs.err" || fail "line 2 not reported: $(cat "$out/tabs.err")"
[ ! -e "$out/tabs.pdf" ] || fail "tabs.pdf was written"

[ "$failures" -eq 0 ] && echo "cli: all checks passed"
exit $((failures > 0))
