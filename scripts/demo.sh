#!/usr/bin/env bash
# The main job on a fresh machine: install, build, and render the example
# report to out/ventas.pdf (no printer and no display needed).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C build virelo_cli
mkdir -p out
./build/tools/virelo/virelo render examples/ventas.rep --data examples/ventas.tsv -o out/ventas.pdf
echo "out/ventas.pdf: $(pdfinfo out/ventas.pdf | awk '/^Pages:/ {print $2}') pages"
