#!/usr/bin/env bash
# The main job on a fresh machine: install, build, and show an example report's definition.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C build virelo_cli
./build/tools/virelo/virelo inspect examples/ventas.rep
