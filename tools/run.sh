#!/usr/bin/env bash
# Installs what is missing, builds Vellico and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
build=${VELLICO_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build"
if [ -x "$build/app/vellico" ]; then
  exec "$build/app/vellico" "$@"
fi
echo "The libraries are built; the Vellico program itself is not part of the tree yet."
