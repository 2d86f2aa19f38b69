# Sourced by the private desktops (scripts/with-desktop.sh, scripts/wayland/with-compositor.sh):
# a PulseAudio server of the session's own with two null sinks. Tests that record use nullsink
# alone, the others play into quietsink (PULSE_SINK=quietsink) so they never spoil a recording.
# It is not the session's child, so it is stopped by the PID it wrote, never by name.

# Starts it in the session folder $1, with XDG_RUNTIME_DIR already set; false when it does not
# answer.
start_sound_server() {
    local session=$1
    export PULSE_RUNTIME_PATH="$XDG_RUNTIME_DIR/pulse"
    cat >"$session/pulse.pa" <<PA
load-module module-null-sink sink_name=nullsink rate=44100 channels=2 sink_properties=device.description=nullsink
load-module module-null-sink sink_name=quietsink rate=44100 channels=2 sink_properties=device.description=quietsink
set-default-sink nullsink
load-module module-native-protocol-unix
PA
    pulseaudio -n -F "$session/pulse.pa" --exit-idle-time=-1 --daemonize=yes --use-pid-file=yes \
        --system=false --log-target=file:"$session/pulse.log" >/dev/null 2>&1 || true
    for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.05; done
    pactl info >/dev/null 2>&1 || return 1
    cp "$PULSE_RUNTIME_PATH/pid" "$session/pulse.pid" 2>/dev/null || true
}

# Stops the one started in the session folder $1, and waits for it before its runtime folder goes.
stop_sound_server() {
    local session=$1 pulse_pid
    [ -f "$session/pulse.pid" ] || return 0
    pulse_pid=$(cat "$session/pulse.pid")
    kill "$pulse_pid" 2>/dev/null || true
    for _ in $(seq 40); do kill -0 "$pulse_pid" 2>/dev/null || break; sleep 0.05; done
}
