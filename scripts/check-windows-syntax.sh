#!/usr/bin/env bash
# Compiles the shared code for 32-bit Windows (mingw-w64 i686) without
# linking, so that nothing system-specific creeps into it: the portable
# source lists of src/sources.cmake, as the build itself reads them. The
# Windows files proper are compiled in full by the cross build.
# usage: check-windows-syntax.sh [SOURCE_DIR]    exit 77 when the compiler is missing
set -uo pipefail
root=$(cd "${1:-$(dirname "$0")/..}" && pwd)
# The posix-threads compiler: the shared code uses std::thread (the Windows
# build links its thread library statically).
cxx=${VIRELO_MINGW_CXX:-i686-w64-mingw32-g++-posix}
command -v "$cxx" >/dev/null || { echo "SKIP: no $cxx (g++-mingw-w64-i686)"; exit 77; }

# Portable third-party headers only, each through a folder of its own that
# holds a link to it: pointing at /usr/include would let the host's system
# headers stand in for the Windows ones.
third=$(mktemp -d)
trap 'rm -rf "$third"' EXIT
ln -s /usr/include/harfbuzz "$third/harfbuzz"
ln -s /usr/include/fribidi "$third/fribidi"
ln -s /usr/include/zint.h "$third/zint.h"
ln -s /usr/include/nlohmann "$third/nlohmann"
for h in /usr/include/uemf*.h /usr/include/uwmf*.h /usr/include/upmf*.h; do ln -s "$h" "$third/"; done

files=()
manifest=$(cmake -DONLY=portable -P "$root/cmake/sources-manifest.cmake") || exit 1
while IFS=$'\t' read -r _ name; do files+=("$root/src/$name"); done <<<"$manifest"
[ ${#files[@]} -gt 0 ] || { echo "FAIL no portable sources listed"; exit 1; }

# One compiler per file, side by side; each failure prints its file.
export cxx root third
printf '%s\0' "${files[@]}" | xargs -0 -P "$(nproc)" -n 1 bash -c '
  "$cxx" -std=c++20 -fsyntax-only -Wall -Wextra -Werror -DVIRELO_BUILDING -DVIRELO_DEF_EXPORTS \
    -I"$root/src" -I"$root/include" -isystem "$third" -isystem "$third/harfbuzz" -isystem "$third/fribidi" "$1" \
    || { echo "FAIL ${1#"$root/"}"; exit 1; }' _
status=$?
echo "check-windows-syntax: ${#files[@]} files compiled for i686-w64-mingw32"
exit $((status == 0 ? 0 : 1))
