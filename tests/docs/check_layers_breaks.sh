#!/usr/bin/env bash
# The layer check catches what it is for: on a copy of the tree with an
# include running up the layers, a module reaching past its ABI header and a
# folder the document does not know, it names each and fails.
set -euo pipefail
root=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/scripts"
cp -r "$root/src" "$root/docs" "$tmp/"
cp "$root/scripts/check-layers.sh" "$tmp/scripts/"
bash "$tmp/scripts/check-layers.sh" >/dev/null || { echo "FAIL the unchanged copy does not pass"; exit 1; }

echo '#include "engine/report.h"' >>"$tmp/src/render/text.h"
echo '#include "platform/messages.h"' >>"$tmp/src/modules/cups/printers_cups.cpp"
mkdir "$tmp/src/reports" && touch "$tmp/src/reports/x.cpp"
set +e
out=$(bash "$tmp/scripts/check-layers.sh" 2>&1)
rc=$?
set -e
echo "$out"
[ "$rc" = 1 ] || { echo "FAIL exit $rc, not 1"; exit 1; }
for want in "render/ may not include engine/" "modules/cups/ may not include platform/" \
            "does not describe src/reports/" "src/reports/ has no row"; do
  grep -qF "$want" <<<"$out" || { echo "FAIL not reported: $want"; exit 1; }
done
echo "PASS"
