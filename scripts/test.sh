#!/usr/bin/env bash
# Builds everything and runs every test: once normally (then the Debian
# package, installed), once as the 32-bit Windows DLL under wine (then its
# release zip, made again elsewhere), once with AddressSanitizer and
# UndefinedBehaviorSanitizer; the threaded host under ThreadSanitizer; then,
# where clang is found, a short run of each fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

jobs=$(nproc)
run_suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  ninja -C "$dir" -j "$jobs"
  (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 300)
}

echo "== build and test"
# The tests use the build tree: no installed copy of a killed run around.
bash scripts/check-deb.sh --purge
run_suite build -DCMAKE_BUILD_TYPE=RelWithDebInfo

echo "== the Debian package: installed with apt-get, a host built against it by pkg-config, purged"
bash scripts/check-deb.sh build

echo "== build the Windows DLL and test it under wine"
bash scripts/build-windows-deps.sh
run_suite build-windows -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-i686-w64-mingw32.cmake

echo "== the Windows release zip, made again from a second build tree, is the same bytes"
first=$(bash scripts/package-windows.sh --no-build --out build-windows/release build-windows)
cmake -S . -B build-windows-release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-i686-w64-mingw32.cmake -DVIRELO_BUILD_TESTS=OFF >/dev/null
ninja -C build-windows-release -j "$jobs" virelo virelo_cli
second=$(bash scripts/package-windows.sh --no-build --out build-windows-release/release build-windows-release)
cmp "$first" "$second"
echo "$(basename "$first"): $(stat -c %s "$first") bytes, the same from both trees"

echo "== build and test with AddressSanitizer and UndefinedBehaviorSanitizer"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export LSAN_OPTIONS="suppressions=$PWD/tests/support/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
run_suite build-sanitize -DCMAKE_BUILD_TYPE=Debug -DVIRELO_SANITIZE=ON -DVIRELO_BUILD_BENCH=OFF

echo "== two threads at once under ThreadSanitizer (the library and that host only)"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVIRELO_TSAN=ON -DVIRELO_BUILD_BENCH=OFF >/dev/null
ninja -C build-tsan -j "$jobs" virelo_faults_threads_host virelo_faults_threads_longjmp_host
(cd build-tsan && ctest --output-on-failure -R '^faults[.]threads[.]' --timeout 300)

echo "== fuzz targets: a short run of each (where clang is found)"
bash fuzz/smoke.sh
