#!/usr/bin/env bash
# Runs a command inside a private desktop started from a clean state: a virtual X server
# (Xvfb, display number from -displayfd), a session bus of its own (dbus-run-session), the
# accessibility bus (started by asking the session bus for its address), and openbox. The
# command runs once each part has answered; everything is torn down when it ends.
#
# Exit status: the command's, or 77 (skip) when a needed program is missing, or 70 when the
# desktop did not come up in time.
set -euo pipefail

readonly kSkip=77 kBroken=70
readonly kStartSeconds=15   # bound on each readiness wait

if [[ "${1:-}" == "--inside-session" ]]; then
  shift
  # The accessibility bus: its launcher is started by the session bus on this call (never by
  # us, which would race with that activation).
  gdbus call --session --timeout "$kStartSeconds" --dest org.a11y.Bus --object-path /org/a11y/bus \
    --method org.a11y.Bus.GetAddress >/dev/null || { echo "run-desktop: no accessibility bus" >&2; exit $kBroken; }

  # A window manager that manages (EWMH, activation on request) but binds no keys or buttons,
  # so that it never grabs the input the tests send to applications.
  cat >"$QUELT_DESKTOP_DIR/openbox.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <desktops><number>1</number></desktops>
  <keyboard></keyboard>
  <mouse></mouse>
</openbox_config>
XML
  openbox --sm-disable --config-file "$QUELT_DESKTOP_DIR/openbox.xml" >"$QUELT_DESKTOP_DIR/openbox.log" 2>&1 &
  openbox_pid=$!
  trap 'kill "$openbox_pid" 2>/dev/null || true; wait "$openbox_pid" 2>/dev/null || true' EXIT
  deadline=$((SECONDS + kStartSeconds))
  until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
    if ((SECONDS >= deadline)) || ! kill -0 "$openbox_pid" 2>/dev/null; then
      echo "run-desktop: window manager did not start" >&2
      exit $kBroken
    fi
    sleep 0.02  # poll interval, bounded by the deadline above
  done
  set +e
  "$@"
  status=$?
  exit $status
fi

for tool in Xvfb openbox dbus-run-session gdbus xprop; do
  command -v "$tool" >/dev/null 2>&1 || { echo "run-desktop: $tool not installed (scripts/install-linux-desktop.sh)" >&2; exit $kSkip; }
done

QUELT_DESKTOP_DIR=$(mktemp -d "${TMPDIR:-/tmp}/quelt-desktop.XXXXXX")
export QUELT_DESKTOP_DIR
mkfifo "$QUELT_DESKTOP_DIR/displayfd"
Xvfb -displayfd 5 -screen 0 "${QUELT_DESKTOP_SIZE:-1280x800x24}" -nolisten tcp -noreset \
  5>"$QUELT_DESKTOP_DIR/displayfd" >"$QUELT_DESKTOP_DIR/xvfb.log" 2>&1 &
xvfb_pid=$!
cleanup() {
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  rm -rf "$QUELT_DESKTOP_DIR"
}
trap cleanup EXIT
display=""
read -r -t "$kStartSeconds" display <"$QUELT_DESKTOP_DIR/displayfd" || true
if [[ -z "$display" ]]; then
  echo "run-desktop: Xvfb did not report a display" >&2
  cat "$QUELT_DESKTOP_DIR/xvfb.log" >&2 || true
  exit $kBroken
fi
export DISPLAY=":$display"
# A clean user state: no settings of the user's own desktop leak in, none are written back.
export GSETTINGS_BACKEND=memory GTK_THEME=Adwaita
unset NO_AT_BRIDGE
unset AT_SPI_BUS_ADDRESS DBUS_SESSION_BUS_ADDRESS
export XDG_RUNTIME_DIR="$QUELT_DESKTOP_DIR/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

set +e
dbus-run-session -- "$0" --inside-session "$@"
status=$?
exit $status
