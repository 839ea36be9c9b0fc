#!/usr/bin/env bash
# Virelo.dll exports the thirteen at ordinals 1-13 under their undecorated
# names, then the Virelo* extensions, and nothing else; it and virelo.exe
# import only the system's own DLLs (no compiler runtime to ship beside them).
# usage: dll_exports.sh Virelo.dll virelo.exe
set -u
dll=$1
exe=$2
objdump=i686-w64-mingw32-objdump
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

table=$($objdump -p "$dll")
# Rows of the name table: "[index] name", the index counted from the ordinal base.
base=$(awk '/^Ordinal Base/ {print $3; exit}' <<<"$table")
exports=$(awk '/\[Ordinal\/Name Pointer\] Table/ {on=1; next} on && /^[ \t]*\[/ {print} on && /^$/ {on=0}' <<<"$table")
[ -n "$exports" ] && [ -n "$base" ] || fail "no export table read from $dll"
ordinal_of() {
  awk -v n="$1" -v base="${base:-0}" '$NF == n && match($0, /[0-9]+/) { print substr($0, RSTART, RLENGTH) + base }' <<<"$exports"
}

thirteen=(SetFont SetPage SetPrinter InitReport FindBand ItemCount FindItem ItemInfo AgrItem
          NewRep PreviewRep PrintRep AbrirCaja)
for i in "${!thirteen[@]}"; do
  name=${thirteen[$i]}
  got=$(ordinal_of "$name")
  [ "$got" = $((i + 1)) ] || fail "$name at ordinal '${got}', wanted $((i + 1))"
done
# Extensions keep their ordinals once published.
declare -A extensions=([VireloSetMessageSink]=14 [VireloExportPdf]=15 [VireloExportPng]=16
                       [VireloDescribeReport]=17 [VireloCheckDefinition]=18
                       [VireloPrintReport]=19 [VireloWaitPrintJob]=20
                       [VireloFindPrinter]=21 [VireloSetPrintServerDeadline]=22
                       [VireloPreviewFollow]=23)
for name in "${!extensions[@]}"; do
  got=$(ordinal_of "$name")
  [ "$got" = "${extensions[$name]}" ] || fail "$name at ordinal '${got}', wanted ${extensions[$name]}"
done
while read -r name; do
  [ -n "$name" ] || continue
  case " ${thirteen[*]} " in *" $name "*) continue ;; esac
  if [[ $name =~ ^Virelo[A-Za-z0-9]+$ ]]; then
    [ "$(ordinal_of "$name")" -gt 13 ] || fail "$name takes one of the first thirteen ordinals"
  else
    fail "unexpected export '$name' (a decorated or internal name)"
  fi
done < <(awk '{print $NF}' <<<"$exports")
grep -q "Name .*Virelo.dll" <<<"$table" || fail "the export module is not named Virelo.dll"

# Imports: the system's DLLs only.
system_dlls='^(KERNEL32|USER32|GDI32|WINSPOOL|COMDLG32|COMCTL32|ADVAPI32|SHELL32|ole32|msimg32|msvcrt|api-ms-win-[a-z0-9-]+)\.(dll|drv)$'
for file in "$dll" "$exe"; do
  imports=$($objdump -p "$file" | awk '/DLL Name:/ {print $3}')
  [ -n "$imports" ] || fail "no imports read from $file"
  while read -r name; do
    [ "$name" = Virelo.dll ] && [ "$file" = "$exe" ] && continue
    grep -qiE "$system_dlls" <<<"$name" || fail "$(basename "$file") imports $name"
  done <<<"$imports"
  echo "$(basename "$file") imports:" $imports
done

[ $failures -eq 0 ] || { echo "$failures problem(s)"; exit 1; }
echo "exports:" $(awk '{print $NF}' <<<"$exports")
