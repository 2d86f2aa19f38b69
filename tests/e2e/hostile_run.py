"""One start of the real program over sound files that are no sound files, for the hostile-file
tests: what a row does to her (the alarm rung, a voice and a song played) and what it measured
(the time to her window, her peak resident memory, the time from 退出 to her end)."""

import os
import time

import petdriver as pd
from test_alarm import Panel, open_menu_entry, wait_for_a_fresh_minute

# Points on the 720x600 image label.
GRIP = (175, 100)  # on the figure, away from every hot spot
LAUGH = (360, 312)
START_SECONDS = 10  # the usual limit for her window to appear
EXIT_SECONDS = 6  # the farewell takes about three seconds
MEMORY_MARGIN_KB = 64 * 1024  # over her peak with her own files; reading /dev/zero never ends


def peak_resident_kb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    raise RuntimeError("no VmHWM for %d" % pid)


def make_hostile(path, kind):
    """Puts a FIFO, a link to /dev/zero or a text file where a sound file was."""
    os.remove(path)
    if kind == "FIFO":
        os.mkfifo(path)
    elif kind == "/dev/zero":
        os.symlink("/dev/zero", path)
    else:
        with open(path, "w") as f:
            f.write("a shopping list, not a song\n")


def clip_paths(assets, category):
    folder = os.path.join(assets, "music", category)
    return sorted(os.path.join(folder, name) for name in os.listdir(folder))


class Run:
    """One start of the program: what a row does to her and what it measured."""

    def __init__(self, assets):
        self.assets = assets
        self.started_in = None
        self.peak_kb = None
        self.ended_in = None
        self.status = None
        self.stderr = ""

    def __enter__(self):
        self.pet = pd.Pet(self.assets)
        started = time.monotonic()
        self.pet.start(timeout=START_SECONDS)
        self.started_in = time.monotonic() - started
        self.band_above = False
        return self

    def __exit__(self, *exc):
        self.pet.__exit__(*exc)

    def label_point(self, point):
        x, y = self.pet.image_label_origin(band_above=self.band_above)
        return x + point[0], y + point[1]

    def open_menu(self):
        """Opens her menu at the grip. The pointer is first moved off it: xdotool's synchronous
        move to where the pointer already is waits for a motion that never comes."""
        pd.xdo("mousemove", 1, 1)
        time.sleep(0.1)
        self.pet.open_menu(self.label_point(GRIP))

    def ring_the_alarm(self):
        """Opens the panel, sets it for this minute and waits past the moment it rings."""
        open_menu_entry(self.pet, self.assets, ["Down"])  # "小猫咪闹钟"
        self.band_above = True
        panel = Panel.wait_for(self.pet)
        hour, minute = wait_for_a_fresh_minute()
        panel.type_time(hour, minute)
        pd.click(*panel.start)
        time.sleep(3.5)  # the worker rings one to two seconds after the start

    def play_a_voice_and_a_song(self, polls=2):
        pd.click(*self.label_point(LAUGH))
        time.sleep(0.5)
        self.open_menu()
        pd.key("Down", "Down", "Right")  # "狐歌", then its first song
        if not pd.wait_until(lambda: len(self.pet.popups()) >= 2, 3):
            raise AssertionError("the submenu did not open")
        pd.key("Return")
        if not self.pet.wait_for_menu_to_close():
            raise AssertionError("the menu stayed open")
        time.sleep(polls + 0.5)  # that many polls of the repeat timer

    def check_reachable(self):
        """A left drag moves her and a right-click opens her menu."""
        before = self.pet.geometry()
        grip = self.label_point(GRIP)
        pd.drag(grip, (grip[0] + 60, grip[1] + 30), steps=6)
        moved = pd.wait_until(lambda: self.pet.geometry()[:2] != before[:2] and
                              self.pet.geometry(), 3)
        if not moved or (moved[0] - before[0], moved[1] - before[1]) != (60, 30):
            raise AssertionError("the drag moved her from %s to %s"
                                 % (before[:2], moved and moved[:2]))
        self.open_menu()
        pd.key("Escape")
        if not self.pet.wait_for_menu_to_close():
            raise AssertionError("the menu stayed open")

    def say_goodbye(self):
        self.peak_kb = peak_resident_kb(self.pet.proc.pid)
        self.open_menu()
        pd.key("Up", "Return")  # the last entry, "退出"
        chosen = time.monotonic()
        try:
            self.status = self.pet.wait(timeout=3 * EXIT_SECONDS)
        except Exception:
            self.status = "still running"
        self.ended_in = time.monotonic() - chosen
        self.stderr = self.pet.stderr()


def check_row(case, name, usual, run):
    """The row's run against the run on her own files: as quick to start and to end, no more
    memory."""
    print("%-34s started in %.2f s, peak %6d kB, ended %.2f s after 退出 (her own files: "
          "%.2f s, %d kB, %.2f s)" % (name, run.started_in, run.peak_kb, run.ended_in,
                                     usual.started_in, usual.peak_kb, usual.ended_in))
    case.assertEqual(run.status, 0, "%s: %s" % (name, run.stderr))
    case.assertLess(run.ended_in, EXIT_SECONDS, name)
    case.assertLess(run.peak_kb, usual.peak_kb + MEMORY_MARGIN_KB, name)
