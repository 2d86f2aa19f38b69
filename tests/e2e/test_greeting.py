"""The real program on a real X server and sound server: the greeting, dragging, and a start-up
that cannot find its clips."""

import os
import shutil
import time
import unittest

import petdriver as pd


class GreetingTest(unittest.TestCase):
    def test_greets_then_idles_and_is_heard(self):
        with pd.asset_folder() as assets, pd.Recorder() as recording:
            greeting = assets.movie_colour("image/init1.gif")
            idle = assets.movie_colour("image/main.gif")
            welcome = assets.tone("welcome")
            with pd.Pet(assets) as pet:
                shown_at = time.monotonic()
                centre = pd.figure_centre(pet, assets)
                first = pd.wait_for_colour(*centre, greeting, 3)
                self.assertTrue(first, "the greeting movie did not show")
                idle_seen = pd.wait_for_colour(*centre, idle, 5)
                idle_after = time.monotonic() - pet.started_at
                self.assertTrue(idle_seen, "the idle movie did not replace the greeting")
                # The first tick comes 2000 ms after the greeting started, shortly before the
                # window was shown.
                self.assertGreater(idle_after, 1.6)
                self.assertLess(time.monotonic() - shown_at, 3.5)
                # Around the figure the desktop shows through.
                x, y = pet.image_label_origin()
                self.assertFalse(pd.colours_near(pd.colour_at(x + 20, y + 20), idle, 40))
                # The 1 s welcome clip, heard to its end while she runs.
                recording.wait_for_tone_to_end(welcome, 3)
            recording.stop()
            samples = recording.samples()
            spans = pd.tone_spans(samples, welcome)
            self.assertTrue(spans, "the welcome clip was not heard")
            heard = sum(end - start for start, end in spans)
            self.assertGreater(heard, 0.6)

    def test_drags_with_left_and_middle_buttons(self):
        with pd.asset_folder() as assets, pd.Pet(assets) as pet:
            for button in (1, 2):
                x, y, _, _ = pet.geometry()
                origin = pet.image_label_origin()
                # On the figure (her clear surroundings let the pointer through to the desktop)
                # and left of every hot spot, which would take the left button.
                grab = (origin[0] + assets.figure_rect[0] + 5, origin[1] + 560)
                pd.drag(grab, (grab[0] + 150, grab[1] + 90), button=button)
                moved = pd.wait_until(lambda: pet.geometry()[:2] == (x + 150, y + 90), 2)
                self.assertTrue(moved, "button %d: window at %s, not %s"
                                % (button, pet.geometry()[:2], (x + 150, y + 90)))


class MissingClipFolderTest(unittest.TestCase):
    def test_stops_with_one_sentence_and_status_one(self):
        with pd.asset_folder() as assets:
            shutil.rmtree(os.path.join(assets, "music", "cute"))
            pet = pd.Pet(assets).start(wait_for_window=False)
            with pet:
                status = pet.wait(timeout=10)
                message = pet.stderr().strip()
            self.assertEqual(status, 1)
            self.assertEqual(message,
                             'tavelin: cannot read the clip folder "music/cute": it does not exist')
            self.assertEqual(pd.visible_windows(pet.proc.pid), [])


if __name__ == "__main__":
    pd.main()
