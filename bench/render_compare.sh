#!/usr/bin/env bash
# The list report rendered to PDF by Virelo and by the two peer scripts, side
# by side at 10,000 and 100,000 records: median seconds (as each program
# reports them: storing the records plus writing the PDF, without process
# start-up) and median peak RSS over RUNS runs, then the ratios against the
# targets. A benchmark, not a test: run it on a quiet machine.
#
#   bash bench/render_compare.sh [BUILD_DIR]      (default: build/)
#   RUNS=5 SIZES="10000 100000" bash bench/render_compare.sh build-release
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
runs=${RUNS:-5}
sizes=${SIZES:-10000 100000}
driver=$build/bench/virelo_render_driver
peers=${PEERS:-$(cd "$here/../.." && pwd)/shared/peer}  # the shared folder beside the project
python=/usr/bin/python3

[ -x "$driver" ] || { echo "render_compare: no $driver (ninja -C $build virelo_render_driver)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "render_compare: /usr/bin/time is missing (package time)" >&2; exit 1; }
for script in rl_bench.py rl_platypus.py; do
  [ -f "$peers/$script" ] || { echo "render_compare: no $peers/$script" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# run NAME N COMMAND...: one run; appends "seconds rss_kb pages" to $work/NAME-N.
run() {
  local name=$1 n=$2
  shift 2
  local out
  if ! out=$(/usr/bin/time -f %M -o "$work/rss" "$@" 2>"$work/err"); then
    echo "render_compare: $name $n failed: $(cat "$work/err")" >&2
    exit 1
  fi
  local seconds pages
  seconds=$(sed -n 's/.*seconds=\([0-9.]*\).*/\1/p' <<<"$out")
  pages=$(sed -n 's/.*pages=\([0-9]*\).*/\1/p' <<<"$out")
  [ -n "$seconds" ] || { echo "render_compare: $name printed no seconds: $out" >&2; exit 1; }
  echo "$seconds $(tail -n 1 "$work/rss") $pages" >>"$work/$name-$n"
}

# median FILE COLUMN
median() {
  sort -g -k "$2,$2" "$1" | awk -v c="$2" '{ v[NR] = $c } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

for n in $sizes; do
  for ((i = 1; i <= runs; i++)); do
    # Interleaved, so that a slow spell of the machine hits all three alike.
    run virelo "$n" "$driver" "$here/listado.rep" "$n" "$work/virelo.pdf"
    run canvas "$n" "$python" "$peers/rl_bench.py" "$n" "$work/canvas.pdf"
    run platypus "$n" "$python" "$peers/rl_platypus.py" "$n" "$work/platypus.pdf"
  done
done

echo "render_compare: $runs runs each, medians; $(nproc) CPUs, $(uname -sr)"
printf '%-9s %-10s %10s %12s %7s\n' records program seconds "peak RSS MB" pages
for n in $sizes; do
  for name in virelo canvas platypus; do
    f=$work/$name-$n
    printf '%-9s %-10s %10.3f %12.1f %7s\n' "$n" "$name" "$(median "$f" 1)" "$(awk -v k="$(median "$f" 2)" 'BEGIN { print k / 1024 }')" \
      "$(median "$f" 3)"
  done
done

# check LABEL VALUE OP LIMIT: prints the figure and whether it meets the target.
failed=0
check() {
  local verdict
  verdict=$(awk -v v="$2" -v l="$4" -v op="$3" 'BEGIN { ok = (op == ">=") ? v >= l : v <= l; print ok ? "ok" : "MISSED" }')
  printf '%-44s %8.2f  target %s %s  %s\n' "$1" "$2" "$3" "$4" "$verdict"
  [ "$verdict" = ok ] || failed=1
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { print a / b }'; }

small=${sizes%% *}
large=${sizes##* }
v_small=$(median "$work/virelo-$small" 1)
v_large=$(median "$work/virelo-$large" 1)
echo
check "canvas script / Virelo, seconds at $large" "$(ratio "$(median "$work/canvas-$large" 1)" "$v_large")" ">=" 1.2
check "platypus script / Virelo, seconds at $large" "$(ratio "$(median "$work/platypus-$large" 1)" "$v_large")" ">=" 20
check "Virelo time($large) / time($small)" "$(ratio "$v_large" "$v_small")" "<=" 11
for n in $sizes; do
  check "Virelo peak RSS at $n, MB" "$(awk -v k="$(median "$work/virelo-$n" 2)" 'BEGIN { print k / 1024 }')" "<=" 64
done
exit $failed
