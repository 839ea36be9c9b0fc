#!/usr/bin/env bash
# Builds the fuzz targets with AddressSanitizer and UndefinedBehaviorSanitizer
# and runs each for a bounded time from the seeds, after replaying every
# reproducer under fuzz/regressions/. Fails on any finding; its input is
# left in build-fuzz/findings/. Skips (exit 0) where there is no clang.
#   FUZZ_SECONDS   seconds per target (default 60)
#   FUZZ_PARALLEL  targets run at once (default 4)
source "$(dirname "$0")/common.sh"
if ! find_clang; then
  echo "fuzz smoke: no clang, skipped"
  exit 0
fi
seconds=${FUZZ_SECONDS:-60}
parallel=${FUZZ_PARALLEL:-4}
build_fuzzers
make_seeds "$build/seeds"
scratch_dir
findings=$build/findings
rm -rf "$findings" "$build/smoke"
mkdir -p "$findings" "$build/smoke"

failed=0
for t in "${targets[@]}"; do
  if compgen -G "$root/fuzz/regressions/$t/*" >/dev/null; then
    if ! "$build/fuzz/fuzz_$t" $(fuzz_flags "$t") "$root/fuzz/regressions/$t/"* >"$build/smoke/$t-regressions.log" 2>&1; then
      echo "fuzz smoke: $t fails on a reproducer under fuzz/regressions/$t (see $build/smoke/$t-regressions.log)"
      failed=1
    fi
  fi
done

run() {
  local t=$1 corpus=$build/smoke/corpus-$1
  mkdir -p "$corpus"
  set +e
  "$build/fuzz/fuzz_$t" $(fuzz_flags "$t") -max_total_time="$seconds" -artifact_prefix="$findings/$t-" \
    "$corpus" "$build/seeds/$t" >"$build/smoke/$t.log" 2>&1
  echo $? >"$build/smoke/$t.status"
}
for t in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n || true; done
  run "$t" &
done
wait
for t in "${targets[@]}"; do
  if [ "$(cat "$build/smoke/$t.status")" = 0 ]; then status=ok; else status=FAILED; failed=1; fi
  stats=$(grep -E '^stat::(number_of_executed_units|average_exec_per_sec)' "$build/smoke/$t.log" | awk '{print $2}' | paste -sd' ')
  echo "fuzz smoke: $t $status (executions, exec/s: ${stats:-none}) log $build/smoke/$t.log"
done
if [ "$failed" -ne 0 ]; then
  ls "$findings"
  exit 1
fi
