#!/usr/bin/env bash
# The Windows release as a shop gets it: the zip made twice from this build
# is the same bytes; it holds what it should, stripped, with no build path
# and no build time in the PE headers; unpacked into a brand-new wine
# prefix, a host built from the zip's header and Virelo.lib alone and the
# zip's virelo.exe run from there, on the zip's DLL and no other.
# usage: package.sh SOURCE_DIR BUILD_DIR WORK_DIR CC
set -u
src=$1 build=$2 work=$3 cc=$4
fail() { echo "FAIL: $*"; exit 1; }

rm -rf "$work"
mkdir -p "$work/a" "$work/b"
prefix=$work/wine
stop_wine() { bash "$src/scripts/wine-run.sh" --prefix "$prefix" --stop; }
trap stop_wine EXIT

# A fixed date, so that the PE header's stamp is known here.
export SOURCE_DATE_EPOCH=1700000000
zip_a=$(bash "$src/scripts/package-windows.sh" --no-build --out "$work/a" "$build") || fail "package-windows.sh failed"
zip_b=$(bash "$src/scripts/package-windows.sh" --no-build --out "$work/b" "$build") || fail "package-windows.sh failed again"
cmp -s "$zip_a" "$zip_b" || fail "two zips from the same build differ"
name=$(basename "$zip_a" .zip)
case $name in virelo-[0-9]*.[0-9]*.[0-9]*-win32) ;; *) fail "zip named $name" ;; esac

unpacked=$prefix/drive_c/virelo
mkdir -p "$prefix/drive_c"
python3 -m zipfile -e "$zip_a" "$work/unzipped" || fail "the zip does not unpack"
[ "$(ls "$work/unzipped")" = "$name" ] || fail "the zip has more than one top folder: $(ls "$work/unzipped")"
root=$work/unzipped/$name

expected="LEEME.txt README.md Virelo.dll Virelo.lib delphi/Virelo.pas docs/cookbook.md docs/language.md
include/virelo/virelo.h include/virelo/virelo_ext.h vb6/Virelo.bas virelo.exe"
for f in $expected; do [ -s "$root/$f" ] || fail "$f is not in the zip"; done
for rel in delphi/Virelo.pas vb6/Virelo.bas; do
  cmp -s "$src/bindings/$rel" "$root/$rel" || fail "$rel is not the source's bindings/$rel"
done
hidden=$(cd "$root" && find . -name '.*' ! -name . | sort)
[ -z "$hidden" ] || fail "the zip holds the sources' own files: $hidden"
cmp -s "$build/src/Virelo.lib" "$root/Virelo.lib" || fail "Virelo.lib is not the build's"
# The documents' links lead to files of the zip.
for doc in "$root/docs/cookbook.md" "$root/docs/language.md"; do
  while read -r link; do
    [ -e "$(dirname "$doc")/$link" ] || fail "$(basename "$doc") links to $link, not in the zip"
  done < <(grep -o '](\([^)#:]*\))' "$doc" | sed 's/^](//; s/)$//')
done

# LEEME.txt: UTF-8 with its mark, for Notepad, and every line ending CRLF.
[ "$(head -c 3 "$root/LEEME.txt" | od -An -tx1 | tr -d ' ')" = efbbbf ] || fail "LEEME.txt lacks the UTF-8 mark"
lines=$(wc -l <"$root/LEEME.txt")
crlf=$(grep -c $'\r$' "$root/LEEME.txt")
{ [ "$lines" -gt 0 ] && [ "$lines" -eq "$crlf" ]; } || fail "LEEME.txt: $crlf of $lines lines end in CRLF"
iconv -f UTF-8 -t UTF-8 "$root/LEEME.txt" >/dev/null || fail "LEEME.txt is not UTF-8"
grep -q 'AbrirCaja abre solo un dispositivo o un archivo que ya existe' "$root/LEEME.txt" ||
  fail "LEEME.txt does not say that AbrirCaja opens only what exists"

# Stripped, stamped with the release's date, naming neither tree.
cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
# The toolchain's default when the build was not given one.
deps=$(cache_value VIRELO_WINDOWS_DEPS)
deps=${deps:-$src/build-windows-deps}
objdump=$(cache_value CMAKE_OBJDUMP)
for f in Virelo.dll virelo.exe; do
  built=$build/bin/$f
  [ "$(stat -c %s "$root/$f")" -lt "$(stat -c %s "$built")" ] || fail "$f is not smaller than the build's"
  "$objdump" -h "$root/$f" | grep -q '\.debug_' && fail "$f still has debug sections"
  header=$("$objdump" -p "$root/$f" | sed -n 's/^Time\/Date\t\+//p')
  [ "$header" = "$(LC_ALL=C TZ=UTC date -d @1700000000 '+%a %b %e %H:%M:%S %Y')" ] ||
    fail "$f's PE header is dated '$header', not SOURCE_DATE_EPOCH"
  "$objdump" -p "$root/$f" | grep -q 'Time/Date stamp[[:space:]]*[1-9a-f]' && fail "$f's export or import table carries a time"
  if strings -a "$root/$f" | grep -F -e "$build" -e "$src/" -e "$deps/" | head -3 | grep .; then
    fail "$f names the build, the source or the libraries' tree"
  fi
done
echo "ok: Virelo.dll stripped to $(stat -c %s "$root/Virelo.dll") bytes; $name.zip $(stat -c %s "$zip_a") bytes"

# A brand-new prefix, of this test's own.
bash "$src/scripts/wine-run.sh" --prefix "$prefix" --fresh cmd.exe /c exit 0 || fail "no wine prefix"
cp -R "$root" "$unpacked"
mkdir -p "$prefix/drive_c/solo"
# The host, from the zip's header and import library alone.
"$cc" -std=c99 -O1 -I"$unpacked/include" -I"$src/tests/support" "$src/tests/c/c_host.c" "$unpacked/Virelo.lib" \
  -static-libgcc -o "$unpacked/c_host.exe" || fail "the C host does not build from the zip"
cp "$unpacked/c_host.exe" "$prefix/drive_c/solo/"
cp "$src/tests/c/ticket.rep" "$src/tests/c/carta.rep" "$unpacked/"

# Nothing of the build on the way: no PATH of its own, no folder of the
# build as the current one; the loader's log names the DLL it maps.
run() { # run FOLDER PROGRAM ARGS...
  local folder=$1; shift
  (cd "$folder" && env -u WINEPATH -u WINEDLLPATH CUPS_SERVER=/nonexistent/virelo-test/cups.sock DISPLAY= \
    WINEDEBUG=-all,+loaddll bash "$src/scripts/wine-run.sh" --prefix "$prefix" "$@")
}
run "$unpacked" 'C:\virelo\c_host.exe' 'C:\virelo\ticket.rep' 'C:\virelo\carta.rep' >"$work/host.out" 2>"$work/host.err"
status=$?
cat "$work/host.out"
[ "$status" -eq 0 ] || { tail -n 20 "$work/host.err"; fail "the host from the zip exits $status"; }
loaded=$(grep -i 'Loaded L".*virelo\.dll"' "$work/host.err")
echo "$loaded"
{ [ "$(echo "$loaded" | wc -l)" -eq 1 ] && echo "$loaded" | grep -qi 'L"C:\\\\virelo\\\\Virelo\.dll"'; } ||
  fail "the host did not load C:\\virelo\\Virelo.dll alone"

# The same host with no DLL beside it finds none: nothing else offers one.
run "$prefix/drive_c/solo" 'C:\solo\c_host.exe' 'C:\virelo\ticket.rep' 'C:\virelo\carta.rep' >"$work/solo.out" 2>"$work/solo.err"
status=$?
[ "$status" -ne 0 ] || fail "the host ran with no Virelo.dll beside it: one was found elsewhere"
grep -qi 'Loaded L".*virelo\.dll"' "$work/solo.err" && fail "the host alone loaded $(grep -i 'virelo\.dll' "$work/solo.err")"

# The zip's own program, on the zip's examples.
run "$unpacked" 'C:\virelo\virelo.exe' render 'examples\ticket.rep' --data 'examples\ticket.tsv' -o 'C:\virelo\ticket.pdf' \
  >"$work/cli.out" 2>"$work/cli.err" || { cat "$work/cli.out"; tail -n 20 "$work/cli.err"; fail "virelo.exe render failed"; }
[ "$(head -c 5 "$unpacked/ticket.pdf")" = "%PDF-" ] || fail "virelo.exe wrote no PDF"
grep -i 'Loaded L".*virelo\.dll"' "$work/cli.err" | grep -qi 'L"C:\\\\virelo\\\\Virelo\.dll"' ||
  fail "virelo.exe did not load C:\\virelo\\Virelo.dll"
echo "ok: the host and virelo.exe ran from the unpacked zip in a fresh prefix; alone, the host finds no DLL"
# A prefix and two zips are some hundred megabytes: kept only when a check failed.
trap - EXIT
stop_wine
rm -rf "$work"
