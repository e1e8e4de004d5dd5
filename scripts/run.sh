#!/usr/bin/env bash
# The main job on a fresh Debian 12 machine: installs what is needed (apt-get), builds Vantor+
# and, where a display is available, opens the app's screen; otherwise renders a Top 100
# collage against the embedded local service. It says which it did and how to get the other.
# `--render` renders even with a display; extra arguments go to `vantor render` (for example
# --layout 2 --style 5) and render as well.
set -euo pipefail
cd "$(dirname "$0")/.."
case "${1:-}" in
-h|--help)
  cat <<'USAGE'
usage: bash scripts/run.sh                    install, build, open the screen (a collage without a display)
       bash scripts/run.sh --render [ARG...]  install, build, render a Top 100 collage into ./collage.png
       bash scripts/run.sh ARG...             the same, with ARG... passed on to `vantor render`
                                              (for example --layout 2 --style 9)
Installs what is missing with apt-get and builds into build-release/ first.
USAGE
  exit 0
  ;;
esac
render=0
if [ "${1:-}" = "--render" ]; then render=1; shift; fi
[ $# -gt 0 ] && render=1
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then render=1; display=0; else display=1; fi

bash scripts/install-deps.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTOR_TESTS=OFF -DVANTOR_BENCH=OFF
if [ "$render" -eq 0 ]; then
  cmake --build build-release -j"$(nproc)" --target vantor vantor-service vantor-screen
  echo "Opening the Vantor+ screen (a display is available)."
  echo "For a collage without the screen: bash scripts/run.sh --render"
  exec build-release/src/cli/vantor </dev/null
fi
cmake --build build-release -j"$(nproc)" --target vantor vantor-service
if [ "$display" -eq 0 ]; then
  echo "No display (DISPLAY and WAYLAND_DISPLAY are unset): rendering the collage headless."
  echo "To open the screen instead, run this where a display is available, with no arguments."
else
  echo "Rendering the collage headless; to open the screen, run bash scripts/run.sh with no arguments."
fi
exec build-release/src/cli/vantor render --list 100 --out "$PWD/collage.png" "$@" </dev/null
