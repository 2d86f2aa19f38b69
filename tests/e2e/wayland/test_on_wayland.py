"""The real program on a real headless Wayland compositor (scripts/wayland/with-compositor.sh),
over a native Wayland window of the test's own, with input through the compositor's own
interfaces and the sound server's monitor recorded: she comes up on Qt's Wayland platform and is
clear around her figure; a click on a clear pixel reaches the window beneath, one on her figure
starts a reaction that is heard; a left and a right drag move her by the pointer's travel where
the compositor ends a move at the right button's release, and on GNOME a right-drag opens the
menu where the button came up; the menu and a submenu open at the pointer, a song plays with the
bar under her, the alarm panel opens above her, rings and hides again, and 退出 ends her with
status 0 after the goodbye. Without Qt's Wayland plugin she comes up through XWayland and is
dragged there too, and with neither a plugin nor a reachable X display, as with a stale DISPLAY,
she says so in one line and ends with status 1, never with an abort."""

import glob
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

import compositor as wl
import petdriver as pd
import test_alarm

BACKDROP = os.environ.get("TAVELIN_WAYLAND_BACKDROP", "tavelin-wayland-backdrop")
BACKDROP_COLOUR = (40, 160, 60)
MENU_BACKGROUND = (255, 255, 255)  # Qt's Fusion menus on the default palette
SHOTS = os.environ.get("TAVELIN_WAYLAND_SHOTS")  # a folder to keep screenshots in
# The output's scale (with-compositor.sh); screenshots are in its device pixels, the pointer
# moves in logical ones.
SCALE = int(os.environ.get("TAVELIN_WAYLAND_SCALE", "1"))

# Points on the 720x600 image label (see test_reactions_and_tracks.py): a hot spot, a point of
# the figure away from every spot, and points of the label beside the figure, where it is clear.
LAUGH = (360, 312)
BESIDE_THE_SPOTS = (175, 100)
CLEAR_POINTS = ((40, 300), (680, 300), (100, 20), (620, 560))
# The steps of a drag: small, as a hand moves, so that the compositor, which takes the move
# over once it has begun, sees nearly all of the travel.
DRAG_STEPS = 30


def keep_shot(image, name):
    if SHOTS:
        os.makedirs(SHOTS, exist_ok=True)
        wl.write_png(os.path.join(SHOTS, "%s-%s.png" % (os.environ.get("TAVELIN_COMPOSITOR"),
                                                        name)), image)


def colour_box(image, colour, tolerance=12, step=2):
    """The bounding box (x, y, width, height) of the pixels near a colour, or None."""
    xs, ys = [], []
    for y in range(0, image.height, step):
        row = image._rows[y]
        for x in range(0, image.width, step):
            if all(abs(row[x * 3 + i] - colour[i]) <= tolerance for i in range(3)):
                xs.append(x)
                ys.append(y)
    if not xs:
        return None
    return min(xs), min(ys), max(xs) - min(xs) + step, max(ys) - min(ys) + step


def platform_libraries(pid):
    """Which of Qt's platform plugins the process has loaded, by file name."""
    with open("/proc/%d/maps" % pid) as maps:
        return {os.path.basename(line.split()[-1]) for line in maps
                if "/platforms/" in line and line.rstrip().endswith(".so")}


class Backdrop:
    """The test's own native Wayland window, filling the screen in one colour and telling each
    press that reaches it."""

    def __enter__(self):
        env = dict(os.environ, QT_QPA_PLATFORM="wayland")
        self.proc = subprocess.Popen([BACKDROP, "#%02x%02x%02x" % BACKDROP_COLOUR], env=env,
                                     stdout=subprocess.PIPE, text=True, bufsize=1)
        line = self.proc.stdout.readline()
        if not line.startswith("shown"):
            raise RuntimeError("the backdrop did not show: %r" % line)
        os.set_blocking(self.proc.stdout.fileno(), False)
        self.presses = []
        return self

    def wait_for_press(self, timeout):
        def pressed():
            for line in iter(self.proc.stdout.readline, ""):
                _, x, y, button = line.split()
                self.presses.append((int(x), int(y), int(button)))
            return self.presses[-1] if self.presses else None
        return pd.wait_until(pressed, timeout)

    def __exit__(self, *exc):
        self.proc.kill()
        self.proc.wait()


class OnScreen:
    """Her window as the screen shows it: Wayland tells no client where a window is, so her
    image label is found by the figure's colour."""

    def __init__(self, pet, assets, movie="image/main.gif", timeout=15, scale=1):
        self.pet, self.desktop, self.assets, self.scale = pet, pet.desktop, assets, scale
        self.colour = assets.movie_colour(movie)
        self.label = None
        self.find(timeout)

    def find(self, timeout=5):
        fx, fy, fw, fh = (v * self.scale for v in self.assets.figure_rect)

        def found():
            if not self.pet.running():
                raise AssertionError("she ended with status %d: %s"
                                     % (self.pet.proc.returncode, self.pet.stderr()))
            self.image = self.desktop.screenshot()
            box = colour_box(self.image, self.colour)
            # The whole figure, not a part of it under a menu or off the screen.
            if box and abs(box[2] - fw) <= 4 * self.scale and abs(box[3] - fh) <= 4 * self.scale:
                return box
            return None
        box = pd.wait_until(found, timeout, interval=0.2)
        if not box:
            raise AssertionError("her figure did not show whole; last seen at %s"
                                 % (colour_box(self.image, self.colour),))
        self.label = (box[0] - fx, box[1] - fy)
        return self.label

    def settle(self, timeout=5):
        """Her place once two looks in a row find it the same."""
        seen = [self.label]

        def same_twice():
            previous, seen[0] = seen[0], self.find()
            return previous == seen[0]
        if not pd.wait_until(same_twice, timeout, interval=0.3):
            raise AssertionError("her window kept moving: last at %s" % (self.label,))
        return self.label

    def on_label(self, point):
        """A point of the label on the screen, in the pointer's (logical) pixels."""
        return ((self.label[0] + point[0] * self.scale) // self.scale,
                (self.label[1] + point[1] * self.scale) // self.scale)


class Pet(pd.Pet):
    """Her program on the Wayland desktop; once stopped, her figure has left the screen, so the
    next one seen is the next pet's."""

    def stop(self):
        super().stop()
        colours = {tuple(movie["colour"]) for movie in self.cwd.movies.values()}
        pd.wait_until(lambda: not any(colour_box(self.desktop.screenshot(), c, step=8)
                                      for c in colours), 5, interval=0.2)


@unittest.skipIf(SCALE != 1, "run on an output of scale 1")
class WaylandTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.desktop = wl.connect()

    def start(self, assets, env=None, program=pd.PROGRAM):
        """Her program, started with the display variables given (an empty one unset)."""
        environment = {"DISPLAY": ""}
        environment.update(env or {})
        pet = Pet(assets, env=environment, program=program)
        pet.env = {k: v for k, v in pet.env.items() if v != ""}
        pet.desktop = self.desktop
        return pet.start(wait_for_window=False)

    def click(self, point, button=1):
        self.desktop.move(*point)
        time.sleep(0.05)
        self.desktop.button(button, True)
        time.sleep(0.05)
        self.desktop.button(button, False)

    def glide(self, start, end, steps=10):
        """The pointer moved as a hand moves it, a few pixels at a time."""
        for i in range(1, steps + 1):
            self.desktop.move(start[0] + (end[0] - start[0]) * i / steps,
                              start[1] + (end[1] - start[1]) * i / steps)
            time.sleep(0.02)

    def drag(self, start, travel, button):
        self.desktop.move(*start)
        time.sleep(0.1)
        self.desktop.button(button, True)
        time.sleep(0.1)
        for i in range(1, DRAG_STEPS + 1):
            self.desktop.move(start[0] + travel[0] * i / DRAG_STEPS,
                              start[1] + travel[1] * i / DRAG_STEPS)
            time.sleep(0.02)
        time.sleep(0.2)
        self.desktop.button(button, False)
        return start[0] + travel[0], start[1] + travel[1]

    def menu_at(self, where, shown):
        """Whether a menu shows with its top-left corner at the point: its pixels are neither
        the figure's nor the backdrop's just right of and below the point."""
        x, y = where
        image = self.desktop.screenshot()
        keep_shot(image, "menu")
        near = [image.pixel(x + dx, y + dy) for dx, dy in ((12, 8), (40, 12), (60, 30))]
        return all(not pd.colours_near(p, shown.colour, 20)
                   and not pd.colours_near(p, BACKDROP_COLOUR, 20) for p in near)

    def exit_entry(self, corner):
        """The middle of the menu's last entry, "退出", on the menu whose top-left corner is at
        the point."""
        _, rows = self.menu_rows(corner)
        return corner[0] + 40, rows[-1]

    def menu_rows(self, corner, entries=6):
        """The menu whose top-left corner is at the point, as its right edge and the middle of
        each entry's row, top to bottom: the rows are as high as the menu's font makes them, so
        the menu's bottom edge is found on the screen."""
        image = self.desktop.screenshot()
        x, y = corner
        bottom = y + 10
        while bottom + 1 < image.height and pd.colours_near(image.pixel(x + 8, bottom + 1),
                                                            MENU_BACKGROUND, 16):
            bottom += 1
        right = x + 10
        while right + 1 < image.width and pd.colours_near(image.pixel(right + 1, y + 3),
                                                          MENU_BACKGROUND, 16):
            right += 1
        row = (bottom - y) / entries
        return right, [int(y + row * (i + 0.5)) for i in range(entries)]

    def type_into(self, field, text):
        """Types into the field at the point, and waits until the field shows text. Keys sent
        before the compositor has given her window the keyboard go to the window that had it, so
        on a busy machine the typing is tried again."""
        x, y = field

        def shows_text():
            image = self.desktop.screenshot()
            return image.count_near((0, 0, 0), 100, (x - 36, y - 7, 72, 14)) > 25
        for _ in range(3):
            self.click(field)
            time.sleep(0.3)
            # Each key apart, as typed: the same key twice at once may count once.
            for key in ["ctrl+a", *str(text)]:
                self.desktop.key(key)
                time.sleep(0.05)
            if pd.wait_until(shows_text, 2, interval=0.2):
                return
        raise AssertionError("the field at %s took no text" % (field,))

    def test_track_bar_below_her_and_alarm_panel_above_her(self):
        with Backdrop(), pd.asset_folder() as assets, pd.Recorder() as recording:
            with self.start(assets) as pet:
                shown = OnScreen(pet, assets)
                alone = shown.label
                recording.wait_for_tone_to_end(assets.tone("welcome"), 5)
                # The submenu opens beside its entry; its first song plays and the bar shows
                # under her, her figure staying where it was.
                point = shown.on_label(BESIDE_THE_SPOTS)
                self.click(point, button=3)
                self.assertTrue(pd.wait_until(lambda: self.menu_at(point, shown), 5))
                right, rows = self.menu_rows(point)
                self.glide(point, (point[0] + 30, rows[1]))
                self.click((point[0] + 30, rows[1]))  # "狐歌"
                beside = (right + 40, rows[1])
                # Left of its entries' text, the submenu shows its background.
                opened = pd.wait_until(lambda: pd.colours_near(
                    self.desktop.screenshot().pixel(right + 8, rows[1]), MENU_BACKGROUND, 16), 5)
                keep_shot(self.desktop.screenshot(), "submenu-wanted")
                self.assertTrue(opened, "no submenu beside its entry at %s (menu right edge %d,"
                                " rows %s)" % (beside, right, rows))
                keep_shot(self.desktop.screenshot(), "submenu")
                self.glide((point[0] + 30, rows[1]), beside)
                chosen_at = time.monotonic() - recording.started_at
                self.click(beside)
                self.assertIsNotNone(recording.wait_for_tone(assets.tone("sing"), 5,
                                                             after=chosen_at),
                                     "the song was not heard")
                fx, fy, fw, fh = assets.figure_rect

                def bar_shown():
                    image = self.desktop.screenshot()
                    x, y = shown.on_label((0, 600))
                    return image.count_near(test_alarm.LIGHTBLUE, 10, (x, y, 720, 60)) > 300
                self.assertTrue(pd.wait_until(bar_shown, 5), "the bar did not show under her")
                keep_shot(self.desktop.screenshot(), "bar")
                shown.colour = assets.movie_colour("image/sing2.gif")  # her pose for songs
                self.assertEqual(shown.find(), alone)
                # The alarm panel opens above her: the window grows at the top, and her figure
                # goes down by the panel's height.
                self.click(point, button=3)
                self.assertTrue(pd.wait_until(lambda: self.menu_at(point, shown), 5))
                _, rows = self.menu_rows(point)
                self.click((point[0] + 30, rows[0]))  # "小猫咪闹钟"
                lowered = pd.wait_until(lambda: shown.find()[1] > alone[1] + 50, 5)
                self.assertTrue(lowered, "the panel did not open above her")
                # The compositor may move the grown window to keep it on the screen, a frame or
                # two later: the panel is looked for once her place has settled.
                shown.settle()
                keep_shot(shown.image, "panel")
                x, y = shown.label
                band = (max(0, x), max(0, y - 200), 720, min(200, y))
                panel = crop(shown.image, band)
                fields = test_alarm.boxes_of(panel, test_alarm.WHITE, 50)
                buttons = test_alarm.boxes_of(panel, test_alarm.LIGHTBLUE, 100)
                self.assertEqual((len(fields), len(buttons)), (2, 2), (fields, buttons))
                hour_field, minute_field, start, cancel = [
                    (band[0] + bx, band[1] + by) for bx, by in fields + buttons]
                # The alarm, set to the minute it is, rings at once; its cancel silences it and
                # hides the panel, and the window shrinks back.
                hour, minute = test_alarm.wait_for_a_fresh_minute()
                self.type_into(hour_field, hour)
                self.type_into(minute_field, minute)
                pressed_at = time.monotonic() - recording.started_at
                self.click(start)
                self.assertIsNotNone(recording.wait_for_tone(assets.tone("wendro"), 5,
                                                             after=pressed_at),
                                     "the alarm was not heard; she %s: %s"
                                     % ("runs" if pet.running() else "ended", pet.stderr()))
                self.click(cancel)
                # The compositor may have moved the grown window to keep it on the screen, so
                # her figure is not always back in its old place, but it rises by the panel.
                with_panel = shown.label
                self.assertTrue(pd.wait_until(lambda: shown.find()[1] < with_panel[1] - 50, 5),
                                "the window did not shrink back: her image at %s" % (shown.label,))
                self.assertTrue(pet.running())

    def test_native_clear_around_her_and_clicks_through(self):
        with Backdrop() as backdrop, pd.asset_folder() as assets, pd.Recorder() as recording:
            with self.start(assets) as pet:
                shown = OnScreen(pet, assets)
                keep_shot(shown.image, "her")
                self.assertEqual(platform_libraries(pet.proc.pid), {"libqwayland-generic.so"})
                for point in CLEAR_POINTS:
                    self.assertTrue(pd.colours_near(shown.image.pixel(*shown.on_label(point)),
                                                    BACKDROP_COLOUR),
                                    "not clear at %s of the label" % (point,))
                # Her greeting is heard.
                self.assertIsNotNone(recording.wait_for_tone(assets.tone("welcome"), 5),
                                     "no greeting heard")
                recording.wait_for_tone_to_end(assets.tone("welcome"), 5)
                # Her figure takes the press: a reaction, heard, and nothing for the window
                # beneath.
                clicked_at = time.monotonic() - recording.started_at
                self.click(shown.on_label(LAUGH))
                self.assertIsNotNone(
                    recording.wait_for_tone(assets.tone("laugh"), 5, after=clicked_at),
                    "no laugh heard after the click on her")
                self.assertFalse(backdrop.presses)
                # A clear pixel of her window: the press goes to the window beneath (last, as the
                # window beneath comes to the front then).
                target = shown.on_label(CLEAR_POINTS[0])
                self.click(target)
                press = backdrop.wait_for_press(5)
                self.assertEqual(press, (target[0], target[1], 1))

    def test_left_and_right_drags_and_the_menu_where_released(self):
        with Backdrop(), pd.asset_folder() as assets:
            with self.start(assets) as pet:
                shown = OnScreen(pet, assets)
                before = shown.label
                travel = (120, 70)
                self.drag(shown.on_label(BESIDE_THE_SPOTS), travel, button=1)
                after = shown.find()
                self.assertEqual((after[0] - before[0], after[1] - before[1]), travel,
                                 "a left drag moved her from %s to %s" % (before, after))
                before = after
                released = self.drag(shown.on_label(BESIDE_THE_SPOTS), (-150, 40), button=3)
                moves_on_right_drag = os.environ.get("XDG_CURRENT_DESKTOP") != "GNOME"
                # The menu opens where the button came up, over her wherever she went.
                self.assertTrue(pd.wait_until(lambda: self.menu_at(released, shown), 5),
                                "no menu where the right button came up, at %s" % (released,))
                # A click on her, away from the menu, closes it. (Not Escape: after an Escape
                # sent through mutter's remote desktop, the keys sent after it reached no window.)
                self.click(shown.on_label((175, 560)))
                after = shown.find()
                if moves_on_right_drag:
                    # The right button's move is handed over at its first motion, so that a
                    # click keeps its release: the compositor moves her from there on, and the
                    # travel of that first step is not hers.
                    moved = (after[0] - before[0], after[1] - before[1])
                    for axis, wanted in enumerate((-150, 40)):
                        step = abs(wanted) / DRAG_STEPS
                        self.assertLessEqual(abs(moved[axis] - wanted), step + 1,
                                             "a right drag moved her by %s" % (moved,))
                else:
                    # GNOME's compositor ends a move it took over only at the left button's
                    # release; a right-drag leaves her where she is there.
                    self.assertEqual(after, before)
                self.assertTrue(pet.running())

    def test_menu_at_the_pointer_and_exit_after_the_goodbye(self):
        with Backdrop(), pd.asset_folder() as assets, pd.Recorder() as recording:
            with self.start(assets) as pet:
                shown = OnScreen(pet, assets)
                recording.wait_for_tone_to_end(assets.tone("welcome"), 5)
                point = shown.on_label(BESIDE_THE_SPOTS)
                self.click(point, button=3)
                self.assertTrue(pd.wait_until(lambda: self.menu_at(point, shown), 5),
                                "no menu at the pointer, %s" % (point,))
                chosen_at = time.monotonic()
                self.click(self.exit_entry(point))
                self.assertEqual(pet.wait(15), 0, pet.stderr())
                ended_after = time.monotonic() - chosen_at
                recording.stop()
            farewell = pd.tone_spans(recording.samples(), assets.tone("byebee"))
            self.assertTrue(farewell, "no goodbye heard")
            self.assertGreater(ended_after, 1.0)

    def test_no_abort_without_the_wayland_plugin_or_with_a_stale_display(self):
        xwayland = os.environ["TAVELIN_XWAYLAND_DISPLAY"]
        stale = ":97"
        self.assertFalse(os.path.exists("/tmp/.X11-unix/X97"))
        with Backdrop(), pd.asset_folder() as assets, \
                tempfile.TemporaryDirectory() as without_plugin:
            program = copy_without_the_wayland_plugin(pd.PROGRAM, without_plugin)
            # A stale DISPLAY beside a working Wayland: native all the same.
            with self.start(assets, env={"DISPLAY": stale}) as pet:
                OnScreen(pet, assets)
                self.assertEqual(platform_libraries(pet.proc.pid), {"libqwayland-generic.so"})
            # No Wayland plugin: through XWayland, where the compositor moves her too, and the
            # menu opens at the pointer after the drag.
            with self.start(assets, env={"DISPLAY": xwayland}, program=program) as pet:
                shown = OnScreen(pet, assets)
                self.assertEqual(platform_libraries(pet.proc.pid), {"libqxcb.so"})
                before = shown.label
                self.drag(shown.on_label(BESIDE_THE_SPOTS), (90, 50), button=1)
                after = pd.wait_until(lambda: shown.find() != before and shown.label, 5)
                self.assertEqual((after[0] - before[0], after[1] - before[1]), (90, 50))
                point = shown.on_label(BESIDE_THE_SPOTS)
                self.click(point, button=3)
                self.assertTrue(pd.wait_until(lambda: self.menu_at(point, shown), 5),
                                "no menu at the pointer after a drag through XWayland")
            # No Wayland plugin, and no X display that answers: her own line, status 1.
            for display in ("", stale):
                pet = self.start(assets, env={"DISPLAY": display}, program=program)
                self.assertEqual(pet.wait(30), 1)
                said = pet.stderr()
                self.assertTrue(said.startswith("tavelin: ") and said.count("\n") == 1, said)
                self.assertIn(os.environ["WAYLAND_DISPLAY"], said)
                pet.stop()


@unittest.skipIf(SCALE == 1, "run on a scaled output")
class ScaledOutputTest(unittest.TestCase):
    """On an output of integer scale she keeps her size on the desktop: her figure takes the
    scale's square of device pixels, sharp, and her clear pixels still let clicks through."""

    @classmethod
    def setUpClass(cls):
        cls.desktop = wl.connect()

    def test_her_size_and_clicks_through_on_a_scaled_output(self):
        with Backdrop() as backdrop, pd.asset_folder() as assets:
            with WaylandTest.start(self, assets) as pet:
                shown = OnScreen(pet, assets, scale=SCALE)
                keep_shot(shown.image, "scaled")
                fx, fy, fw, fh = assets.figure_rect
                box = colour_box(shown.image, shown.colour, step=1)
                self.assertEqual(box[2:], (fw * SCALE, fh * SCALE))
                target = shown.on_label(CLEAR_POINTS[0])
                WaylandTest.click(self, target)
                press = backdrop.wait_for_press(5)
                self.assertEqual(press[:2], target)


def crop(image, rect):
    """The part of an Image in the rectangle (x, y, width, height), as an Image."""
    x, y, width, height = rect
    rows = [row[x * 3:(x + width) * 3] for row in image._rows[y:y + height]]
    return pd.Image(width, height, rows, 3)


def copy_without_the_wayland_plugin(program, folder):
    """The program copied into a folder whose qt.conf points Qt to a plugin tree like the
    system's but without Qt's Wayland platform plugins: the system as it is without qtwayland5.
    Returns the copy's path."""
    system_plugins = next(p for p in glob.glob("/usr/lib/*/qt5/plugins")
                          if os.path.isdir(os.path.join(p, "platforms")))
    plugins = os.path.join(folder, "plugins")
    os.makedirs(os.path.join(plugins, "platforms"))
    for entry in os.listdir(system_plugins):
        if entry != "platforms":
            os.symlink(os.path.join(system_plugins, entry), os.path.join(plugins, entry))
    for entry in os.listdir(os.path.join(system_plugins, "platforms")):
        if not entry.startswith("libqwayland"):
            os.symlink(os.path.join(system_plugins, "platforms", entry),
                       os.path.join(plugins, "platforms", entry))
    copy = os.path.join(folder, "tavelin")
    shutil.copy(program, copy)
    with open(os.path.join(folder, "qt.conf"), "w") as conf:
        conf.write("[Paths]\nPlugins = %s\n" % plugins)
    return copy


if __name__ == "__main__":
    pd.main()
