#!/bin/sh
# Runs a command on a Wayland desktop of its own: weston on its headless back end (no screen, no
# input devices), in a throwaway runtime folder. The command starts once weston listens; weston
# ends with it.
set -eu
runtime=$(mktemp -d)
chmod 700 "$runtime"
XDG_RUNTIME_DIR="$runtime" weston --backend=headless-backend.so --socket=vantor-test --width=1600 --height=1200 \
  --idle-time=0 >"$runtime/weston.log" 2>&1 &
weston=$!
trap 'kill $weston 2>/dev/null; wait $weston 2>/dev/null; rm -rf "$runtime"' EXIT INT TERM
tries=0
until [ -S "$runtime/vantor-test" ]; do
  tries=$((tries + 1))
  [ "$tries" -lt 200 ] || { echo "weston did not start:" >&2; cat "$runtime/weston.log" >&2; exit 1; }
  sleep 0.05
done
# An absolute socket path: the command may give itself a runtime folder of its own.
export WAYLAND_DISPLAY="$runtime/vantor-test" QT_QPA_PLATFORM=wayland
# Qt 6.4's Wayland plugin crashes in its text input (QWaylandInputDevice::textInput) on a
# compositor with no input device at all, as the headless one is; a desktop always has one.
export QT_IM_MODULE=compose
"$@"
