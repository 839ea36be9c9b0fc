#!/usr/bin/env bash
# Metafiles through `virelo render`, a process per run: wall seconds and peak
# resident memory from /usr/bin/time -v, as median and min–max. With a second
# build, the same files through both, run by run in turn.
#
#   bash bench/pictures_bench.sh [BUILD_DIR [BASELINE_BUILD_DIR]]   (default: build/)
#   RUNS=9 bash bench/pictures_bench.sh build build-base
#
#   objects   a WMF that keeps 65,000 objects and creates one more again and
#             again: 100,000 and 300,000 records on one page.
#   uses      an EMF of one polyline of 1,000,000 points (4 MB) drawn by 1, 8
#             and 50 records of one page.
set -euo pipefail
export LC_ALL=C
here=$(cd "$(dirname "$0")" && pwd)
builds=("${1:-$here/../build}")
[ $# -ge 2 ] && builds+=("$2")
runs=${RUNS:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
[ -x /usr/bin/time ] || { echo "pictures_bench: /usr/bin/time is missing (package time)" >&2; exit 1; }

cat > "$work/r.rep" <<'REP'
MEDIDA MILIMETROS
PAPEL 210 600
FUENTE ARIAL 10
BANDA D DETALLE
  ALTO 10
  CAMPO P IMAGEN MARGEN 0 0 ANCHO 25 ALTO 8 AUTOAJUSTE
REP
cases=()
for n in 100000 300000; do
  python3 "$here/metafiles.py" objects "$work/objects-$n.wmf" $n
  printf 'P\n%s\n' "$work/objects-$n.wmf" > "$work/objects-$n.csv"
  cases+=("objects-$n")
done
python3 "$here/metafiles.py" points "$work/points.emf" 1000000
for uses in 1 8 50; do
  { echo P; for ((i = 0; i < uses; i++)); do echo "$work/points.emf"; done; } > "$work/uses-$uses.csv"
  cases+=("uses-$uses")
done

# Prints "median (min–max)" of the numbers on standard input.
stats() { sort -g | awk '{v[NR] = $1} END {printf "%s (%s–%s)", v[int((NR + 1) / 2)], v[1], v[NR]}'; }

printf '%-16s %-40s %-28s %s\n' case build "wall s" "peak RSS MB"
for c in "${cases[@]}"; do
  for b in "${builds[@]}"; do : > "$work/$c.$(basename "$b").t"; done
  for ((r = 0; r < runs; r++)); do
    for b in "${builds[@]}"; do
      /usr/bin/time -f '%e %M' -o "$work/time" "$b/tools/virelo/virelo" render "$work/r.rep" --data "$work/$c.csv" \
        --band D -o "$work/out.pdf" > /dev/null 2>&1 || { echo "pictures_bench: $c failed with $b" >&2; exit 1; }
      cat "$work/time" >> "$work/$c.$(basename "$b").t"
    done
  done
  for b in "${builds[@]}"; do
    t=$work/$c.$(basename "$b").t
    printf '%-16s %-40s %-28s %s\n' "$c" "$b" "$(cut -d' ' -f1 "$t" | stats)" \
      "$(awk '{print $2 / 1000}' "$t" | stats)"
  done
done
