"""The real program on a real X server and sound server, used as a person would: clicks on the
hot spots are heard, a right-drag moves her and then opens the menu where the button came up, a
song chosen from the menu is heard again and again with the bar under her, and "退出" ends the
program about three seconds later with status 0."""

import subprocess
import time
import unittest

import petdriver as pd

# Centres of hot spots on the 720x600 image label. Their heights are fixed and the rows centred,
# so these points do not depend on the font; all lie on the test movies' figure.
NECK = (360, 196)
LAUGH = (360, 312)
TALK2 = (360, 541)
# On the figure, away from every hot spot.
BESIDE_THE_SPOTS = (175, 100)
LIGHTBLUE = (173, 216, 230)  # the bar's buttons and label


class Window:
    """The pet's window, with points on its image label in screen coordinates."""

    def __init__(self, pet):
        self.pet = pet
        x, y, _, _ = pet.geometry()
        origin = pet.image_label_origin()  # only right while both bands are hidden
        self.label_offset = (origin[0] - x, origin[1] - y)

    def on_label(self, point):
        x, y, _, _ = self.pet.geometry()
        return (x + self.label_offset[0] + point[0], y + self.label_offset[1] + point[1])

    def popups(self):
        """The program's other visible windows: an open menu."""
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid",
                                str(self.pet.proc.pid)], capture_output=True, text=True)
        return [w for w in found.stdout.split() if w != self.pet.window]


def popup_origin(window_id):
    out = pd.xdo("getwindowgeometry", "--shell", window_id)
    values = dict(line.split("=", 1) for line in out.split())
    return int(values["X"]), int(values["Y"])


def open_menu(window, point):
    """A right click on the image; returns the menu's window once it shows."""
    pd.click(*point, button=3)
    shown = pd.wait_until(window.popups, 3)
    if not shown:
        raise AssertionError("no menu opened at %s" % (point,))
    return shown[-1]


class ReactionsAndTracksTest(unittest.TestCase):
    def test_hot_spots_are_heard_in_their_categories(self):
        with pd.asset_folder() as assets, pd.Pet(assets) as pet:
            window = Window(pet)
            time.sleep(1.5)  # the welcome clip has ended
            with pd.Recorder() as recording:
                clicks = []
                for spot in (TALK2, NECK, LAUGH):
                    clicks.append(time.monotonic() - recording.started_at)
                    pd.click(*window.on_label(spot))
                    time.sleep(1.0)
                recording.stop()
            samples = recording.samples()
            # The neck plays the head category's clips.
            for at, category in zip(clicks, ("talk2", "head", "laugh")):
                name, levels = pd.loudest(samples, start=at + 0.1, end=at + 0.5)
                self.assertEqual(name, category, "after the click at %.2f s: %s" % (at, levels))
                self.assertGreater(levels[name], 0.05)

    def test_right_drag_moves_her_then_opens_the_menu_at_the_release(self):
        with pd.asset_folder() as assets, pd.Pet(assets) as pet:
            window = Window(pet)
            x, y, _, _ = pet.geometry()
            grab = window.on_label(BESIDE_THE_SPOTS)
            pd.mouse_move(*grab)
            pd.mouse_down(3)
            for i in range(1, 11):
                pd.mouse_move(grab[0] + 12 * i, grab[1] + 7 * i)
                self.assertEqual(window.popups(), [], "the menu opened during the drag")
            released_at = pd.pointer()
            pd.mouse_up(3)
            moved = pd.wait_until(lambda: pet.geometry()[:2] == (x + 120, y + 70), 2)
            self.assertTrue(moved, "window at %s" % (pet.geometry()[:2],))
            shown = pd.wait_until(window.popups, 3)
            self.assertTrue(shown, "no menu at the release")
            self.assertEqual(popup_origin(shown[-1]), released_at)
            pd.key("Escape")

    def test_a_song_repeats_with_the_bar_and_exit_ends_the_program(self):
        with pd.asset_folder() as assets, pd.Recorder() as recording:
            with pd.Pet(assets) as pet:
                window = Window(pet)
                alone = pet.geometry()
                time.sleep(1.5)
                open_menu(window, window.on_label(BESIDE_THE_SPOTS))
                pd.key("Down", "Down", "Right")  # "狐歌", then its first song
                time.sleep(0.3)
                pd.key("Return")
                grown = pd.wait_until(lambda: pet.geometry()[3] > alone[3], 3)
                self.assertTrue(grown, "the bar did not show")
                x, y, width, height = pet.geometry()
                bar = pd.screenshot((x, y + alone[3] - 12, width, height - alone[3] + 12))
                self.assertGreater(bar.count_near(LIGHTBLUE, 10), 300)

                # Two plays of the 1.5 s song and the poll between them.
                time.sleep(4.5)
                time.sleep(0.6)  # a press this soon after a popup closed could be lost
                open_menu(window, window.on_label(BESIDE_THE_SPOTS))
                pd.key(*["Down"] * 6)  # the sixth item, "退出"
                time.sleep(0.3)
                chosen_at = time.monotonic()
                pd.key("Return")
                status = pet.wait(timeout=10)
                ended_after = time.monotonic() - chosen_at
                errors = pet.stderr()
            recording.stop()
            self.assertEqual(status, 0, errors)
            self.assertGreater(ended_after, 2.5)
            self.assertLess(ended_after, 4.5)

            samples = recording.samples()
            song = pd.tone_spans(samples, pd.TONES["sing"])
            self.assertGreaterEqual(len(song), 2, song)
            self.assertGreater(song[0][1] - song[0][0], 1.2, song)
            self.assertLess(song[1][0] - song[0][1], 1.4, song)  # heard again within the poll
            farewell = pd.tone_spans(samples, pd.TONES["byebee"])
            self.assertTrue(farewell, "the farewell clip was not heard")


if __name__ == "__main__":
    pd.main()
