#!/usr/bin/env bash
# The list report rendered to PDF by Virelo and by the peer scripts, and an
# empty report exported from a C host, all in one interleaved run; then the
# medians as a table and one check line per target. A benchmark, not a test:
# run it on a quiet machine. Exits 1 when a target is missed or not measured.
#
# Two times per program: "program s" is what the program reports (storing the
# records plus writing the PDF, without process start-up); "wall s" is the
# whole process, start-up included, timed from outside around /usr/bin/time,
# which also gives the peak RSS. The speed targets are on wall time; the
# linearity targets on program seconds, which start-up does not blur.
#
#   bash bench/render_compare.sh [BUILD_DIR]      (default: build/)
#   RUNS=5 EMPTY_RUNS=25 PLATYPUS=1 bash bench/render_compare.sh build-release
#
#   RUNS          rounds of the whole set (default 5)
#   EMPTY_RUNS    runs of the empty export, spread over the rounds (default 25)
#   VIRELO_SIZES  records for Virelo (default 1000 10000 100000 1000000)
#   PEER_SIZES    records for the two canvas scripts (default 10000 100000)
#   PLATYPUS=1    also the platypus script, at 10000 only (over a minute at 100k)
set -euo pipefail
export LC_ALL=C

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
runs=${RUNS:-5}
empty_runs=${EMPTY_RUNS:-25}
virelo_sizes=${VIRELO_SIZES:-1000 10000 100000 1000000}
peer_sizes=${PEER_SIZES:-10000 100000}
platypus=${PLATYPUS:-0}
driver=$build/bench/virelo_render_driver
empty=$build/bench/virelo_empty_export
peers=${PEERS:-$(cd "$here/../.." && pwd)/shared/peer}  # the shared folder beside the project
python=/usr/bin/python3

for program in "$driver" "$empty"; do
  [ -x "$program" ] || { echo "render_compare: no $program (ninja -C $build $(basename "$program"))" >&2; exit 1; }
done
[ -x /usr/bin/time ] || { echo "render_compare: /usr/bin/time is missing (package time)" >&2; exit 1; }
scripts="rl_bench.py rl_bench_fair.py"
[ "$platypus" = 1 ] && scripts="$scripts rl_platypus.py"
for script in $scripts; do
  [ -f "$peers/$script" ] || { echo "render_compare: no $peers/$script" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# run NAME N COMMAND...: one run; appends "wall_s program_s rss_kb pages" to $work/NAME-N.
run() {
  local name=$1 n=$2
  shift 2
  local out start end
  start=$EPOCHREALTIME
  if ! out=$(/usr/bin/time -f %M -o "$work/rss" "$@" 2>"$work/err"); then
    echo "render_compare: $name $n failed: $(cat "$work/err")" >&2
    exit 1
  fi
  end=$EPOCHREALTIME
  local seconds pages
  seconds=$(sed -n 's/.*seconds=\([0-9.]*\).*/\1/p' <<<"$out")
  pages=$(sed -n 's/.*pages=\([0-9]*\).*/\1/p' <<<"$out")
  [ -n "$seconds" ] || { echo "render_compare: $name printed no seconds: $out" >&2; exit 1; }
  echo "$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }') $seconds $(tail -n 1 "$work/rss") $pages" >>"$work/$name-$n"
}

# median FILE COLUMN
median() {
  sort -g -k "$2,$2" "$1" | awk -v c="$2" '{ v[NR] = $c } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# What the wall figures carry from the measuring itself (as run() measures).
for ((i = 1; i <= 21; i++)); do
  start=$EPOCHREALTIME
  : "$(/usr/bin/time -f %M -o "$work/rss" /bin/true)"
  end=$EPOCHREALTIME
  awk -v a="$start" -v b="$end" 'BEGIN { print b - a }' >>"$work/floor"
done

empty_per_round=$(((empty_runs + runs - 1) / runs))
# The empty export runs between the others, up to its share of the round.
between() {
  if ((empty_done < empty_per_round)); then
    run empty 0 "$empty" "$here/vacio.rep" "$work/empty.pdf"
    empty_done=$((empty_done + 1))
  fi
}
for ((i = 1; i <= runs; i++)); do
  # Interleaved, so that a slow spell of the machine hits every program alike.
  empty_done=0
  for n in $virelo_sizes; do
    run virelo "$n" "$driver" "$here/listado.rep" "$n" "$work/virelo.pdf"
    between
  done
  for n in $peer_sizes; do
    run canvas "$n" "$python" "$peers/rl_bench.py" "$n" "$work/canvas.pdf"
    between
    run levelled "$n" env RL_COMPRESS=1 RL_TTF=1 "$python" "$peers/rl_bench_fair.py" "$n" "$work/levelled.pdf"
    between
  done
  if [ "$platypus" = 1 ]; then
    run platypus 10000 "$python" "$peers/rl_platypus.py" 10000 "$work/platypus.pdf"
  fi
  while ((empty_done < empty_per_round)); do between; done
done

echo "render_compare: medians of $runs runs ($(wc -l <"$work/empty-0") for the empty export);" \
  "$(nproc) CPUs, $(uname -sr)"
echo "levelled: rl_bench_fair.py with RL_COMPRESS=1 RL_TTF=1; empty: $(basename "$empty") on vacio.rep"
printf '%-8s %-9s %9s %10s %12s %13s %7s\n' records program "wall s" "program s" "us/record" "peak RSS MiB" pages
row() {
  local name=$1 n=$2 f=$work/$1-$2
  [ -f "$f" ] || return 0
  local program
  program=$(median "$f" 2)
  printf '%-8s %-9s %9.3f %10.3f %12s %13.1f %7s\n' "$n" "$name" "$(median "$f" 1)" "$program" \
    "$(awk -v s="$program" -v n="$n" 'BEGIN { if (n > 0) printf "%.2f", s / n * 1e6; else print "-" }')" \
    "$(awk -v k="$(median "$f" 3)" 'BEGIN { print k / 1024 }')" "$(median "$f" 4)"
}
row empty 0
for n in $(tr ' ' '\n' <<<"$virelo_sizes $peer_sizes 10000" | sort -gu); do
  for name in virelo canvas levelled platypus; do row "$name" "$n"; done
done
printf 'measuring floor (/usr/bin/time /bin/true), in every wall figure: %.1f ms\n' \
  "$(awk -v s="$(median "$work/floor" 1)" 'BEGIN { print s * 1000 }')"

# check LABEL VALUE OP LIMIT: prints the figure and whether it meets the
# target; an empty VALUE is a figure this run did not measure.
failed=0
check() {
  local verdict
  if [ -z "$2" ]; then
    printf '%-52s %8s  target %s %s  NOT MEASURED\n' "$1" - "$3" "$4"
    failed=1
    return
  fi
  verdict=$(awk -v v="$2" -v l="$4" -v op="$3" 'BEGIN { ok = (op == ">=") ? v >= l : v <= l; print ok ? "ok" : "MISSED" }')
  printf '%-52s %8.2f  target %s %s  %s\n' "$1" "$2" "$3" "$4" "$verdict"
  [ "$verdict" = ok ] || failed=1
}
# figure NAME N COLUMN: the median, or nothing when that size was not run.
figure() { if [ -f "$work/$1-$2" ]; then median "$work/$1-$2" "$3"; fi; }
ratio() { if [ -n "$1" ] && [ -n "$2" ]; then awk -v a="$1" -v b="$2" 'BEGIN { print a / b }'; fi; }
# Time per record at N over time per record at M.
per_record() {
  if [ -n "$1" ] && [ -n "$3" ]; then awk -v a="$1" -v n="$2" -v b="$3" -v m="$4" 'BEGIN { print (a / n) / (b / m) }'; fi
}
mib() { if [ -n "$1" ]; then awk -v k="$1" 'BEGIN { print k / 1024 }'; fi; }
ms() { if [ -n "$1" ]; then awk -v s="$1" 'BEGIN { print s * 1000 }'; fi; }
info() { if [ -n "$2" ]; then printf '%-52s %8.2f  (not a target)\n' "$1" "$2"; fi; }

echo
check "canvas / Virelo, wall at 100000" "$(ratio "$(figure canvas 100000 1)" "$(figure virelo 100000 1)")" ">=" 10
info "canvas / Virelo, program s at 100000" "$(ratio "$(figure canvas 100000 2)" "$(figure virelo 100000 2)")"
check "levelled canvas / Virelo, wall at 100000" "$(ratio "$(figure levelled 100000 1)" "$(figure virelo 100000 1)")" ">=" 12
info "levelled canvas / Virelo, program s at 100000" \
  "$(ratio "$(figure levelled 100000 2)" "$(figure virelo 100000 2)")"
check "Virelo peak RSS at 100000, MiB" "$(mib "$(figure virelo 100000 3)")" "<=" 32
check "canvas / Virelo, wall at 10000 (start-up counts)" "$(ratio "$(figure canvas 10000 1)" "$(figure virelo 10000 1)")" ">=" 8
info "levelled canvas / Virelo, wall at 10000" "$(ratio "$(figure levelled 10000 1)" "$(figure virelo 10000 1)")"
info "platypus / Virelo, wall at 10000" "$(ratio "$(figure platypus 10000 1)" "$(figure virelo 10000 1)")"
check "Virelo time per record, 1000000 over 100000" \
  "$(per_record "$(figure virelo 1000000 2)" 1000000 "$(figure virelo 100000 2)" 100000)" "<=" 1.5
check "Virelo time per record, 100000 over 10000" \
  "$(per_record "$(figure virelo 100000 2)" 100000 "$(figure virelo 10000 2)" 10000)" "<=" 1.5
check "empty export from C, wall ms" "$(ms "$(figure empty 0 1)")" "<=" 20
check "empty export from C, peak RSS MiB" "$(mib "$(figure empty 0 3)")" "<=" 16
exit $failed
