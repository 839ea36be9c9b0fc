#!/usr/bin/env bash
# A long campaign on one target: FUZZ_JOBS fuzzer processes on one shared
# corpus until they have run the given number of executions between them.
# A finding does not end the campaign: its input is kept, the process that
# found it starts again with what it had left to run, and at the end every
# finding is replayed once and grouped by its sanitizer summary. The corpus
# stays in build-fuzz/campaign/TARGET/corpus for the next campaign and is
# merged (reduced to what adds coverage) at the end.
#   bash fuzz/campaign.sh TARGET [EXECUTIONS]     (default 10000000)
#   FUZZ_JOBS     parallel processes (default 12)
#   FUZZ_SECONDS  stop after this long even if the executions are not reached
source "$(dirname "$0")/common.sh"
target=${1:?usage: campaign.sh TARGET [EXECUTIONS]; targets: ${targets[*]}}
runs=${2:-10000000}
jobs=${FUZZ_JOBS:-12}
find_clang || { echo "campaign: needs clang" >&2; exit 1; }
build_fuzzers
dir=$build/campaign/$target
make_seeds "$dir/seeds"
scratch_dir
fuzzer=$build/fuzz/fuzz_$target
logs=$dir/logs/$(date -u +%Y%m%dT%H%M%SZ)
mkdir -p "$dir/corpus" "$dir/findings" "$logs"
[ -n "$(ls -A "$dir/corpus")" ] || cp "$dir/seeds/$target/"* "$dir/corpus/" 2>/dev/null || true

start=$(date +%s)
deadline=$(( start + ${FUZZ_SECONDS:-31536000} ))

# One process's share, run after run until done: a run that ends on a
# finding says how far it got in its final statistics.
worker() {
  local id=$1 left=$(( runs / jobs + (id < runs % jobs ? 1 : 0) )) n=0 done_now log
  while [ "$left" -gt 0 ] && [ "$(date +%s)" -lt "$deadline" ]; do
    log=$logs/worker$id-run$n.log
    "$fuzzer" $(fuzz_flags "$target") -runs="$left" -max_total_time=$(( deadline - $(date +%s) )) \
      -artifact_prefix="$dir/findings/" "$dir/corpus" >"$log" 2>&1 || true
    done_now=$(grep -m1 '^stat::number_of_executed_units:' "$log" | awk '{print $2}' || true)
    [ -n "$done_now" ] && [ "$done_now" -gt 0 ] || done_now=1  # cut off before its statistics
    left=$(( left - done_now ))
    echo "$done_now" >>"$logs/worker$id.count"
    n=$(( n + 1 ))
  done
}
for id in $(seq 0 $(( jobs - 1 ))); do worker "$id" & done
wait
elapsed=$(( $(date +%s) - start ))
executions=$(cat "$logs"/worker*.count | awk '{s += $1} END {print s + 0}')
restarts=$(( $(cat "$logs"/worker*.count | wc -l) - jobs ))
echo "campaign $target: $executions executions in $elapsed s on $jobs jobs" \
     "($(( executions / (elapsed > 0 ? elapsed : 1) )) exec/s), $restarts restarts after findings; logs in $logs"

mkdir -p "$dir/corpus.merged"
"$fuzzer" -merge=1 -rss_limit_mb=2048 -timeout=10 "$dir/corpus.merged" "$dir/corpus" >"$logs/merge.log" 2>&1 &&
  rm -rf "$dir/corpus" && mv "$dir/corpus.merged" "$dir/corpus"
echo "campaign $target: corpus of $(ls "$dir/corpus" | wc -l) inputs"

# One line per kind of finding: how many inputs, the summary, one input.
shopt -s nullglob
declare -A count example
# The summary without its numbers, and the first frame in the library's code.
for f in "$dir/findings/"*; do
  replay=$(timeout 60 "$fuzzer" -rss_limit_mb=2048 -timeout=10 "$f" 2>&1 || true)
  summary=$(grep -m1 -E '^SUMMARY:|runtime error:|ERROR: libFuzzer' <<<"$replay" |
            sed -E 's/==[0-9]+==//; s/\(malloc\([0-9]+\)\)//; s/runtime error: [-+.0-9e]+/runtime error: N/' || true)
  frame=$(grep -m1 -oE ' in virelo::[^(]*.* /[^ ]*/src/[^ ]*' <<<"$replay" | sed -E 's/\(.*\) / /; s|/[^ ]*/src/|src/|' || true)
  summary=${summary:-does not fail when replayed alone}${frame:+ --$frame}
  count[$summary]=$(( ${count[$summary]:-0} + 1 ))
  example[$summary]=$f
done
for s in "${!count[@]}"; do echo "  ${count[$s]} x $s -- e.g. ${example[$s]}"; done
