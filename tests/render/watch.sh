#!/usr/bin/env bash
# render --watch with real changes to the files: usage OUT_DIR VIRELO [ARGS...]
# (VIRELO ARGS... runs the program, e.g. through wine). Edits as editors make
# them (in place, and a new file renamed over the old), data that stops
# reading, and PNG pages that become fewer. The program is given names
# relative to each case's folder, which every system reads alike.
set -u
out=$1
shift
virelo=("$@")
rm -rf "$out" && mkdir -p "$out"
out=$(cd "$out" && pwd)
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done' EXIT

# Waits up to 20 s for the watch's Nth "wrote" (or other) line on its stderr.
wait_for() {  # FILE PATTERN COUNT
  for _ in $(seq 200); do
    [ "$(grep -c -E "$2" "$1")" -ge "$3" ] && return 0
    sleep 0.1
  done
  return 1
}

definition() {  # TEXT: the constant the page shows
  cat <<REP
MEDIDA MILIMETROS
PAPEL 100 30
MARGEN 5 5 5 5
BANDA T TITULO
  ALTO 5
  CAMPO K CONSTANTE VALOR '$1' ANCHO 80
BANDA D DETALLE
  ALTO 5
  CAMPO A ANCHO 80
REP
}

# A PDF: the first render, a definition saved by renaming a new file over
# it, data appended in place, data that no longer reads, and its repair.
dir=$out/pdf
mkdir -p "$dir"
definition 'Primera' >"$dir/r.rep"
printf 'D\tA\tuno\n' >"$dir/d.tsv"
(cd "$dir" && exec "${virelo[@]}" render r.rep --data d.tsv -o out.pdf --watch >out.log 2>err.log) &
pid=$!
pids+=("$pid")
text() { pdftotext "$dir/out.pdf" - 2>/dev/null | tr -d '\f' | tr -s '\n' ' '; }
if ! wait_for "$dir/err.log" 'watching .*r\.rep and .*d\.tsv' 1; then
  fail "pdf: the watch did not start: $(cat "$dir/err.log")"
else
  [ "$(text)" = "Primera uno " ] || fail "pdf: first render shows '$(text)'"

  definition 'Segunda' >"$dir/r.rep.new" && mv "$dir/r.rep.new" "$dir/r.rep"
  wait_for "$dir/err.log" '^virelo: wrote 1 page' 2 || fail "pdf: no render after the definition was replaced"
  [ "$(text)" = "Segunda uno " ] || fail "pdf: after the new definition the page shows '$(text)'"

  printf 'D\tA\tdos\n' >>"$dir/d.tsv"
  wait_for "$dir/err.log" '^virelo: wrote 1 page' 3 || fail "pdf: no render after data was appended"
  [ "$(text)" = "Segunda uno dos " ] || fail "pdf: after appending the page shows '$(text)' (records kept twice?)"

  # Data that does not read: said, nothing written, the last output kept, still watching.
  cp "$dir/out.pdf" "$dir/good.pdf"
  printf 'X\tA\tmal\n' >>"$dir/d.tsv"
  wait_for "$dir/err.log" 'nothing written: the last output stays' 1 || fail "pdf: bad data not reported: $(cat "$dir/err.log")"
  grep -q 'd\.tsv: line 3: no band X' "$dir/err.log" || fail "pdf: the bad line is not named: $(cat "$dir/err.log")"
  cmp -s "$dir/out.pdf" "$dir/good.pdf" || fail "pdf: the output changed although the data did not read"
  kill -0 "$pid" 2>/dev/null || fail "pdf: the watch ended on bad data"

  # A definition removed and written again (some editors save so).
  rm "$dir/r.rep"
  wait_for "$dir/err.log" 'cannot read the definition' 1 || fail "pdf: a removed definition is not reported"
  printf 'D\tA\ttres\n' >"$dir/d.tsv"
  definition 'Tercera' >"$dir/r.rep.new" && mv "$dir/r.rep.new" "$dir/r.rep"
  wait_for "$dir/err.log" '^virelo: wrote 1 page' 4 || fail "pdf: no render after the repair: $(cat "$dir/err.log")"
  [ "$(text)" = "Tercera tres " ] || fail "pdf: after the repair the page shows '$(text)'"
  # The file names on standard output, once for each render.
  wait_for "$dir/out.log" 'out\.pdf' 4 && [ "$(grep -c 'out\.pdf' "$dir/out.log")" = 4 ] ||
    fail "pdf: stdout: $(cat "$dir/out.log")"
  # A library message is counted for its own render, not for the ones after it.
  sed 's/^PAPEL 100 30$/PAPEL 100000 30/' "$dir/r.rep" >"$dir/r.rep.new" && mv "$dir/r.rep.new" "$dir/r.rep"
  wait_for "$dir/err.log" '^virelo: wrote 1 page.*the library showed 1 message' 1 ||
    fail "pdf: the paper out of range is not counted: $(cat "$dir/err.log")"
  definition 'Cuarta' >"$dir/r.rep.new" && mv "$dir/r.rep.new" "$dir/r.rep"
  wait_for "$dir/err.log" '^virelo: wrote 1 page' 6 || fail "pdf: no render after the paper was set right"
  [ "$(grep -c 'the library showed' "$dir/err.log")" = 1 ] ||
    fail "pdf: messages carried over to later renders: $(cat "$dir/err.log")"
  [ "$(text)" = "Cuarta tres " ] || fail "pdf: at the end the page shows '$(text)'"
fi
kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null

# While renders follow one another, a reader always finds a whole PDF.
dir=$out/whole
mkdir -p "$dir"
definition 'Lista' >"$dir/r.rep"
for n in $(seq 3000); do printf 'D\tA\tlinea %d\n' "$n"; done >"$dir/d.tsv"
(cd "$dir" && exec "${virelo[@]}" render r.rep --data d.tsv -o out.pdf --watch >/dev/null 2>err.log) &
pid=$!
pids+=("$pid")
if wait_for "$dir/err.log" 'watching' 1; then
  broken=0
  for round in 1 2 3 4 5; do
    printf 'D\tA\tmas %d\n' "$round" >>"$dir/d.tsv"
    for _ in $(seq 40); do
      [ "$(tail -c 6 "$dir/out.pdf" | tr -d '\n\r')" = "%%EOF" ] || broken=$((broken + 1))
      sleep 0.02
    done
  done
  [ "$broken" = 0 ] || fail "whole: $broken reads found a PDF not ended"
  wait_for "$dir/err.log" '^virelo: wrote' 2 || fail "whole: no render after the changes"
else
  fail "whole: the watch did not start: $(cat "$dir/err.log")"
fi
kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null

# PNG pages: three, then one; the pages past the new last are removed.
dir=$out/png
mkdir -p "$dir"
definition 'Paginas' >"$dir/r.rep"
for n in $(seq 8); do printf 'D\tA\tfila %d\n' "$n"; done >"$dir/d.tsv"
(cd "$dir" && exec "${virelo[@]}" render r.rep --data d.tsv -o p-%d.png --dpi 30 --watch >/dev/null 2>err.log) &
pid=$!
pids+=("$pid")
if wait_for "$dir/err.log" 'watching' 1; then
  ls "$dir"/p-*.png >"$dir/before" 2>&1
  [ "$(wc -l <"$dir/before")" = 3 ] || fail "png: first render wrote $(cat "$dir/before")"
  printf 'D\tA\tsola\n' >"$dir/d.tsv"
  wait_for "$dir/err.log" '^virelo: wrote 1 page' 1 || fail "png: no render of the shorter data"
  [ -s "$dir/p-1.png" ] && [ ! -e "$dir/p-2.png" ] && [ ! -e "$dir/p-3.png" ] ||
    fail "png: after one page: $(ls "$dir")"
else
  fail "png: the watch did not start: $(cat "$dir/err.log")"
fi
kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null

# Standard input is read once: it cannot be watched.
(cd "$out" && exec "${virelo[@]}" render pdf/r.rep --data - -o stdin.pdf --watch </dev/null 2>stdin.err)
rc=$?
[ "$rc" = 64 ] && grep -q 'not standard input' "$out/stdin.err" || fail "stdin: exit $rc, $(cat "$out/stdin.err")"
[ ! -e "$out/stdin.pdf" ] || fail "stdin: a PDF was written"

[ "$failures" = 0 ] && echo "render --watch: all cases passed"
exit $((failures > 0))
