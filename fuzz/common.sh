# Sourced by smoke.sh and campaign.sh: finds clang, builds the targets with
# the sanitizers, and lays out their seed corpora.
#   FUZZ_BUILD  build folder (default build-fuzz in the source tree)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${FUZZ_BUILD:-$root/build-fuzz}
targets=(definition extreme_sizes data_file font bmp ico wmf emf png jpg)

find_clang() {
  for cxx in clang++-14 clang++; do
    if command -v "$cxx" >/dev/null; then
      CXX=$(command -v "$cxx")
      CC=$(command -v "${cxx/clang++/clang}")
      return 0
    fi
  done
  return 1
}

build_fuzzers() {
  CC=$CC CXX=$CXX cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVIRELO_FUZZ=ON -DVIRELO_SANITIZE=ON -DVIRELO_BUILD_TESTS=OFF -DVIRELO_BUILD_BENCH=OFF >/dev/null
  ninja -C "$build" -j "${FUZZ_BUILD_JOBS:-6}" fuzzers
}

# Seeds into the folder given: the examples and the test fixtures, a
# definition with its values file as one input ("#>" lines), and the small
# pictures under fuzz/corpus/.
make_seeds() {
  local seeds=$1
  rm -rf "$seeds"
  for t in "${targets[@]}"; do mkdir -p "$seeds/$t"; done
  local rep base
  while IFS= read -r rep; do
    base=$(echo "${rep#$root/}" | tr / _)
    cp "$rep" "$seeds/definition/$base"
    if [ -f "${rep%.rep}.tsv" ]; then
      { awk '!/^#/ && n < 12 { print "#>" $0; n++ }' "${rep%.rep}.tsv"; cat "$rep"; } > "$seeds/definition/${base%.rep}+values.rep"
    fi
  done < <(find "$root/examples" "$root/tests" "$root/bench" -name '*.rep' | sort)
  find "$root/examples" "$root/tests" -name '*.tsv' -exec cp {} "$seeds/data_file/" \;
  local made=$seeds/made
  mkdir -p "$made"
  if [ -x "$build/fuzz/fuzz_make_seeds" ]; then
    ASAN_OPTIONS=detect_leaks=0 "$build/fuzz/fuzz_make_seeds" "$made"
  fi
  # Faces of each outline kind, as fontconfig finds them: TrueType (two
  # with different scripts) and CFF.
  local fonts=()
  for pattern in 'Liberation Sans:fontformat=TrueType' 'DejaVu Sans:fontformat=TrueType' 'Nimbus Sans:fontformat=CFF'; do
    fonts+=("$(fc-match -f '%{file}' "$pattern")")
  done
  ASAN_OPTIONS=detect_leaks=0 "$build/fuzz/fuzz_font_seeds" "$seeds/font" "${fonts[@]}"
  for f in bmp ico wmf emf png jpg; do
    cp "$root/fuzz/corpus/$f/"* "$seeds/$f/" 2>/dev/null || true
    find "$root/tests/fixtures" "$made" -name "*.$f" -exec cp {} "$seeds/$f/" \;
  done
  rm -rf "$made"
}

# The targets' scratch files, in memory where there is room: a folder per
# script run, removed at its end with what crashed processes left in it.
scratch_dir() {
  TMPDIR=$(mktemp -d -p /dev/shm virelo-fuzz.XXXXXX 2>/dev/null || mktemp -d)
  export TMPDIR
  trap 'rm -rf "$TMPDIR"' EXIT
}

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:malloc_context_size=10}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tests/support/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export DISPLAY= CUPS_SERVER=/nonexistent/virelo-fuzz/cups.sock LC_ALL=C.UTF-8

# The flags every run takes. The definition target also takes its dictionary,
# and inputs of at most 2 KB: every clause of the language fits, and an input
# twice the size halves the executions a second.
fuzz_flags() {
  local flags=(-rss_limit_mb=2048 -timeout=10 -print_final_stats=1)
  [ "$1" = definition ] && flags+=("-dict=$root/fuzz/definition.dict" -max_len=2048)
  echo "${flags[@]}"
}
