#!/usr/bin/env bash
# Start-up of a C host that exports an empty report to PDF: median wall time,
# median peak RSS and the libraries mapped, over RUNS runs. A benchmark, not a
# test: run it on a quiet machine.
#
#   bash bench/startup.sh [HOST]      (default: build/bench/virelo_startup_host)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
host=${1:-$here/../build/bench/virelo_startup_host}
runs=${RUNS:-10}
[ -x "$host" ] || { echo "startup: no $host (ninja -C build virelo_startup_host)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "startup: /usr/bin/time is missing (package time)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# No display: a host exporting a file never needs one.
unset DISPLAY WAYLAND_DISPLAY

"$host" "$work/warm.pdf" >/dev/null  # the page cache, not the first run, is what a host meets
for ((i = 1; i <= runs; i++)); do
  start=$EPOCHREALTIME
  out=$(/usr/bin/time -f %M -o "$work/rss" "$host" "$work/empty.pdf")
  end=$EPOCHREALTIME
  libs=$(sed -n 's/.*libraries=\([0-9]*\).*/\1/p' <<<"$out")
  echo "$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.2f", (e - s) * 1000 }') $(tail -n 1 "$work/rss") $libs" >>"$work/runs"
done

median() {
  sort -g -k "$1,$1" "$work/runs" | awk -v c="$1" '{ v[NR] = $c } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
echo "startup: $runs runs, medians; $(nproc) CPUs, $(uname -sr)"
printf 'wall %s ms, peak RSS %.1f MiB, %s libraries mapped\n' "$(median 1)" "$(awk -v k="$(median 2)" 'BEGIN { print k / 1024 }')" "$(median 3)"
