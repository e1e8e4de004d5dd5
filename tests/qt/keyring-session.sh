#!/bin/sh
# Runs a command inside a private D-Bus session, with throwaway XDG folders.
#   keyring-session.sh unlocked COMMAND...  with an unlocked gnome-keyring (secrets only)
#   keyring-session.sh locked COMMAND...    gnome-keyring started on demand, never unlocked (no prompt)
#   keyring-session.sh bare COMMAND...      with no secret service running
#   keyring-session.sh none COMMAND...      with no session bus at all
# The keyring daemon and the bus end with the command, which finds the mode in VANTOR_KEYRING_SESSION.
set -eu
mode=$1
shift
export VANTOR_KEYRING_SESSION="$mode"
tmp=$(mktemp -d)
# The keyring daemon notices the bus's end on its own time and may still write its file while the
# folders go: a second pass takes what it wrote, and cleaning up never fails the command.
trap 'rm -rf "$tmp" 2>/dev/null || rm -rf "$tmp" || true' EXIT INT TERM
mkdir -p "$tmp/home" "$tmp/data" "$tmp/config" "$tmp/cache" "$tmp/run"
chmod 700 "$tmp/run"
export HOME="$tmp/home" XDG_DATA_HOME="$tmp/data" XDG_CONFIG_HOME="$tmp/config" XDG_CACHE_HOME="$tmp/cache" XDG_RUNTIME_DIR="$tmp/run"
unset DISPLAY WAYLAND_DISPLAY
case "$mode" in
unlocked)
    dbus-run-session -- sh -c 'eval "$(printf %s throwaway-test-password | gnome-keyring-daemon --unlock --components=secrets)" >/dev/null; exec "$@"' sh "$@"
    ;;
locked)
    dbus-run-session -- "$@"
    ;;
bare)
    # A bus whose service files are ours (none), so nothing can be activated.
    mkdir -p "$tmp/services"
    cat >"$tmp/session.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$tmp/run</listen>
  <servicedir>$tmp/services</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
    dbus-run-session --config-file="$tmp/session.conf" -- "$@"
    ;;
none)
    unset DBUS_SESSION_BUS_ADDRESS
    "$@"
    ;;
*)
    echo "usage: $0 unlocked|locked|bare|none COMMAND..." >&2
    exit 2
    ;;
esac
