#!/usr/bin/env bash
# render counts the PNG pages it writes on standard error when that is a
# terminal, not when it is a pipe or with --quiet; files of an earlier render
# do not count. usage: progress.sh VIRELO EXAMPLES_DIR OUT_DIR
set -u
virelo=$1 examples=$2 out=$3
here=$(cd "$(dirname "$0")" && pwd)
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
rm -rf "$out" && mkdir -p "$out" && cd "$out" || exit 1
for i in $(seq 1 400); do printf 'VENTA\tCODIGO\t%06d\nVENTA\tARTICULO\tArticulo %d\n' "$i" "$i"; done >many.tsv
render=("$virelo" render "$examples/ventas.rep" --data many.tsv -o 'p-%03d.png' --dpi 10)

python3 "$here/progress_pty.py" files.out "${render[@]}" >tty.err || fail "render on a terminal: $(cat tty.err)"
pages=$(wc -l <files.out)
[ "$pages" -gt 5 ] || fail "the report has $pages pages, too few to count"
grep -q "virelo: $pages pages written" tty.err || fail "no count of $pages pages on the terminal: $(od -c tty.err | head)"
# The count is cleared for the summary, which follows on the same line.
grep -q $'\r *\rvirelo: wrote '"$pages"' pages' tty.err || fail "the count is not cleared: $(od -c tty.err | tail -5)"

# Pages an earlier render left, beyond this one's, are not counted.
touch -d '1 hour ago' p-*.png
for extra in 1 2 3; do cp p-001.png "$(printf 'p-%03d.png' $((pages + extra)))"; touch -d '1 hour ago' p-*.png; done
python3 "$here/progress_pty.py" files.out "${render[@]}" >again.err
grep -q "virelo: $pages pages written" again.err || fail "rewritten pages: $(tr '\r' '\n' <again.err)"
grep -q "virelo: $((pages + 1)) pages written" again.err && fail "an old page counted: $(tr '\r' '\n' <again.err)"

python3 "$here/progress_pty.py" files.out "${render[@]}" --quiet >quiet.err || fail "--quiet: $(cat quiet.err)"
grep -q 'pages written' quiet.err && fail "--quiet shows the count: $(cat quiet.err)"
grep -q "wrote $pages pages" quiet.err || fail "--quiet hides the summary: $(cat quiet.err)"
"${render[@]}" >/dev/null 2>pipe.err || fail "render into a pipe: $(cat pipe.err)"
grep -q 'pages written' pipe.err && fail "a count on a pipe: $(cat pipe.err)"
grep -q $'\r' pipe.err && fail "terminal control on a pipe: $(od -c pipe.err | head -3)"

[ "$failures" -eq 0 ] && echo "progress: all checks passed"
exit $((failures > 0))
