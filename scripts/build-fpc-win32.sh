#!/usr/bin/env bash
# Builds Free Pascal's i386-win32 cross compiler and the few RTL units a
# console host needs (system, objpas, sysutils and what they use), from the
# installed fpc and fpc-source packages: Debian ships no win32 cross compiler.
# The compiler assembles and links PE files itself, so no binutils are needed.
# usage: build-fpc-win32.sh DEST      (DEST/bin/ppcross386, DEST/units/i386-win32/rtl)
set -euo pipefail
dest=$(mkdir -p "$1" && cd "$1" && pwd)
version=$(fpc -iV)
source=/usr/share/fpcsrc/$version
messages=$(find /usr/lib -path "*/fpc/$version/msg/errore.msg" -print -quit)
[ -d "$source/compiler" ] || { echo "build-fpc-win32: $source is missing (Debian package fpc-source)" >&2; exit 1; }
[ -n "$messages" ] || { echo "build-fpc-win32: errore.msg of fpc $version is missing (Debian package fpc)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
log=$work/log
# Shows the compiler's output only when it fails: the RTL warns by the hundred.
run() { "$@" >"$log" 2>&1 || { tail -40 "$log" >&2; exit 1; }; }

cp -r "$source/compiler" "$source/rtl" "$work/"

# The compiler's message texts are not in fpc-source: msg2inc makes them from
# the installed message file, as the compiler's own makefile does.
mkdir -p "$work/msg2inc"
run fpc -FU"$work/msg2inc" -FE"$work/msg2inc" "$work/compiler/utils/msg2inc.pp"
(cd "$work/compiler" && run "$work/msg2inc/msg2inc" "$messages" msg msg)

mkdir -p "$work/units/compiler" "$dest/bin"
(cd "$work/compiler" &&
  run fpc -O2 -dI386 -dGDB -dBROWSERLOG -Fui386 -Fux86 -Fusystems -Fii386 -Fix86 -Fisystems \
    -FU"$work/units/compiler" -o"$dest/bin/ppcross386.new" pp.pas)
mv "$dest/bin/ppcross386.new" "$dest/bin/ppcross386"

# The RTL: the system unit first (it names no other), then the units a host
# with exceptions uses; the compiler finds the rest of each unit's sources.
units=$dest/units/i386-win32/rtl
rm -rf "$units"
mkdir -p "$units"
r=$work/rtl
rtl_flags=(-n -Twin32 -Pi386 -O2 -FU"$units" -Fu"$units"
  -Fi"$r/inc" -Fi"$r/i386" -Fi"$r/win" -Fi"$r/win/wininc" -Fi"$r/objpas" -Fi"$r/objpas/sysutils"
  -Fu"$r/inc" -Fu"$r/i386" -Fu"$r/win" -Fu"$r/win/wininc" -Fu"$r/objpas" -Fu"$r/win32")
cd "$r/win32"
run "$dest/bin/ppcross386" "${rtl_flags[@]}" -Us -Sg system.pp
for unit in "$r/objpas/objpas.pp" sysinitpas.pp "$r/inc/fpintres.pp" "$r/win/sysutils.pp" "$r/objpas/math.pp"; do
  run "$dest/bin/ppcross386" "${rtl_flags[@]}" "$unit"
done
echo "build-fpc-win32: $dest/bin/ppcross386 ($version), RTL units in $units"
