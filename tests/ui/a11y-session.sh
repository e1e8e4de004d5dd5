#!/bin/sh
# Runs a command the way a screen reader meets the app: a private D-Bus session with an
# unlocked keyring and throwaway XDG folders (keyring-session.sh), a virtual X display, and
# the accessibility bus started inside that session.
set -eu
here=$(dirname "$0")
exec "$here/../qt/keyring-session.sh" unlocked \
  xvfb-run -a -s "-screen 0 1280x1024x24" sh -c '
    /usr/libexec/at-spi-bus-launcher --launch-immediately &
    bus=$!
    trap "kill $bus 2>/dev/null" EXIT
    "$@"' sh "$@"
