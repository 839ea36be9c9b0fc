#!/usr/bin/env bash
# The shared library defines exactly the thirteen exports and the Virelo*
# host extensions: nothing of ours or of the libraries it links leaks out.
# usage: exports.sh LIBVIRELO.so
set -u
lib=$1
symbols=$(nm -D --defined-only "$lib" | awk 'NF >= 3 { sub(/@.*/, "", $3); print $3 }' | sort -u)
[ -n "$symbols" ] || { echo "FAIL no dynamic symbols read from $lib"; exit 1; }

thirteen=(SetFont SetPage SetPrinter InitReport FindBand ItemCount FindItem ItemInfo AgrItem
          NewRep PreviewRep PrintRep AbrirCaja)
failures=0
for name in "${thirteen[@]}" VireloSetMessageSink; do
  if ! grep -qx "$name" <<<"$symbols"; then
    echo "FAIL missing export: $name"
    failures=$((failures + 1))
  fi
done
# The linker's own markers are no symbols of ours.
allowed="$(IFS='|'; echo "${thirteen[*]}")|Virelo[A-Za-z0-9_]+|_init|_fini|_edata|_end|__bss_start"
while read -r name; do
  [ -n "$name" ] || continue
  echo "FAIL unexpected export: $name"
  failures=$((failures + 1))
done < <(grep -vxE "$allowed" <<<"$symbols")

if [ $failures -ne 0 ]; then
  echo "$failures problem(s) in the exports of $lib"
  exit 1
fi
echo "exports of $lib:" $symbols
