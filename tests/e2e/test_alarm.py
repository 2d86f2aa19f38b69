"""The alarm clock in the real program: opened from the menu, set by typing the time, heard on the
null sink, silenced by the cancel button; and a quit while an alarm counts still ends cleanly."""

import os
import time
import unittest

import petdriver as pd

WENDRO = pd.TONES["wendro"]
LIGHTBLUE = (173, 216, 230)  # the buttons' background
WHITE = (255, 255, 255)  # the fields' background


def open_menu_entry(pet, presses):
    """Right-clicks the figure and walks the menu with the keyboard: the popup is not in the
    accessibility tree, and keys do not depend on where the menu lands."""
    x, y = pet.image_label_origin(band_above=True)
    fx, fy, fw, fh = pd.FIGURE_RECT
    pd.click(x + fx + fw // 2, y + fy + fh - 60, button=3)
    time.sleep(0.4)
    for name in presses:
        pd.key(name)
        time.sleep(0.05)
    pd.key("Return")


def runs_of(image, colour, min_length, tolerance=6):
    """Horizontal runs of a colour at least min_length long, as (x0, x1, y)."""
    runs = []
    for y in range(image.height):
        start = None
        for x in range(image.width + 1):
            inside = x < image.width and pd.colours_near(image.pixel(x, y), colour, tolerance)
            if inside and start is None:
                start = x
            elif not inside and start is not None:
                if x - start >= min_length:
                    runs.append((start, x - 1, y))
                start = None
    return runs


def boxes_of(image, colour, min_length):
    """The centres of the boxes of one colour, left to right. Only the rows that run the whole
    width of a box count (text inside cuts the others); they are grouped by where they begin."""
    runs = runs_of(image, colour, min_length)
    widest = max((x1 - x0 for x0, x1, _ in runs), default=0)
    groups = {}
    for x0, x1, y in (run for run in runs if run[1] - run[0] >= widest - 2):
        key = next((k for k in groups if abs(k - x0) <= 3), x0)
        groups.setdefault(key, []).append((x0, x1, y))
    centres = []
    for key in sorted(groups):
        runs = groups[key]
        xs = [(x0 + x1) / 2 for x0, x1, _ in runs]
        ys = [y for _, _, y in runs]
        centres.append((int(sum(xs) / len(xs)), int((min(ys) + max(ys)) / 2)))
    return centres


class Panel:
    """Where the panel's fields and buttons lie on the screen, found by their colours."""

    def __init__(self, pet):
        x, y, width, height = pet.geometry()
        band = pd.screenshot((x, y, width, height - 600))
        fields = boxes_of(band, WHITE, 50)
        buttons = boxes_of(band, LIGHTBLUE, 100)
        if len(fields) != 2 or len(buttons) != 2:
            raise AssertionError("panel not found: fields %s, buttons %s" % (fields, buttons))
        self.hour, self.minute = [(x + fx, y + fy) for fx, fy in fields]
        self.start, self.cancel = [(x + bx, y + by) for bx, by in buttons]

    def type_time(self, hour, minute):
        for field, text in ((self.hour, hour), (self.minute, minute)):
            pd.click(*field)
            pd.key("ctrl+a")
            pd.type_text(str(text))


def wait_for_tone(recording, hz, timeout):
    """Seconds into the recording at which the tone began, once it has sounded for 0.2 s."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        spans = pd.tone_spans(recording.samples_so_far(), hz, window=0.05)
        if spans and spans[0][1] - spans[0][0] >= 0.2:
            return spans[0][0]
        time.sleep(0.1)
    return None


def process_cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def cpu_share(pid, seconds):
    """The share of one core the process used over the next few seconds, in percent."""
    before, started = process_cpu_seconds(pid), time.monotonic()
    time.sleep(seconds)
    return 100 * (process_cpu_seconds(pid) - before) / (time.monotonic() - started)


def wait_for_a_fresh_minute():
    """Typing the time takes a moment; start early enough in a minute that it stays current."""
    if time.localtime().tm_sec >= 50:
        time.sleep(61 - time.localtime().tm_sec)
    now = time.localtime()
    return now.tm_hour, now.tm_min


class AlarmTest(unittest.TestCase):
    def test_rings_at_the_typed_time_and_cancel_silences(self):
        with pd.asset_folder() as assets, pd.Pet(assets) as pet:
            time.sleep(2.5)  # past the greeting
            idle_size = pet.geometry()[2:]
            idle_cpu = cpu_share(pet.proc.pid, 2)

            open_menu_entry(pet, ["Down"])  # the first entry: "小猫咪闹钟"
            grown = pd.wait_until(lambda: pet.geometry()[3] > idle_size[1] + 80, 3)
            self.assertTrue(grown, "the panel did not open: %s" % (pet.geometry(),))
            time.sleep(0.3)
            panel = Panel(pet)

            with pd.Recorder() as recording:
                hour, minute = wait_for_a_fresh_minute()
                panel.type_time(hour, minute)
                pressed = time.monotonic()
                pd.click(*panel.start)
                began = wait_for_tone(recording, WENDRO, 5)
                self.assertIsNotNone(began, "the alarm was not heard")
                heard_after = recording.started_at + began - pressed
                print("chime heard %.2f s after the start button" % heard_after)
                self.assertLess(heard_after, 3.0)

                cancelled = time.monotonic()
                pd.click(*panel.cancel)
                time.sleep(1.5)
                recording.stop()
                spans = pd.tone_spans(recording.samples(), WENDRO, window=0.05)
            self.assertEqual(len(spans), 1, spans)
            stopped_after = recording.started_at + spans[0][1] - cancelled
            print("chime stopped %.2f s after the cancel button" % stopped_after)
            self.assertLess(stopped_after, 0.4)
            shrunk = pd.wait_until(lambda: tuple(pet.geometry()[2:]) == tuple(idle_size), 3)
            self.assertTrue(shrunk, "the window kept the band's room: %s" % (pet.geometry(),))

            # Rung again, and left waiting for its cancel after the chime has ended.
            open_menu_entry(pet, ["Down"])
            self.assertTrue(pd.wait_until(lambda: pet.geometry()[3] > idle_size[1] + 80, 3))
            time.sleep(0.3)
            panel = Panel(pet)
            hour, minute = wait_for_a_fresh_minute()
            panel.type_time(hour, minute)
            pd.click(*panel.start)
            time.sleep(3.5)  # rung about a second in; the chime lasts 2 s
            rung_cpu = cpu_share(pet.proc.pid, 3)
            print("process CPU: %.1f%% of a core idle, %.1f%% with an alarm rung and waiting"
                  % (idle_cpu, rung_cpu))
            pd.click(*panel.cancel)
            self.assertTrue(pet.running())

    def test_quit_while_an_alarm_counts_exits_cleanly(self):
        with pd.asset_folder() as assets, pd.Pet(assets) as pet:
            time.sleep(2.5)
            open_menu_entry(pet, ["Down"])
            self.assertTrue(pd.wait_until(lambda: pet.geometry()[3] > 700, 3))
            time.sleep(0.3)
            panel = Panel(pet)
            later = (time.localtime().tm_hour + 2) % 24  # counts, never rings during the test
            panel.type_time(later, 0)
            pd.click(*panel.start)
            time.sleep(0.5)

            open_menu_entry(pet, ["Up"])  # the last entry: "退出"
            chosen = time.monotonic()
            status = pet.wait(timeout=10)
            print("ended %.2f s after the exit entry" % (time.monotonic() - chosen))
            self.assertEqual(status, 0, pet.stderr())
            self.assertNotIn("QThread", pet.stderr())


if __name__ == "__main__":
    pd.main()
