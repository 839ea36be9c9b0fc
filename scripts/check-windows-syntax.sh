#!/usr/bin/env bash
# Compiles the shared code for 32-bit Windows (mingw-w64 i686) without
# linking, so that nothing system-specific creeps into it: every portable
# .cpp of definition, runtime, engine, render, platform and library. Left out:
# the per-system files (_posix, _cups, _gtk, _fontconfig, and the Windows ones,
# _win32 and _gdi, which the cross build compiles in full), the cairo backends
# and the backends of libraries the Windows build does without (libdeflate,
# gdk-pixbuf).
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
ln -s /usr/include/zint.h "$third/zint.h"
ln -s /usr/include/nlohmann "$third/nlohmann"
for h in /usr/include/uemf*.h /usr/include/uwmf*.h /usr/include/upmf*.h; do ln -s "$h" "$third/"; done

files=()
for dir in definition runtime engine render render/pdf platform library; do
  for f in "$root/src/$dir"/*.cpp; do
    name=${f#"$root/src/"}
    case "$name" in
      *_posix.cpp | *_cups.cpp | *_gtk.cpp | *_fontconfig.cpp | *_win32.cpp | *_gdi.cpp) continue ;;
      render/canvas_cairo.cpp | render/canvas_png.cpp | render/canvas_window.cpp) continue ;;
      platform/pictures_bitmap_pixbuf.cpp | render/pdf/deflate_libdeflate.cpp) continue ;;
    esac
    files+=("$f")
  done
done

# One compiler per file, side by side; each failure prints its file.
export cxx root third
printf '%s\0' "${files[@]}" | xargs -0 -P "$(nproc)" -n 1 bash -c '
  "$cxx" -std=c++20 -fsyntax-only -Wall -Wextra -Werror -DVIRELO_BUILDING -DVIRELO_DEF_EXPORTS \
    -I"$root/src" -I"$root/include" -isystem "$third" -isystem "$third/harfbuzz" "$1" \
    || { echo "FAIL ${1#"$root/"}"; exit 1; }' _
status=$?
echo "check-windows-syntax: ${#files[@]} files compiled for i686-w64-mingw32"
exit $((status == 0 ? 0 : 1))
