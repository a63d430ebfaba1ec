#!/usr/bin/env bash
# Installs what is missing, builds Vellico and starts it in its program
# folder, $XDG_DATA_HOME/vellico (by default ~/.local/share/vellico), where
# its data files live beside help.txt, the tree icons and the sound.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
build=${VELLICO_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build"
# Prepares the program folder ($XDG_DATA_HOME/vellico) and starts Vellico there.
exec "$build/app/vellico-launch" "$@"
