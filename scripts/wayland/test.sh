#!/usr/bin/env bash
# The Wayland stage: the real program on real headless Wayland compositors, each in a private
# session of its own (scripts/wayland/with-compositor.sh), driven through the compositor's own
# input interfaces over a native window of the test's own, with the sound server's monitor
# recorded (tests/e2e/wayland/). Installs what is missing, builds what it runs, and ends with one
# line per compositor.
#   scripts/wayland/test.sh              every run: mutter, kwin, and kwin on an output of scale 2
#   scripts/wayland/test.sh kwin kwin@2  just those named (NAME@SCALE: the output at that scale)
#   TAVELIN_WAYLAND_SHOTS=DIR            keeps the screenshots the tests looked at in DIR
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
scripts/install-packages.sh

compositors=("$@")
[ ${#compositors[@]} -eq 0 ] && compositors=(mutter kwin kwin@2)

werror=OFF
[ -n "${CI:-}" ] && werror=ON
cmake --preset test -DTAVELIN_WARNINGS_AS_ERRORS=$werror >/dev/null
cmake --build build/test -j "$(nproc)" --target tavelin tavelin-test-assets tavelin-wayland-backdrop

build=$PWD/build/test
# The system's Python: the D-Bus and GStreamer bindings are Debian's.
python=/usr/bin/python3
status=0
summary=()
for run in "${compositors[@]}"; do
    compositor=${run%@*}
    scale=1
    [ "$run" != "$compositor" ] && scale=${run#*@}
    echo "=== Wayland stage on $run"
    if TAVELIN_WAYLAND_SCALE=$scale scripts/wayland/with-compositor.sh "$compositor" env \
        TAVELIN_BIN="$build/src/tavelin" \
        TAVELIN_TEST_ASSETS="$build/tools/test-assets/tavelin-test-assets" \
        TAVELIN_WAYLAND_BACKDROP="$build/tests/tavelin-wayland-backdrop" \
        PYTHONPATH="$PWD/tests/e2e:$PWD/tests/e2e/wayland" PYTHONDONTWRITEBYTECODE=1 \
        "$python" -W ignore::ResourceWarning tests/e2e/wayland/test_on_wayland.py; then
        summary+=("Wayland stage on $run: passed")
    else
        summary+=("Wayland stage on $run: failed")
        status=1
    fi
done
printf '%s\n' "${summary[@]}"
exit $status
