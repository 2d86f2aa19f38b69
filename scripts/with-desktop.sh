#!/usr/bin/env bash
# Runs a command inside a private test desktop: an X server (Xvfb), a compositor, a session D-Bus
# and a PulseAudio server whose default sink is a null sink (record nullsink.monitor to hear what
# was played). Everything it starts is stopped by PID when the command ends.
#   scripts/with-desktop.sh COMMAND [ARGS...]
#   TAVELIN_NO_COMPOSITOR=1        without the compositor
#   TAVELIN_SCREEN_SIZE=2400x1300  a screen of another size than 1600x1000
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/sound-server.sh"

session=$(mktemp -d "${TMPDIR:-/tmp}/tavelin-desktop.XXXXXX")
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    stop_sound_server "$session"
    rm -rf "$session" 2>/dev/null || true
}
trap cleanup EXIT

# X server on the first free display number. The server picks it and writes it back, so two
# desktops started at the same moment never take the same one.
Xvfb -displayfd 5 -screen 0 "${TAVELIN_SCREEN_SIZE:-1600x1000}x24" -noreset -nolisten tcp \
    5>"$session/display" >"$session/xvfb.log" 2>&1 &
pids+=($!)
# Benchmarks read the server's CPU from its /proc entry.
export TAVELIN_X_SERVER_PID=$!
for _ in $(seq 200); do [ -s "$session/display" ] && break; sleep 0.05; done
[ -s "$session/display" ] || { echo "with-desktop: Xvfb did not start" >&2; cat "$session/xvfb.log" >&2; exit 1; }
display=":$(head -n1 "$session/display")"
export DISPLAY=$display
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
xdpyinfo >/dev/null 2>&1 || { echo "with-desktop: Xvfb did not start" >&2; cat "$session/xvfb.log" >&2; exit 1; }
if [ "${TAVELIN_NO_COMPOSITOR:-0}" != 1 ]; then
    xcompmgr >"$session/xcompmgr.log" 2>&1 &
    pids+=($!)
fi

# Session bus, for the accessibility bridge of the end-to-end tests.
if command -v dbus-daemon >/dev/null; then
    dbus-daemon --session --fork --nopidfile --print-address=3 --print-pid=4 \
        3>"$session/bus.address" 4>"$session/bus.pid" 2>/dev/null || true
    if [ -s "$session/bus.pid" ]; then
        pids+=("$(cat "$session/bus.pid")")
        DBUS_SESSION_BUS_ADDRESS=$(cat "$session/bus.address")
        export DBUS_SESSION_BUS_ADDRESS
    fi
fi

# Sound server with two null sinks (scripts/sound-server.sh).
export XDG_RUNTIME_DIR="$session/runtime"
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
if ! start_sound_server "$session"; then
    echo "with-desktop: PulseAudio did not start" >&2
    cat "$session/pulse.log" >&2 || true
    exit 1
fi

"$@"
