#!/usr/bin/env bash
# The main job on a fresh Debian 12 machine: installs what is needed (apt-get),
# builds Vantor+ and renders a Top 100 collage against the embedded local service.
# Extra arguments go to `vantor render` (for example --layout 2 --style 5).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTOR_TESTS=OFF -DVANTOR_BENCH=OFF
cmake --build build-release -j"$(nproc)" --target vantor vantor-service
exec build-release/src/cli/vantor render --list 100 --out "$PWD/collage.png" "$@" </dev/null
