#!/usr/bin/env bash
# Runs a command many times, several at once, each in a private test desktop playing into the
# quiet sink, and counts how the runs ended: aborts (signal 6, "stack smashing detected" among
# them), other failures (any other non-zero status or signal), and the rest. Prints three
# figures in the format of the benchmarks: NAME_runs, NAME_aborts, NAME_other_failures.
#   bench/soak-abort-rate.sh [RUNS] [PARALLEL] [COMMAND [ARGS...]]
# RUNS defaults to 20, PARALLEL to 6. Without a COMMAND it builds the soak with the bench preset
# and runs build/bench/bench/bench_soak. NAME is "soak" unless TAVELIN_ABORT_RATE_NAME says
# otherwise. With TAVELIN_ABORT_RATE_LOGS=DIR the output of every run is kept there; with
# TAVELIN_ABORT_RATE_CORES=DIR each run starts in a folder of its own there (its TMPDIR too) with
# core dumps on, and the folders of runs that failed are kept, cores and all (for gdb).
# The command runs under nice; the script's own status is 0 whatever the runs did.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

runs=20
parallel=6
[[ ${1:-} =~ ^[0-9]+$ ]] && { runs=$1; shift; }
[[ ${1:-} =~ ^[0-9]+$ ]] && { parallel=$1; shift; }
if [ $# -eq 0 ]; then
    "$here/scripts/install-packages.sh"
    (cd "$here" && cmake --preset bench >/dev/null &&
        cmake --build build/bench -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target bench_soak \
            >/dev/null)
    set -- "$here/build/bench/bench/bench_soak"
fi
name=${TAVELIN_ABORT_RATE_NAME:-soak}
keep=${TAVELIN_ABORT_RATE_LOGS:-}
[ -z "$keep" ] || mkdir -p "$keep"
cores=${TAVELIN_ABORT_RATE_CORES:-}
[ -z "$cores" ] || { mkdir -p "$cores"; cores=$(cd "$cores" && pwd); }

work=$(mktemp -d "${TMPDIR:-/tmp}/tavelin-abort-rate.XXXXXX")
trap 'rm -rf "$work"' EXIT

one_run() {
    local run=$1
    shift
    local status=0
    if [ -n "$cores" ]; then
        mkdir -p "$cores/run-$run"
        cd "$cores/run-$run"
        ulimit -c unlimited
        export TMPDIR="$cores/run-$run"
    fi
    nice "$here/scripts/with-desktop.sh" env PULSE_SINK=quietsink "$@" \
        >"$work/$run.out" 2>&1 </dev/null || status=$?
    echo "$status" >"$work/$run.status"
    if [ -n "$cores" ] && [ "$status" = 0 ]; then
        cd /
        rm -rf "${cores:?}/run-$run"
    fi
}
export -f one_run
export here work cores

seq "$runs" | xargs -P "$parallel" -I{} bash -c 'one_run "$@"' _ {} "$@"

aborts=0
others=0
for run in $(seq "$runs"); do
    status=$(cat "$work/$run.status" 2>/dev/null || echo missing)
    if [ "$status" = 0 ]; then
        [ -z "$keep" ] || cp "$work/$run.out" "$keep/ok-$run.log"
        continue
    fi
    # A process ended by a signal shows as 128 + the signal; SIGABRT is 6.
    if [ "$status" = 134 ] || grep -q 'stack smashing detected' "$work/$run.out"; then
        aborts=$((aborts + 1))
        kind=abort
    else
        others=$((others + 1))
        kind=failure
    fi
    echo "run $run: $kind, exit status $status" >&2
    [ -z "$keep" ] || cp "$work/$run.out" "$keep/$kind-$run.log"
done

printf '%-40s %10.2f %s\n' "${name}_runs" "$runs" runs
printf '%-40s %10.2f %s\n' "${name}_aborts" "$aborts" runs
printf '%-40s %10.2f %s\n' "${name}_other_failures" "$others" runs
