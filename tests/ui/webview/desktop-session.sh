#!/bin/sh
# Runs a command on a desktop of its own: a virtual X server (Xvfb) with a window manager
# (openbox) that places, stacks and minimises windows as a user's desktop does, with throwaway
# XDG folders (keyring-session.sh). The command starts once the window manager has taken the
# screen; both end with it. Xvfb picks a free display itself and names it once it accepts
# connections (-displayfd), so servers started at the same moment do not race for a number.
set -eu
here=$(dirname "$0")
exec "$here/../../qt/keyring-session.sh" unlocked sh -c '
  ready="$XDG_RUNTIME_DIR/xvfb-display"
  mkfifo "$ready"
  Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$ready" &
  xvfb=$!
  read -r display <"$ready" || true
  if [ -z "$display" ]; then echo "Xvfb did not start" >&2; exit 1; fi
  export DISPLAY=":$display"
  openbox --sm-disable >/dev/null 2>&1 &
  wm=$!
  trap "kill $wm 2>/dev/null; wait $wm 2>/dev/null; kill $xvfb 2>/dev/null" EXIT
  # The window manager has taken the screen: its check window is on the root window.
  tries=0
  until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
    tries=$((tries + 1))
    [ "$tries" -lt 200 ] || { echo "openbox did not start" >&2; exit 1; }
    sleep 0.05
  done
  export QT_QPA_PLATFORM=xcb
  "$@"' sh "$@"
