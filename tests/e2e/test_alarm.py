"""The alarm clock in the real program: opened from the menu, set by typing the time, heard on the
null sink, silenced by the cancel button; and a quit while an alarm counts still ends cleanly."""

import os
import time
import unittest

import petdriver as pd

LIGHTBLUE = (173, 216, 230)  # the buttons' background
WHITE = (255, 255, 255)  # the fields' background


def open_menu_entry(pet, assets, presses):
    """Right-clicks the figure and walks the menu with the keyboard: the popup is not in the
    accessibility tree, and keys do not depend on where the menu lands."""
    x, y = pet.image_label_origin(band_above=True)
    fx, fy, fw, fh = assets.figure_rect
    pet.open_menu((x + fx + fw // 2, y + fy + fh - 60))
    pd.key(*presses, "Return")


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

    @staticmethod
    def wait_for(pet, timeout=3):
        """The panel once two screenshots in a row find it in the same place: drawn in full,
        after the window has grown."""
        seen = [None, None]  # the latest panel found, the reason the latest look found none

        def settled():
            try:
                panel = Panel(pet)
            except AssertionError as why:
                seen[:] = [None, why]
                return None
            previous, seen[0] = seen[0], panel
            return panel if previous and previous.places() == panel.places() else None
        panel = pd.wait_until(settled, timeout)
        if panel is None:
            raise seen[1] or AssertionError("the panel did not settle")
        return panel

    def places(self):
        return self.hour, self.minute, self.start, self.cancel

    def start_button_image(self):
        x, y = self.start
        return pd.screenshot((x - 70, y - 10, 140, 20))

    def type_time(self, hour, minute):
        for field, text in ((self.hour, hour), (self.minute, minute)):
            pd.click(*field)
            pd.key("ctrl+a")
            pd.type_text(str(text))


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
            wendro = assets.tone("wendro")
            self.assertTrue(pd.wait_for_movie(pet, assets, "image/main.gif"),
                            "the greeting did not give way to the idle movie")
            idle_size = pet.geometry()[2:]
            idle_cpu = cpu_share(pet.proc.pid, 2)

            open_menu_entry(pet, assets, ["Down"])  # the first entry: "小猫咪闹钟"
            grown = pd.wait_until(lambda: pet.geometry()[3] > idle_size[1] + 80, 3)
            self.assertTrue(grown, "the panel did not open: %s" % (pet.geometry(),))
            panel = Panel.wait_for(pet)

            with pd.Recorder() as recording:
                hour, minute = wait_for_a_fresh_minute()
                panel.type_time(hour, minute)
                pressed = time.monotonic()
                pd.click(*panel.start)
                began = recording.wait_for_tone(wendro, 5)
                self.assertIsNotNone(began, "the alarm was not heard")
                heard_after = recording.started_at + began - pressed
                print("chime heard %.2f s after the start button" % heard_after)
                self.assertLess(heard_after, 3.0)

                cancelled = time.monotonic()
                pd.click(*panel.cancel)
                # Listened to on after the cancel, for longer than what is left of the 2 s
                # chime: one that went on, or came back, is heard in this.
                time.sleep(1.5)
                recording.stop()
                spans = pd.tone_spans(recording.samples(), wendro, window=0.05)
            self.assertEqual(len(spans), 1, spans)
            stopped_after = recording.started_at + spans[0][1] - cancelled
            print("chime stopped %.2f s after the cancel button" % stopped_after)
            self.assertLess(stopped_after, 0.4)
            shrunk = pd.wait_until(lambda: tuple(pet.geometry()[2:]) == tuple(idle_size), 3)
            self.assertTrue(shrunk, "the window kept the band's room: %s" % (pet.geometry(),))

            # Rung again, and left waiting for its cancel after the chime has ended.
            open_menu_entry(pet, assets, ["Down"])
            self.assertTrue(pd.wait_until(lambda: pet.geometry()[3] > idle_size[1] + 80, 3))
            panel = Panel.wait_for(pet)
            with pd.Recorder() as recording:
                hour, minute = wait_for_a_fresh_minute()
                panel.type_time(hour, minute)
                pd.click(*panel.start)
                rung = recording.wait_for_tone_to_end(wendro, 8)
            self.assertIsNotNone(rung, "the second alarm was not heard to its end")
            rung_cpu = cpu_share(pet.proc.pid, 3)
            print("process CPU: %.1f%% of a core idle, %.1f%% with an alarm rung and waiting"
                  % (idle_cpu, rung_cpu))
            pd.click(*panel.cancel)
            self.assertTrue(pet.running())

    def test_quit_while_an_alarm_counts_exits_cleanly(self):
        with pd.asset_folder() as assets, pd.Pet(assets) as pet:
            self.assertTrue(pd.wait_for_movie(pet, assets, "image/main.gif"),
                            "the greeting did not give way to the idle movie")
            open_menu_entry(pet, assets, ["Down"])
            self.assertTrue(pd.wait_until(lambda: pet.geometry()[3] > 700, 3))
            panel = Panel.wait_for(pet)
            later = (time.localtime().tm_hour + 2) % 24  # counts, never rings during the test
            panel.type_time(later, 0)
            idle_button = panel.start_button_image()
            pd.click(*panel.start)
            # Counting, the start button is disabled and says so.
            counting = pd.wait_until(
                lambda: not panel.start_button_image().same_pixels(idle_button), 3)
            self.assertTrue(counting, "the start button did not change")

            open_menu_entry(pet, assets, ["Up"])  # the last entry: "退出"
            chosen = time.monotonic()
            status = pet.wait(timeout=10)
            print("ended %.2f s after the exit entry" % (time.monotonic() - chosen))
            self.assertEqual(status, 0, pet.stderr())
            self.assertNotIn("QThread", pet.stderr())


if __name__ == "__main__":
    pd.main()
