#!/bin/sh
# Runs a command on a desktop of its own: a virtual X server (Xvfb) with a window manager
# (openbox) that places, stacks and minimises windows as a user's desktop does, in throwaway XDG
# folders. The command starts once the window manager has taken the screen; both end with it.
set -eu
exec xvfb-run -a -s "-screen 0 1600x1200x24" sh -c '
  openbox --sm-disable >/dev/null 2>&1 &
  wm=$!
  trap "kill $wm 2>/dev/null" EXIT
  # The window manager has taken the screen: its check window is on the root window.
  tries=0
  until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
    tries=$((tries + 1))
    [ "$tries" -lt 200 ] || { echo "openbox did not start" >&2; exit 1; }
    sleep 0.05
  done
  export QT_QPA_PLATFORM=xcb
  "$@"' sh "$@"
