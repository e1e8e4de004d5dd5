#!/bin/sh
# Runs a command the way a screen reader meets the app: a private D-Bus session with an
# unlocked keyring and throwaway XDG folders (keyring-session.sh), a virtual X display, and
# the accessibility bus started inside that session.
# Xvfb picks a free display itself and names it once it accepts connections (-displayfd):
# guessing a free number, as xvfb-run -a does, races other X servers started at the same time.
# -noreset: an X server resets when its last client leaves and turns away a client connecting
# meanwhile; on a busy core the app met such a reset at its start ("could not connect to display").
set -eu
here=$(dirname "$0")
exec "$here/../qt/keyring-session.sh" unlocked sh -c '
  ready="$XDG_RUNTIME_DIR/xvfb-display"
  mkfifo "$ready"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$ready" &
  xvfb=$!
  read -r display <"$ready" || true
  if [ -z "$display" ]; then echo "Xvfb did not start" >&2; exit 1; fi
  export DISPLAY=":$display"
  /usr/libexec/at-spi-bus-launcher --launch-immediately &
  bus=$!
  trap "kill $bus 2>/dev/null; wait $bus 2>/dev/null; kill $xvfb 2>/dev/null" EXIT
  "$@"' sh "$@"
