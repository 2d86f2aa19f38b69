"""Process-level figures of the real program against the floor program, measured side by side:
start-up (to the first frame, and the CPU of the first 20 s), idle CPU and memory with the demo,
heavy, dithered and long packs (alone and with a two-core build running beside them), the time
from a click to the reaction's first frame on screen, idle again after a burst of interrupted
reactions, and the memory of an hour's use at a person's pace (bench_soak --minutes). Each
figure with a budget (BUDGETS) says whether it is met. Runs inside scripts/with-desktop.sh
(bench/run sees to that, once with a compositor and once without).
  measure.py BUILD DEMO HEAVY DITHERED LONG
  measure.py --budgets LOG         the table of budgets over the figures printed into LOG
  TAVELIN_BENCH_SECTIONS=idle,build,startup,click,burst,oneko,paced_soak   what to measure
                                                        (all but paced_soak by default)
  TAVELIN_BENCH_PACKS=demo,heavy,dithered,long            on which packs (all by default)
  TAVELIN_BENCH_PROGRAM=PATH                              another build of the pet
  TAVELIN_SOAK_MINUTES=60                                 how long the paced soak runs"""

import os
import shutil
import statistics
import subprocess
import sys
import time

# The figures with a budget, one row each: the figure's name without its pack, the section of
# bench/run that measures it, the packs it binds, and the budget: a ratio to the floor of the same
# run, MiB, milliseconds over the floor's figure (startup), or None for one frame interval of the
# movie the figure waits for.
BUDGETS = [
    ("startup", "startup", ("demo", "heavy"), 30),
    ("startup_cpu", "startup", ("demo", "heavy"), 1.50),
    ("idle_cpu_compositor", "idle", ("demo",), 0.60),
    ("idle_cpu_compositor", "idle", ("heavy",), 0.80),
    ("idle_cpu_compositor", "idle", ("dithered",), 1.00),
    # The long pack's floor decodes each frame once a step (its frames are not cached): her idle
    # movie, read again from its file, must cost no more.
    ("idle_cpu_compositor", "idle", ("long",), 1.00),
    ("idle_cpu_no_compositor", "no_compositor", ("demo",), 0.60),
    ("idle_cpu_no_compositor", "no_compositor", ("heavy",), 0.80),
    ("idle_cpu_no_compositor", "no_compositor", ("dithered",), 1.00),
    ("idle_cpu_with_x_server_compositor", "idle", ("demo", "heavy"), 1.00),
    ("idle_cpu_with_x_server_no_compositor", "no_compositor", ("demo", "heavy"), 1.00),
    ("idle_cpu_build", "build", ("demo", "heavy", "dithered"), 1.10),
    ("idle_rss_compositor", "idle", ("demo",), 52),
    # Any pack whose movies pass the frame store's limits, the long whole-canvas idle movie's too.
    ("peak_rss_compositor", "idle", ("demo", "heavy", "dithered", "long"), 128),
    ("soak_paced_rss", "paced_soak", ("demo",), 80),
    ("click_to_first_frame", "click", ("demo", "heavy"), None),
]


def budget_of(figure, pack):
    for name, _, packs, budget in BUDGETS:
        if name == figure and pack in packs:
            return budget
    return False


def print_budgets(log):
    """Every figure of BUDGETS, as printed into `log`, or "not measured" with the section that
    measures it."""
    printed = {}
    for line in open(log, errors="replace"):
        if line.strip() and not line.startswith("#"):
            printed[line.split()[0]] = line.rstrip("\n")
    print("# budgets")
    for name, section, packs, _ in BUDGETS:
        for pack in packs:
            figure = "%s_%s" % (name, pack)
            print(printed.get(figure, "%-40s not measured (bench/run %s)" % (figure, section)))


if len(sys.argv) == 3 and sys.argv[1] == "--budgets":
    print_budgets(sys.argv[2])
    sys.exit(0)

BUILD = os.path.abspath(sys.argv[1])
PACKS = [(name, os.path.abspath(path))
         for name, path in zip(("demo", "heavy", "dithered", "long"), sys.argv[2:6])
         if name in os.environ.get("TAVELIN_BENCH_PACKS", "demo,heavy,dithered,long").split(",")]
RUNS = int(os.environ.get("TAVELIN_BENCH_RUNS", "5"))
IDLE_SECONDS = float(os.environ.get("TAVELIN_BENCH_IDLE_SECONDS", "30"))
IDLE_SETTLE_SECONDS = float(os.environ.get("TAVELIN_BENCH_SETTLE_SECONDS", "10"))
SECTIONS = os.environ.get("TAVELIN_BENCH_SECTIONS",
                          "startup,idle,build,click,burst,oneko").split(",")
COMPOSITOR = os.environ.get("TAVELIN_NO_COMPOSITOR", "0") != "1"
SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

PROGRAM = os.environ.get("TAVELIN_BENCH_PROGRAM") or os.path.join(BUILD, "src", "tavelin")
CLICK = os.path.join(BUILD, "bench", "tavelin-click-to-frame")
SOAK = os.path.join(BUILD, "bench", "bench_soak")
SOAK_MINUTES = float(os.environ.get("TAVELIN_SOAK_MINUTES", "60"))
FLOOR = os.path.join(BUILD, "bench", "tavelin-floor-movie")
FIRST_FRAME = os.path.join(BUILD, "bench", "tavelin-first-frame")
HOTSPOTS = os.path.join(BUILD, "bench", "tavelin-hotspot-positions")
TICKS = os.sysconf("SC_CLK_TCK")
# The clip she plays as she greets, which the start-up floors play too, through the same kind of
# player (QMediaPlayer): her start-up and theirs then do the same work.
GREETING_CLIP = ["--sound", "music/welcome.mp3"]
# The room each window of the idle figures gets on the screen: the pet's window with its margins
# and a little more.
PLACE_WIDTH, PLACE_HEIGHT = 760, 640


def floor_movie(name):
    """The floor's idle movie, its frames cached as QMovie caches them, but for the long pack's:
    QMovie would keep its 3,000 whole frames, 5 GB."""
    return ["image/main.gif"] + ([] if name == "long" else ["--cache"])


def report(name, value, unit, floor=None, judged=""):
    line = "%-40s %10.2f %s" % (name, value, unit)
    if floor is not None:
        line += "   floor %.2f %s   ratio %.2f" % (floor, unit, value / floor if floor else 0.0)
    print(line + judged, flush=True)


def cpu_seconds(pid):
    """The CPU time of a process, summed over its threads in nanoseconds from the scheduler's own
    account (/proc/PID/task/*/schedstat), where /proc/PID/stat counts clock ticks: at 0.3 % of a
    core over 30 s, one tick would be 10 % of the figure. The X server is no child of ours, so
    the process's own clock cannot be asked for it."""
    total, found = 0, False
    try:
        tasks = os.listdir("/proc/%d/task" % pid)
    except OSError:
        tasks = []
    for task in tasks:
        try:
            with open("/proc/%d/task/%s/schedstat" % (pid, task)) as f:
                total += int(f.read().split()[0])
                found = True
        except (OSError, ValueError, IndexError):
            continue  # a thread that ended meanwhile
    if found:
        return total / 1e9
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def rss_mib(pid, field="VmRSS"):
    """The resident memory of a process; with field="VmHWM", the most it has had resident."""
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1]) / 1024.0
    return 0.0


def quiet_env():
    env = dict(os.environ)
    env.pop("QT_QPA_PLATFORM", None)
    env["PULSE_SINK"] = "quietsink"
    # The pet turns Qt's OpenGL integration off on X11; the floor must too, so both map the same
    # libraries and their memory compares like for like.
    env["QT_XCB_GL_INTEGRATION"] = "none"
    return env


def start(command, cwd):
    return subprocess.Popen(command, cwd=cwd, env=quiet_env(), stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)


def stop(proc):
    proc.kill()
    proc.wait()


def idle_figures(procs, settle, seconds):
    """For each process, measured over the same `seconds` after `settle` seconds: CPU in % of one
    core, RSS in MiB at the end and the most it has had resident since it started."""
    time.sleep(settle)
    before, t0 = [cpu_seconds(p.pid) for p in procs], time.monotonic()
    time.sleep(seconds)
    elapsed = time.monotonic() - t0
    return [(100.0 * (cpu_seconds(p.pid) - b) / elapsed, rss_mib(p.pid),
             rss_mib(p.pid, "VmHWM")) for p, b in zip(procs, before)]


def window_origin(proc):
    geo = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window_of(proc)],
                         capture_output=True, text=True).stdout.split()
    values = dict(v.split("=", 1) for v in geo)
    return int(values["X"]), int(values["Y"])


def window_of(proc):
    for _ in range(200):
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(proc.pid)],
                             capture_output=True, text=True).stdout.split()
        if out:
            return out[-1]
        time.sleep(0.05)
    raise RuntimeError("no window")


def place_apart(procs):
    """With no window manager to place them, every window opens at the screen's top left corner,
    all on one another: without a compositor, the last one opened would hide the others, and each
    new shape of one would expose those under it, so each would be measured repainting for the
    others. Each moves to a place of its own; the screen of the idle figures has room for all of
    them (bench/run)."""
    size = subprocess.run(["xdotool", "getdisplaygeometry"], capture_output=True, text=True,
                          check=True).stdout.split()
    columns = max(1, int(size[0]) // PLACE_WIDTH)
    for i, proc in enumerate(procs):
        x, y = (i % columns) * PLACE_WIDTH, (i // columns) * PLACE_HEIGHT
        subprocess.run(["xdotool", "windowmove", "--sync", window_of(proc), str(x), str(y)],
                       check=True)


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
        floor.append(float(subprocess.run([FIRST_FRAME, *point, "--", FLOOR, "image/init1.gif",
                                           *GREETING_CLIP], cwd=pack, env=quiet_env(),
                                          capture_output=True, text=True, check=True).stdout))
        time.sleep(0.3)
    pet_ms, floor_ms = statistics.median(pet), statistics.median(floor)
    over = budget_of("startup", name)
    judged = ("   budget <= floor + %d ms %s" % (over, "met" if pet_ms <= floor_ms + over else "MISSED")
              if over is not False else "")
    report("startup_%s" % name, pet_ms, "ms", floor_ms, judged)


STARTUP_CPU_SECONDS = 20


def startup_cpu(pack, name):
    """The CPU the pet spends from its launch to 20 s after, against the cached floor's over the
    same 20 s, both started together, the floor playing her greeting clip as she does: what her
    start-up costs a machine where everything starts at login."""
    pet, floor = [], []
    for _ in range(RUNS):
        procs = [start([PROGRAM], pack),
                 start([FLOOR, "image/main.gif", "--cache", *GREETING_CLIP], pack)]
        try:
            time.sleep(STARTUP_CPU_SECONDS)
            spent = [cpu_seconds(p.pid) for p in procs]
        finally:
            for proc in procs:
                stop(proc)
        pet.append(spent[0])
        floor.append(spent[1])
    ratios = [p / f if f else float("inf") for p, f in zip(pet, floor)]
    ratio = statistics.median(ratios)
    print("%-40s %10.3f s   floor %.3f s   ratio %.2f (spread %.2f-%.2f over %d runs)%s"
          % ("startup_cpu_%s" % name, statistics.median(pet), statistics.median(floor), ratio,
             min(ratios), max(ratios), len(ratios), verdict(ratio, budget_of("startup_cpu", name))),
          flush=True)


def verdict(value, budget):
    if budget is None or budget is False:
        return ""
    return "   budget <= %.2f %s" % (budget, "met" if value <= budget else "MISSED")


def report_ratios(name, pet, floor, budget):
    """A CPU figure over RUNS runs: the medians, and the median of the per-run ratios with their
    spread (lowest and highest)."""
    ratios = [p / f if f else float("inf") for p, f in zip(pet, floor)]
    ratio = statistics.median(ratios)
    print("%-40s %10.2f %%core   floor %.2f %%core   ratio %.2f (spread %.2f-%.2f over %d runs)%s"
          % (name, statistics.median(pet), statistics.median(floor), ratio, min(ratios),
             max(ratios), len(ratios), verdict(ratio, budget) if budget is not False else ""),
          flush=True)


def start_build_load():
    """A two-core build beside the programs: two compilers that compile one of the pet's sources
    over and over."""
    flags = subprocess.run(["pkg-config", "--cflags", "Qt5Widgets", "Qt5Multimedia"],
                           capture_output=True, text=True, check=True).stdout
    compile_once = "c++ -std=c++17 -O2 -fPIC %s -I%s/src -c %s/src/character/animation.cpp " \
                   "-o /dev/null" % (flags.strip(), SOURCE, SOURCE)
    return [subprocess.Popen(["sh", "-c", "while :; do %s; done" % compile_once],
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                             start_new_session=True) for _ in range(2)]


def stop_build_load(load):
    for proc in load:
        os.killpg(proc.pid, 9)
        proc.wait()


def idle(packs, beside_a_build):
    """Every pack's pet and a floor beside each, all side by side in each run, so every ratio is
    taken under the same load."""
    condition = "build" if beside_a_build else ("compositor" if COMPOSITOR else "no_compositor")
    figures = {name: ([], [], [], [], [], []) for name, _ in packs}
    for _ in range(RUNS):
        load = start_build_load() if beside_a_build else []
        procs = []
        try:
            for name, pack in packs:
                procs.append(start([PROGRAM], pack))
                procs.append(start([FLOOR, *floor_movie(name)], pack))
            place_apart(procs)
            # Once each has played its idle movie through: the pet shows it after its 2 s
            # greeting, and either decodes the movie's frames once, in its first loop.
            measured = idle_figures(procs, IDLE_SETTLE_SECONDS, IDLE_SECONDS)
        finally:
            # Interrupted too: the build load runs in sessions of its own and would go on.
            for proc in procs:
                stop(proc)
            stop_build_load(load)
        for i, (name, _) in enumerate(packs):
            (cpu, rss, peak), (fcpu, frss, fpeak) = measured[2 * i], measured[2 * i + 1]
            for values, value in zip(figures[name], (cpu, fcpu, rss, frss, peak, fpeak)):
                values.append(value)
    for name, _ in packs:
        pet_cpu, floor_cpu, pet_rss, floor_rss, pet_peak, floor_peak = figures[name]
        report_ratios("idle_cpu_%s_%s" % (condition, name), pet_cpu, floor_cpu,
                      budget_of("idle_cpu_%s" % condition, name))
        if beside_a_build:
            continue
        rss = statistics.median(pet_rss)
        line = "%-40s %10.2f MiB   floor %.2f MiB   ratio %.2f" % (
            "idle_rss_%s_%s" % (condition, name), rss, statistics.median(floor_rss),
            rss / statistics.median(floor_rss))
        budget = budget_of("idle_rss_%s" % condition, name)
        if budget:
            line += verdict(rss, budget)
        print(line, flush=True)
        report("idle_rss_over_floor_%s_%s" % (condition, name),
               rss - statistics.median(floor_rss), "MiB")
        # Start-up's decoding included: what the system must have free for her.
        peak = statistics.median(pet_peak)
        budget = budget_of("peak_rss_%s" % condition, name)
        report("peak_rss_%s_%s" % (condition, name), peak, "MiB", statistics.median(floor_peak),
               verdict(peak, budget) if budget else "")


X_SERVER_PID = int(os.environ.get("TAVELIN_X_SERVER_PID", "0"))
X_SERVER_SECONDS = float(os.environ.get("TAVELIN_BENCH_X_SERVER_SECONDS", "15"))


def alone_with_the_x_server(command, pack):
    """A program alone on the desktop: its CPU and the X server's over the same seconds, in %
    of one core, once it has settled. The server serves every client at once, so what it does
    for one program is only known while that program is its only one."""
    proc = start(command, pack)
    try:
        window_of(proc)
        time.sleep(IDLE_SETTLE_SECONDS)
        before = cpu_seconds(proc.pid), cpu_seconds(X_SERVER_PID)
        t0 = time.monotonic()
        time.sleep(X_SERVER_SECONDS)
        elapsed = time.monotonic() - t0
        after = cpu_seconds(proc.pid), cpu_seconds(X_SERVER_PID)
    finally:
        stop(proc)
    return [100.0 * (a - b) / elapsed for a, b in zip(after, before)]


def idle_with_the_x_server(packs):
    """Her idle CPU and the X server's while she idles, against the cached floor's with the
    server's beside it; pet and floor take turns, run by run, so both meet the same load."""
    condition = "compositor" if COMPOSITOR else "no_compositor"
    for name, pack in packs:
        if name not in ("demo", "heavy"):
            continue
        pet_server, floor_server, pet_sum, floor_sum = [], [], [], []
        for _ in range(RUNS):
            pet_cpu, pet_x = alone_with_the_x_server([PROGRAM], pack)
            floor_cpu, floor_x = alone_with_the_x_server([FLOOR, "image/main.gif", "--cache"],
                                                         pack)
            pet_server.append(pet_x)
            floor_server.append(floor_x)
            pet_sum.append(pet_cpu + pet_x)
            floor_sum.append(floor_cpu + floor_x)
        report_ratios("idle_x_server_%s_%s" % (condition, name), pet_server, floor_server, None)
        report_ratios("idle_cpu_with_x_server_%s_%s" % (condition, name), pet_sum, floor_sum,
                      budget_of("idle_cpu_with_x_server_%s" % condition, name))


def oneko_beside_the_floor(pack):
    """A small sprite drawn with Xlib (Debian's oneko, a cat that sleeps while the pointer rests),
    beside a floor on the demo pack: how far below the floor a desktop pet can go."""
    oneko = shutil.which("oneko") or ("/usr/games/oneko" if os.path.exists("/usr/games/oneko")
                                      else None)
    if not oneko:
        print("%-40s %10s (apt-get install oneko)" % ("idle_cpu_oneko", "skipped"), flush=True)
        return
    subprocess.run(["xdotool", "mousemove", "800", "500"], check=True)
    cat, floor = [], []
    for _ in range(RUNS):
        procs = [start([oneko], pack), start([FLOOR, "image/main.gif", "--cache"], pack)]
        try:
            # Long enough for the cat to reach the pointer and fall asleep.
            measured = idle_figures(procs, IDLE_SETTLE_SECONDS, IDLE_SECONDS)
        finally:
            for proc in procs:
                stop(proc)
        cat.append(measured[0][0])
        floor.append(measured[1][0])
    print("%-40s %10.3f %%core   floor %.3f %%core   ratio %.3f (spread %.3f-%.3f %%core over %d "
          "runs)" % ("idle_cpu_oneko", statistics.median(cat), statistics.median(floor),
                     statistics.median(cat) / statistics.median(floor), min(cat), max(cat),
                     len(cat)), flush=True)


def click_to_first_frame(pack, name):
    """A click on the laugh spot of a pet that has shown only its greeting and idle movie: the
    milliseconds until the laugh's first frame is on screen, against that frame's interval."""
    delays, intervals = [], []
    for _ in range(RUNS):
        pet = start([PROGRAM], pack)
        x0, y0 = window_origin(pet)
        centres = hotspot_centres(pack)
        time.sleep(5)
        lx, ly = centres["label"]
        cx, cy = centres["laugh"]
        out = subprocess.run([CLICK, str(x0 + cx), str(y0 + cy), str(x0 + lx), str(y0 + ly),
                              "image/ao.gif", "image/main.gif"], cwd=pack, env=quiet_env(),
                             capture_output=True, text=True)
        stop(pet)
        subprocess.run(["xdotool", "mousemove", "0", "0"], check=True)
        if out.returncode != 0:
            print("%-40s %10s %s" % ("click_to_first_frame_%s" % name, "failed",
                                     out.stderr.strip()), flush=True)
            return
        delay, interval = out.stdout.split()
        delays.append(float(delay))
        intervals.append(float(interval))
    interval = statistics.median(intervals)
    print("%-40s %10.2f ms   spread %.1f-%.1f over %d runs   one frame interval %.0f ms%s"
          % ("click_to_first_frame_%s" % name, statistics.median(delays), min(delays),
             max(delays), len(delays), interval, verdict(statistics.median(delays), interval)),
          flush=True)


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
        (cpu, rss, _), (fcpu, _, _) = idle_figures([pet, floor], 3, IDLE_SECONDS)
        pet_cpu.append(cpu)
        pet_rss.append(rss)
        floor_cpu.append(fcpu)
        stop(pet)
        stop(floor)
    report("idle_cpu_after_burst_%s" % name, statistics.median(pet_cpu), "%core",
           statistics.median(floor_cpu))
    report("idle_rss_after_burst_%s" % name, statistics.median(pet_rss), "MiB")


def paced_soak(pack, name):
    """Clicks, tracks, menus and alarms at a person's pace for SOAK_MINUTES on one pet
    (bench_soak --minutes): the resident memory after start-up, at every tenth of the time, and
    at the end."""
    env = quiet_env()
    env["TAVELIN_BENCH_PACK"] = pack
    out = subprocess.run([SOAK, "--minutes", "%g" % SOAK_MINUTES], env=env, capture_output=True,
                         text=True)
    minutes = {}
    for line in out.stdout.splitlines():
        fields = line.split()
        if fields and fields[0] == "soak_paced_rss_after_start_up":
            report("soak_paced_rss_after_start_up_%s" % name, float(fields[1]), "MiB")
        elif fields and fields[0].startswith("soak_paced_rss_minute_"):
            minutes[int(fields[0].rsplit("_", 1)[1])] = float(fields[1])
    if out.returncode != 0 or not minutes:
        print("%-40s %10s exit status %d" % ("soak_paced_rss_%s" % name, "failed",
                                           out.returncode), flush=True)
        return
    last = max(minutes)
    for minute in sorted(minutes):
        if minute % max(1, last // 10) == 0 and minute != last:
            report("soak_paced_rss_minute_%d_%s" % (minute, name), minutes[minute], "MiB")
    print("%-40s %10.2f MiB   after %d minutes%s" % (
        "soak_paced_rss_%s" % name, minutes[last], last,
        verdict(minutes[last], budget_of("soak_paced_rss", name))), flush=True)


def main():
    packs = PACKS
    # A click and a burst are measured on the demo and heavy packs only.
    clicked = [(name, pack) for name, pack in packs if name in ("demo", "heavy")]
    print("# %s; load average %s" % ("compositor" if COMPOSITOR else "no compositor",
                                     " ".join("%.1f" % v for v in os.getloadavg())), flush=True)
    if "startup" in SECTIONS:
        for name, pack in packs:
            startup(pack, name)
        for name, pack in clicked:
            startup_cpu(pack, name)
    if "idle" in SECTIONS:
        idle(packs, beside_a_build=False)
        if X_SERVER_PID:
            idle_with_the_x_server(packs)
    if "build" in SECTIONS:
        idle(packs, beside_a_build=True)
    if "click" in SECTIONS:
        for name, pack in clicked:
            click_to_first_frame(pack, name)
    if "burst" in SECTIONS:
        for name, pack in clicked:
            burst(pack, name)
    if "paced_soak" in SECTIONS and "demo" in dict(packs):
        paced_soak(dict(packs)["demo"], "demo")
    if "oneko" in SECTIONS:
        oneko_beside_the_floor(dict(packs).get("demo", packs[0][1]))
    print("# load average at the end %s" % " ".join("%.1f" % v for v in os.getloadavg()),
          flush=True)


if __name__ == "__main__":
    main()
