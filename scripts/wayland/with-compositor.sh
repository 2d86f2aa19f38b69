#!/usr/bin/env bash
# Runs a command inside a private Wayland session on a real headless compositor: the compositor
# with a virtual monitor of 1280x800 and its XWayland, a session D-Bus, what the compositor needs
# to be driven by tests (PipeWire for mutter's screen casts), and a PulseAudio server whose
# default sink is a null sink (record nullsink.monitor to hear what was played). Everything it
# starts is stopped by PID when the command ends.
#   scripts/wayland/with-compositor.sh mutter|kwin COMMAND [ARGS...]
#   TAVELIN_WAYLAND_SCALE=2        kwin's output at that scale (its 1280x800 in logical pixels)
# The command finds WAYLAND_DISPLAY and XDG_RUNTIME_DIR set, TAVELIN_COMPOSITOR naming the
# compositor, and TAVELIN_XWAYLAND_DISPLAY the X display of its XWayland; DISPLAY is left unset,
# so that each test says which display it gives her.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../sound-server.sh"

compositor=$1
shift
session=$(mktemp -d "${TMPDIR:-/tmp}/tavelin-wayland.XXXXXX")
pids=()
cleanup() {
    local pid
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    stop_sound_server "$session"
    if [ "${TAVELIN_KEEP_SESSION_LOGS:-0}" = 1 ]; then
        echo "with-compositor: logs kept in $session" >&2
    else
        rm -rf "$session" 2>/dev/null || true
    fi
}
trap cleanup EXIT
fail() {
    echo "with-compositor: $1" >&2
    for log in "$session"/*.log; do
        [ -f "$log" ] && { echo "--- $log" >&2; tail -n 20 "$log" >&2; }
    done
    exit 1
}

export XDG_RUNTIME_DIR="$session/runtime"
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY WAYLAND_SOCKET QT_QPA_PLATFORM XAUTHORITY
export TAVELIN_COMPOSITOR=$compositor

# The session bus the compositor offers its services on.
dbus-daemon --session --fork --nopidfile --print-address=3 --print-pid=4 \
    3>"$session/bus.address" 4>"$session/bus.pid" 2>"$session/dbus.log" || fail "no session bus"
pids+=("$(cat "$session/bus.pid")")
DBUS_SESSION_BUS_ADDRESS=$(cat "$session/bus.address")
export DBUS_SESSION_BUS_ADDRESS

# Sound server with two null sinks (scripts/sound-server.sh).
start_sound_server "$session" || fail "PulseAudio did not start"

wayland_display=tavelin-wayland-$$
wait_for_socket() {
    for _ in $(seq 400); do [ -S "$XDG_RUNTIME_DIR/$1" ] && return 0; sleep 0.05; done
    return 1
}

case $compositor in
mutter)
    # Its screen casts (the screenshots of the tests) go through PipeWire, which needs its
    # session manager to link a stream to its reader.
    pipewire >"$session/pipewire.log" 2>&1 &
    pids+=($!)
    wait_for_socket pipewire-0 || fail "PipeWire did not start"
    wireplumber >"$session/wireplumber.log" 2>&1 &
    pids+=($!)
    [ "${TAVELIN_WAYLAND_SCALE:-1}" = 1 ] || fail "mutter's virtual monitor takes no scale here"
    mutter --headless --virtual-monitor 1280x800 --wayland-display "$wayland_display" \
        >"$session/mutter.log" 2>&1 &
    pids+=($!)
    wait_for_socket "$wayland_display" || fail "mutter did not start"
    for _ in $(seq 200); do
        grep -q "Using public X11 display" "$session/mutter.log" && break
        sleep 0.05
    done
    TAVELIN_XWAYLAND_DISPLAY=$(sed -n 's/.*Using public X11 display \(:[0-9]*\).*/\1/p' \
        "$session/mutter.log" | head -n1)
    # Its XWayland lets in only the clients that show the cookie it wrote.
    for _ in $(seq 100); do
        compgen -G "$XDG_RUNTIME_DIR/.mutter-Xwaylandauth.*" >/dev/null && break
        sleep 0.05
    done
    XAUTHORITY=$(compgen -G "$XDG_RUNTIME_DIR/.mutter-Xwaylandauth.*" | head -n1) ||
        fail "mutter wrote no XWayland cookie"
    export XAUTHORITY
    # What a GNOME session says of itself.
    export XDG_CURRENT_DESKTOP=GNOME
    ;;
kwin)
    # Run as root, a binary with file capabilities is refused the environment it needs (its
    # loader drops LD_* and more, and KWin checks it): a copy has none.
    kwin=$(command -v kwin_wayland)
    if [ "$(id -u)" -eq 0 ]; then
        cp "$kwin" "$session/kwin_wayland"
        kwin=$session/kwin_wayland
    fi
    # Started by KWin once its XWayland runs, this says where that is.
    cat >"$session/kwin-session.sh" <<SESSION
#!/bin/sh
printf '%s\n' "\$DISPLAY" "\$XAUTHORITY" >"$session/xwayland.env"
SESSION
    chmod +x "$session/kwin-session.sh"
    # The test drives it through fake input and takes screenshots, which KWin otherwise grants
    # only to the programs of a Plasma session.
    KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1 \
        "$kwin" --virtual --no-lockscreen --xwayland --socket "$wayland_display" \
        --width 1280 --height 800 --scale "${TAVELIN_WAYLAND_SCALE:-1}" \
        "$session/kwin-session.sh" >"$session/kwin.log" 2>&1 &
    pids+=($!)
    wait_for_socket "$wayland_display" || fail "kwin_wayland did not start"
    for _ in $(seq 400); do [ -s "$session/xwayland.env" ] && break; sleep 0.05; done
    [ -s "$session/xwayland.env" ] || fail "kwin_wayland started no XWayland"
    TAVELIN_XWAYLAND_DISPLAY=$(sed -n 1p "$session/xwayland.env")
    XAUTHORITY=$(sed -n 2p "$session/xwayland.env")
    [ -n "$XAUTHORITY" ] && export XAUTHORITY
    export XDG_CURRENT_DESKTOP=KDE
    ;;
*)
    fail "no such compositor: $compositor (mutter, kwin)"
    ;;
esac
export WAYLAND_DISPLAY=$wayland_display TAVELIN_XWAYLAND_DISPLAY

"$@"
