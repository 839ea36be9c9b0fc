#!/usr/bin/env bash
# The public headers compile alone, in C and in C++, with clang taking the
# part of Visual C++ 6 and 2008 (no <stdint.h> there: no system header at
# all is on the path) and of a current Visual C++ (clang's own freestanding
# headers only), and int32_t is a signed 32-bit type in each. Every other
# compiler still takes <stdint.h>. The same header with a plain
# #include <stdint.h> must fail the old modes, or the check proves nothing.
# usage: old_compiler_headers.sh CLANG INCLUDE_DIR
set -u
clang=$1 include=$2
status=0
fail() { echo "FAIL: $*"; status=1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

declare -A modes=(
  [vc6]="--target=i686-pc-windows-msvc -fms-compatibility-version=12.00 -nostdinc"
  [vc2008]="--target=i686-pc-windows-msvc -fms-compatibility-version=15.00 -nostdinc"
  [vc2010]="--target=i686-pc-windows-msvc -fms-compatibility-version=16.00 -nostdlibinc -ffreestanding"
  [current]="--target=i686-pc-windows-msvc -nostdlibinc -ffreestanding"
)
# compile DIR HEADER LANG MODE [extra flags]: a file that includes only the header.
compile() {
  local dir=$1 header=$2 lang=$3 mode=$4
  shift 4
  # shellcheck disable=SC2086
  printf '#include <virelo/%s>\ntypedef char int32_signed_32[(sizeof(int32_t) == 4 && (int32_t)-1 < 0) ? 1 : -1];\n' \
    "$header" | "$clang" ${modes[$mode]} -x "$lang" -Wall -Werror -I"$dir" "$@" - 2>"$work/err"
}

checked=0
for header in virelo.h virelo_ext.h; do
  for lang in c c++; do
    for mode in vc6 vc2008 vc2010 current; do
      if compile "$include" $header $lang $mode -fsyntax-only; then
        checked=$((checked + 1))
      else
        fail "$header as $lang in $mode mode: $(head -3 "$work/err")"
      fi
    done
  done
done

# Which compilers read <stdint.h>: all but the old Visual C++.
for target in vc6:no vc2008:no vc2010:yes current:yes gnu:yes mingw:yes; do
  mode=${target%:*} wanted=${target#*:}
  case $mode in
    gnu) modes[gnu]="--target=x86_64-linux-gnu -nostdlibinc -ffreestanding" ;;
    mingw) modes[mingw]="--target=i686-w64-mingw32 -nostdlibinc -ffreestanding" ;;
  esac
  if ! compile "$include" virelo.h c "$mode" -M -o "$work/deps"; then
    fail "virelo.h in $mode mode gives no dependencies: $(head -3 "$work/err")"
    continue
  fi
  if grep -q 'stdint\.h' "$work/deps"; then got=yes; else got=no; fi
  [ "$got" = "$wanted" ] || fail "$mode mode: reads <stdint.h>: $got, wanted $wanted"
done

# The check itself: the header as it was, with <stdint.h> for every compiler.
mkdir -p "$work/plain/virelo"
cp "$include"/virelo/*.h "$work/plain/virelo/"
sed -i '/^#if defined(_MSC_VER) && _MSC_VER < 1600/,/^#endif/c\#include <stdint.h>' "$work/plain/virelo/virelo.h"
if grep -q __int32 "$work/plain/virelo/virelo.h"; then
  fail "the plain-include copy still has the old compilers' branch"
else
  for mode in vc6 vc2008; do
    if compile "$work/plain" virelo.h c $mode -fsyntax-only; then
      fail "a header that includes <stdint.h> passed in $mode mode: the check cannot fail"
    elif ! grep -q "'stdint.h' file not found" "$work/err"; then
      fail "the plain include failed in $mode mode for another reason: $(head -3 "$work/err")"
    fi
  done
  compile "$work/plain" virelo.h c current -fsyntax-only || fail "the plain include fails even in the current mode"
fi

[ $status = 0 ] && echo "ok: $checked compilations of the headers alone; <stdint.h> only where it exists; the plain include fails the old modes"
exit $status
