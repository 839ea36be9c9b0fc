#!/usr/bin/env bash
# Renders the first page of each cookbook example into docs/ (usage: VIRELO;
# default build/tools/virelo/virelo). tests/docs/cookbook.py checks them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
virelo=${1:-$root/build/tools/virelo/virelo}
# The date the pages show is fixed, so the pictures change only with the layout.
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-1798108245}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for name in ticket ventas_departamentos factura etiquetas; do
  "$virelo" render "$root/examples/$name.rep" --data "$root/examples/$name.tsv" -o "$tmp/$name-%d.png" --dpi 90
  cp "$tmp/$name-1.png" "$root/docs/$name-page1.png"
done
