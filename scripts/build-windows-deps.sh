#!/usr/bin/env bash
# Cross-builds the static libraries the 32-bit Windows build needs and Debian
# ships no mingw package of (zint, HarfBuzz with its subsetter and GDI faces,
# libUEMF, FriBidi, GoogleTest), from Debian's own source packages, into one prefix,
# and Free Pascal's win32 cross compiler (in PREFIX/fpc).
# zlib comes from libz-mingw-w64-dev. Safe to run again: a library whose
# stamp names the same version is not built twice.
# usage: build-windows-deps.sh [PREFIX]      (default: build-windows-deps/)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
prefix=$(mkdir -p "${1:-$root/build-windows-deps}" && cd "${1:-$root/build-windows-deps}" && pwd)
src=$prefix/src
mkdir -p "$src" "$prefix/include" "$prefix/lib"
cc=i686-w64-mingw32-gcc-posix
cxx=i686-w64-mingw32-g++-posix
ar=i686-w64-mingw32-ar
jobs=$(nproc)
toolchain=$root/cmake/toolchain-i686-w64-mingw32.cmake

if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi

# apt-get source needs deb-src entries; a machine set up without them gets
# the ones that match its own entries for Debian's archive, in a file of ours.
ensure_sources() {
  if apt-get source --download-only -qq --print-uris zint >/dev/null 2>&1; then return; fi
  local list=/etc/apt/sources.list.d/virelo-src.sources entries
  echo "build-windows-deps: adding source entries beside apt's Debian entries"
  # Made afresh from apt's Release files, which say which entries are Debian's.
  $SUDO rm -f "$list"
  $SUDO apt-get update -qq
  entries=$(bash "$root/scripts/deb-src-entries.sh")
  if [ -z "$entries" ]; then
    echo "build-windows-deps: apt has no entry for Debian's archive to take the sources from" >&2
    exit 1
  fi
  printf '%s\n' "$entries" | $SUDO tee "$list" >/dev/null
  if ! $SUDO apt-get update -qq; then
    $SUDO rm -f "$list"
    echo "build-windows-deps: apt could not read the source entries; $list removed" >&2
    exit 1
  fi
}

# Unpacks the named source package's upstream tarball; prints its folder.
# The version is the one apt-get source takes (the newest of every suite),
# read from the names of the files it fetches.
fetch() {
  local package=$1 files version orig dir
  files=$(apt-get source --print-uris -qq "$package" | awk '{print $2}')
  version=$(sed -n "s/^${package}_\(.*\)\.dsc\$/\1/p" <<<"$files")
  orig=$(grep -m 1 '\.orig\.tar\.' <<<"$files")
  dir=$src/$package-$version
  if [ ! -d "$dir" ]; then
    (cd "$src" && apt-get source --download-only -qq "$package" >/dev/null 2>&1)
    mkdir -p "$dir"
    tar -xf "$src/$orig" -C "$dir" --strip-components=1
  fi
  echo "$dir"
}

# done_already NAME VERSION: true when the stamp says so.
done_already() { [ -f "$prefix/stamps/$1" ] && [ "$(cat "$prefix/stamps/$1")" = "$2" ]; }
stamp() { mkdir -p "$prefix/stamps" && echo "$2" >"$prefix/stamps/$1"; }

ensure_sources
# No folder of this machine in the objects (HarfBuzz's asserts name their
# files): the DLL is the same bytes wherever the sources were unpacked.
flags="-O2 -g0 -w -ffile-prefix-map=$src/="

# Compiles side by side; fails when any of them does.
compile_all() {
  local pids=() pid status=0
  for command in "$@"; do
    bash -c "$command" &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid" || status=1; done
  return $status
}

# zint: the encoder only (no PNG, no Qt, no front end).
dir=$(fetch zint)
if ! done_already zint "$dir $flags"; then
  cmake -S "$dir" -B "$src/zint-build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_C_FLAGS="$flags" -DZINT_STATIC=ON -DZINT_USE_PNG=OFF -DZINT_USE_QT=OFF >/dev/null
  ninja -C "$src/zint-build" -j "$jobs" zint-static >/dev/null
  cp "$dir/backend/zint.h" "$prefix/include/"
  cp "$src/zint-build/backend/libzint-static.a" "$prefix/lib/libzint.a"
  stamp zint "$dir $flags"
fi

# HarfBuzz: the one-file builds of the shaper and the subsetter, and the GDI face.
dir=$(fetch harfbuzz)
if ! done_already harfbuzz "$dir $flags"; then
  out=$src/harfbuzz-build
  mkdir -p "$out" "$prefix/include/harfbuzz"
  commands=()
  for unit in harfbuzz harfbuzz-subset hb-gdi; do
    commands+=("$cxx $flags -std=c++11 -DHAVE_GDI -fno-exceptions -fno-rtti -c '$dir/src/$unit.cc' -o '$out/$unit.o'")
  done
  compile_all "${commands[@]}"
  rm -f "$prefix/lib/libharfbuzz.a"
  $ar rcs "$prefix/lib/libharfbuzz.a" "$out"/*.o
  cp "$dir"/src/hb.h "$dir"/src/hb-*.h "$prefix/include/harfbuzz/"
  stamp harfbuzz "$dir $flags"
fi

# libUEMF: the record definitions and safety checks the metafile player uses.
# Its text conversions, which Virelo never calls, are written on iconv, which
# mingw lacks: they get an iconv that knows no encoding (iconv_open fails, as
# it does for an unknown one), so they report failure instead of converting.
dir=$(fetch libuemf)
if ! done_already libuemf "$dir $flags"; then
  out=$src/libuemf-build
  mkdir -p "$out/include"
  cat >"$out/include/iconv.h" <<'EOF'
#include <errno.h>
#include <stddef.h>
typedef void *iconv_t;
static inline iconv_t iconv_open(const char *to, const char *from) {
  (void)to, (void)from;
  errno = EINVAL;
  return (iconv_t)-1;
}
static inline size_t iconv(iconv_t cd, char **in, size_t *inleft, char **out, size_t *outleft) {
  (void)cd, (void)in, (void)inleft, (void)out, (void)outleft;
  errno = EBADF;
  return (size_t)-1;
}
static inline int iconv_close(iconv_t cd) { (void)cd; return 0; }
EOF
  commands=()
  for unit in uemf uemf_endian uemf_safe uemf_utf uwmf uwmf_endian upmf; do
    commands+=("$cc $flags -I'$out/include' -c '$dir/$unit.c' -o '$out/$unit.o'")
  done
  compile_all "${commands[@]}"
  rm -f "$prefix/lib/libuemf.a"
  $ar rcs "$prefix/lib/libuemf.a" "$out"/*.o
  cp "$dir"/uemf*.h "$dir"/uwmf*.h "$dir"/upmf*.h "$prefix/include/"
  stamp libuemf "$dir $flags"
fi

# FriBidi: the bidirectional algorithm for right-to-left text. The release
# tarball carries its Unicode tables already generated; only the version
# header is made here, from its template.
dir=$(fetch fribidi)
if ! done_already fribidi "$dir $flags"; then
  out=$src/fribidi-build
  mkdir -p "$out/include" "$prefix/include/fribidi"
  version=$(sed -n "s/^project(.*version: *'\([0-9.]*\)'.*/\1/p" "$dir/meson.build")
  IFS=. read -r major minor micro <<<"$version"
  interface=$(sed -n "s/^interface_version *= *\([0-9]*\).*/\1/p" "$dir/meson.build" | head -n 1)
  sed -e "s/@PACKAGE@/fribidi/; s/@PACKAGE_NAME@/GNU FriBidi/; s|@PACKAGE_BUGREPORT@||" \
    -e "s/@FRIBIDI_VERSION@/$version/; s/@FRIBIDI_MAJOR_VERSION@/$major/; s/@FRIBIDI_MINOR_VERSION@/$minor/" \
    -e "s/@FRIBIDI_MICRO_VERSION@/$micro/; s/@FRIBIDI_INTERFACE_VERSION@/$interface/g; s/@SIZEOF_INT@/4/" \
    -e "s/@FRIBIDI_MSVC_BUILD_PLACEHOLDER@/#undef FRIBIDI_BUILT_WITH_MSVC/" \
    "$dir/lib/fribidi-config.h.in" >"$out/include/fribidi-config.h"
  defines="-DHAVE_STDLIB_H=1 -DHAVE_STRING_H=1 -DHAVE_MEMSET=1 -DSTDC_HEADERS=1 -DHAVE_STRINGIZE=1"
  commands=()
  for file in "$dir"/lib/fribidi*.c; do
    unit=$(basename "$file" .c)
    commands+=("$cc $flags $defines -I'$out/include' -I'$dir/lib' -c '$file' -o '$out/$unit.o'")
  done
  compile_all "${commands[@]}"
  rm -f "$prefix/lib/libfribidi.a"
  $ar rcs "$prefix/lib/libfribidi.a" "$out"/*.o
  cp "$dir"/lib/fribidi*.h "$out/include/fribidi-config.h" "$prefix/include/fribidi/"
  stamp fribidi "$dir $flags"
fi

# GoogleTest, from the source tree libgtest-dev installs.
gtest=/usr/src/googletest
version=$(dpkg-query -W -f='${Version}' libgtest-dev)
if ! done_already googletest "$version"; then
  cmake -S "$gtest" -B "$src/googletest-build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -Dgtest_disable_pthreads=OFF >/dev/null
  ninja -C "$src/googletest-build" -j "$jobs" install >/dev/null
  stamp googletest "$version"
fi

# Free Pascal's win32 cross compiler, for the Delphi unit's test host; built
# again when Debian's fpc or the recipe changes.
if command -v fpc >/dev/null && dpkg-query -W fpc-source >/dev/null 2>&1; then
  version="$(dpkg-query -W -f='${Version}' fpc-source) $(sha256sum "$root/scripts/build-fpc-win32.sh" | cut -c1-16)"
  if ! done_already fpc "$version"; then
    bash "$root/scripts/build-fpc-win32.sh" "$prefix/fpc"
    stamp fpc "$version"
  fi
else
  echo "build-windows-deps: fpc and fpc-source are not installed: no Pascal cross compiler" >&2
fi

echo "build-windows-deps: static libraries in $prefix"
