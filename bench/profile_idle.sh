#!/usr/bin/env bash
# Counts the instructions of the idle loop with callgrind, the pet and the floor side by side on
# each pack: both run under valgrind, instrumentation starts once the idle movie plays and stops after
# a while, and each program's counts go to OUT/NAME.callgrind.1. Prints each program's instructions
# over that same stretch of time and its top functions (self cost). Run it inside
# scripts/with-desktop.sh; TAVELIN_NO_COMPOSITOR=1 for a desktop without a compositor.
#   bench/profile_idle.sh BUILD OUT PACK_NAME=PACK...
# BUILD is a tree with the benchmarks on (the bench preset's, build/bench); the pet and the floor
# are built there first. valgrind comes from the package list.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
[ $# -ge 3 ] || { echo "usage: $0 BUILD OUT PACK_NAME=PACK..." >&2; exit 2; }
"$here/scripts/install-packages.sh"
cmake --build "$1" --target tavelin tavelin-floor-movie >/dev/null
build=$(realpath "$1")
out=$(realpath -m "$2")
shift 2
mkdir -p "$out"
settle=${TAVELIN_PROFILE_SETTLE_SECONDS:-40}
seconds=${TAVELIN_PROFILE_SECONDS:-30}
pids=()
names=()
for spec in "$@"; do
    name=${spec%%=*}
    pack=$(realpath "${spec#*=}")
    for program in pet floor; do
        if [ "$program" = pet ]; then command=("${TAVELIN_BENCH_PROGRAM:-$build/src/tavelin}");
        else command=("$build/bench/tavelin-floor-movie" image/main.gif --cache); fi
        (cd "$pack" && exec env QT_XCB_GL_INTEGRATION=none PULSE_SINK=quietsink \
            valgrind --tool=callgrind --instr-atstart=no \
            --callgrind-out-file="$out/$name-$program.callgrind" "${command[@]}" \
            >/dev/null 2>&1) &
        pids+=($!)
        names+=("$name-$program")
    done
done
sleep "$settle"
for pid in "${pids[@]}"; do callgrind_control -i on "$pid" >/dev/null || true; done
sleep "$seconds"
for pid in "${pids[@]}"; do callgrind_control -i off "$pid" >/dev/null || true; done
# Dumped while running: a program killed by a signal writes no counts.
for pid in "${pids[@]}"; do callgrind_control -d "$pid" >/dev/null || true; done
sleep 5
for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
python3 - "$out" "${names[@]}" <<'PY'
import os, subprocess, sys
out = sys.argv[1]
for name in sys.argv[2:]:
    path = "%s/%s.callgrind.1" % (out, name)
    if not os.path.exists(path):
        print("== %s: no counts" % name)
        continue
    total = 0
    for line in open(path, errors="replace"):
        if line.startswith("summary:") or line.startswith("totals:"):
            total = int(line.split()[1])
    top = subprocess.run(["callgrind_annotate", "--inclusive=no", path], capture_output=True,
                         text=True).stdout.splitlines()
    start = next((i for i, l in enumerate(top) if "file:function" in l), 0)
    print("== %s: %.1f M instructions" % (name, total / 1e6))
    for line in top[start + 2:start + 14]:
        print("   " + line.strip()[:150])
PY
