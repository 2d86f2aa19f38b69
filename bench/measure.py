"""Process-level figures of the real program against the floor program, measured side by side:
start-up, idle CPU and memory with the demo and the heavy pack, and idle again after a burst of
interrupted reactions. Runs inside scripts/with-desktop.sh (bench/run sees to that)."""

import os
import statistics
import subprocess
import sys
import time

BUILD = os.path.abspath(sys.argv[1])
DEMO_PACK = os.path.abspath(sys.argv[2])
HEAVY_PACK = os.path.abspath(sys.argv[3])
RUNS = int(os.environ.get("TAVELIN_BENCH_RUNS", "3"))
IDLE_SECONDS = float(os.environ.get("TAVELIN_BENCH_IDLE_SECONDS", "20"))
IDLE_SETTLE_SECONDS = float(os.environ.get("TAVELIN_BENCH_SETTLE_SECONDS", "10"))

PROGRAM = os.path.join(BUILD, "src", "tavelin")
FLOOR = os.path.join(BUILD, "bench", "tavelin-floor-movie")
FIRST_FRAME = os.path.join(BUILD, "bench", "tavelin-first-frame")
HOTSPOTS = os.path.join(BUILD, "bench", "tavelin-hotspot-positions")
TICKS = os.sysconf("SC_CLK_TCK")


def report(name, value, unit, floor=None):
    line = "%-40s %10.2f %s" % (name, value, unit)
    if floor is not None:
        line += "   floor %.2f %s   ratio %.2f" % (floor, unit, value / floor if floor else 0.0)
    print(line, flush=True)


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def rss_mib(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024.0
    return 0.0


def quiet_env():
    env = dict(os.environ)
    env.pop("QT_QPA_PLATFORM", None)
    env["PULSE_SINK"] = "quietsink"
    return env


def start(command, cwd):
    return subprocess.Popen(command, cwd=cwd, env=quiet_env(), stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)


def stop(proc):
    proc.kill()
    proc.wait()


def idle_figures(procs, settle, seconds):
    """For each process, measured over the same `seconds` after `settle` seconds: CPU in % of one
    core and RSS in MiB at the end."""
    time.sleep(settle)
    before, t0 = [cpu_seconds(p.pid) for p in procs], time.monotonic()
    time.sleep(seconds)
    elapsed = time.monotonic() - t0
    return [(100.0 * (cpu_seconds(p.pid) - b) / elapsed, rss_mib(p.pid))
            for p, b in zip(procs, before)]


def window_origin(proc):
    for _ in range(200):
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(proc.pid)],
                             capture_output=True, text=True).stdout.split()
        if out:
            geo = subprocess.run(["xdotool", "getwindowgeometry", "--shell", out[-1]],
                                 capture_output=True, text=True).stdout.split()
            values = dict(v.split("=", 1) for v in geo)
            return int(values["X"]), int(values["Y"])
        time.sleep(0.05)
    raise RuntimeError("no window")


def click(x, y):
    subprocess.run(["xdotool", "mousemove", "--sync", str(x), str(y), "mousedown", "1"], check=True)
    subprocess.run(["xdotool", "mouseup", "1"], check=True)


def hotspot_centres(pack):
    out = subprocess.run([HOTSPOTS], cwd=pack, env=quiet_env(), capture_output=True, text=True,
                         check=True).stdout
    return {name: (int(x), int(y)) for name, x, y in (line.split() for line in out.splitlines())}


def startup(pack, name):
    point = ("380", "320")
    pet, floor = [], []
    for _ in range(RUNS + 2):
        pet.append(float(subprocess.run([FIRST_FRAME, *point, "--", PROGRAM], cwd=pack,
                                        env=quiet_env(), capture_output=True, text=True,
                                        check=True).stdout))
        floor.append(float(subprocess.run([FIRST_FRAME, *point, "--", FLOOR, "image/init1.gif"],
                                          cwd=pack, env=quiet_env(), capture_output=True,
                                          text=True, check=True).stdout))
        time.sleep(0.3)
    report("startup_%s" % name, statistics.median(pet), "ms", statistics.median(floor))


def idle(pack, name):
    pet_cpu, pet_rss, floor_cpu, floor_rss = [], [], [], []
    for _ in range(RUNS):
        pet = start([PROGRAM], pack)
        floor = start([FLOOR, "image/main.gif", "--cache"], pack)
        # Both side by side, once each has played its idle movie through: the pet shows it after
        # its 2 s greeting, and either decodes the movie's frames once, in its first loop.
        (cpu, rss), (fcpu, frss) = idle_figures([pet, floor], IDLE_SETTLE_SECONDS, IDLE_SECONDS)
        pet_cpu.append(cpu)
        pet_rss.append(rss)
        floor_cpu.append(fcpu)
        floor_rss.append(frss)
        stop(pet)
        stop(floor)
    report("idle_cpu_%s" % name, statistics.median(pet_cpu), "%core",
           statistics.median(floor_cpu))
    report("idle_rss_%s" % name, statistics.median(pet_rss), "MiB", statistics.median(floor_rss))
    report("idle_rss_over_floor_%s" % name,
           statistics.median(pet_rss) - statistics.median(floor_rss), "MiB")


def burst(pack, name):
    centres = hotspot_centres(pack)
    order = ["head", "earright", "talk1", "neck", "angry", "head2", "talk2", "earleft", "laugh"]
    pet_cpu, floor_cpu, pet_rss = [], [], []
    for _ in range(RUNS):
        pet = start([PROGRAM], pack)
        floor = start([FLOOR, "image/main.gif", "--cache"], pack)
        x0, y0 = window_origin(pet)
        time.sleep(3)
        # Each click replaces the reaction before it long before its 2 s tick; the last one,
        # the laugh, goes back to the idle movie 2 s later.
        for spot in order:
            cx, cy = centres[spot]
            click(x0 + cx, y0 + cy)
            time.sleep(0.15)
        subprocess.run(["xdotool", "mousemove", "0", "0"], check=True)
        (cpu, rss), (fcpu, _) = idle_figures([pet, floor], 3, IDLE_SECONDS)
        pet_cpu.append(cpu)
        pet_rss.append(rss)
        floor_cpu.append(fcpu)
        stop(pet)
        stop(floor)
    report("idle_cpu_after_burst_%s" % name, statistics.median(pet_cpu), "%core",
           statistics.median(floor_cpu))
    report("idle_rss_after_burst_%s" % name, statistics.median(pet_rss), "MiB")


def main():
    packs = [("demo", DEMO_PACK), ("heavy", HEAVY_PACK)]
    for name, pack in packs:
        startup(pack, name)
    for name, pack in packs:
        idle(pack, name)
    for name, pack in packs:
        burst(pack, name)


if __name__ == "__main__":
    main()
