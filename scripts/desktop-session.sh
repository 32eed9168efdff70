#!/usr/bin/env bash
# Runs a command inside a private desktop session: Xvfb (24-bit screen), a D-Bus session bus,
# PulseAudio with a null sink and a pipe source, and an unlocked gnome-keyring, all under a
# temporary HOME so nothing of the real user's is touched. Stand-ins for what a container lacks
# (scripts/desktop-standins.py): a StatusNotifierWatcher for tray icons on the session bus, and a
# private system bus (DBUS_SYSTEM_BUS_ADDRESS) with a login manager whose sleep signals tests
# trigger through scripts/desktop-ctl.py. Everything is torn down afterwards.
# Usage: scripts/desktop-session.sh COMMAND [ARGS...]; exits with the command's status.
set -euo pipefail
(($#)) || { echo "usage: $0 COMMAND [ARGS...]" >&2; exit 2; }

session_dir=$(mktemp -d /tmp/kavel-desktop.XXXXXX)
export HOME=$session_dir/home XDG_RUNTIME_DIR=$session_dir/run
export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share XDG_CACHE_HOME=$session_dir/cache
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
chmod 700 "$XDG_RUNTIME_DIR"
# WebKit paints blank under Xvfb with its compositing and DMA-BUF paths.
export WEBKIT_DISABLE_COMPOSITING_MODE=1 WEBKIT_DISABLE_DMABUF_RENDERER=1 NO_AT_BRIDGE=1
export KAVEL_AUDIO_PIPE=$session_dir/mic.pipe

pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$session_dir"
}
trap cleanup EXIT

# A test run without one of the services would fail in ways that hide the cause: stop instead.
fail() {
  echo "desktop-session: $1 did not come up; its log:" >&2
  tail -n 20 "$2" >&2 2>/dev/null || true
  exit 1
}

# X server on the first free display number.
display=99
while [[ -e /tmp/.X11-unix/X$display || -e /tmp/.X$display-lock ]]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >"$session_dir/xvfb.log" 2>&1 &
pids+=($!)
export DISPLAY=:$display
for _ in $(seq 100); do [[ -e /tmp/.X11-unix/X$display ]] && break; sleep 0.05; done
[[ -e /tmp/.X11-unix/X$display ]] || fail "Xvfb on :$display" "$session_dir/xvfb.log"
echo "desktop-session: private desktop on DISPLAY=:$display" >&2
echo "desktop-session: microphone pipe $KAVEL_AUDIO_PIPE (16 kHz mono, 16-bit little-endian samples)" >&2

# A private system bus with the login-manager stand-in.
standins=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/desktop-standins.py
system_bus=$session_dir/system_bus_socket
dbus-daemon --session --nofork --nopidfile --address="unix:path=$system_bus" \
  >"$session_dir/system-bus.log" 2>&1 &
pids+=($!)
export DBUS_SYSTEM_BUS_ADDRESS=unix:path=$system_bus
for _ in $(seq 100); do [[ -S $system_bus ]] && break; sleep 0.05; done
[[ -S $system_bus ]] || fail "the system bus" "$session_dir/system-bus.log"
/usr/bin/python3 "$standins" logind >"$session_dir/logind.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  gdbus introspect --system --dest org.freedesktop.login1 --object-path /org/freedesktop/login1 \
    >/dev/null 2>&1 && break
  sleep 0.05
done
export KAVEL_STANDINS=$standins

inner=$(cat <<'INNER'
set -euo pipefail
fail() {
  echo "desktop-session: $1 did not come up; its log:" >&2
  tail -n 20 "$2" >&2 2>/dev/null || true
  exit 1
}
[[ -n ${DBUS_SESSION_BUS_ADDRESS:-} ]] || fail "the session bus" /dev/null
# PulseAudio: a null sink as output and a pipe source as microphone.
pulseaudio --daemonize=no --exit-idle-time=-1 --disallow-exit -n \
  --load="module-native-protocol-unix" \
  --load="module-null-sink sink_name=kavel_speaker" \
  --load="module-pipe-source source_name=kavel_mic file=$KAVEL_AUDIO_PIPE format=s16le rate=16000 channels=1" \
  >"$HOME/../pulse.log" 2>&1 &
pulse=$!
for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.05; done
pactl info >/dev/null 2>&1 || fail PulseAudio "$HOME/../pulse.log"
pactl set-default-source kavel_mic >/dev/null 2>&1 || true
# An unlocked login keyring for the Secret Service.
eval "$(head -c 12 /dev/urandom | base64 | gnome-keyring-daemon --daemonize --unlock --components=secrets 2>/dev/null)" || true
export GNOME_KEYRING_CONTROL SSH_AUTH_SOCK 2>/dev/null || true
# The tray's StatusNotifierWatcher.
/usr/bin/python3 "$KAVEL_STANDINS" watcher >"$HOME/../watcher.log" 2>&1 &
watcher=$!
for _ in $(seq 100); do
  gdbus introspect --session --dest org.kde.StatusNotifierWatcher --object-path /StatusNotifierWatcher \
    >/dev/null 2>&1 && break
  sleep 0.05
done
status=0
"$@" || status=$?
kill "$pulse" "$watcher" 2>/dev/null || true
exit $status
INNER
)
set +e
dbus-run-session -- bash -c "$inner" desktop-session "$@"
status=$?
set -e
exit $status
