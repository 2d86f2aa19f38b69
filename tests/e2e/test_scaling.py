"""Her size on scaled X11 screens: at 100, 125, 150, 175 and 200 % (Xft.dpi 96 to 192) on four
common screen sizes she is as large as the scaling asks wherever that fits and smaller where it
does not (down to 0.75), and always inside the screen with both bands shown; a hot
spot clicked at its scaled place plays its voice.

Each screen is an X server of its own (Xvfb) beside the test desktop's; the sound goes to the
desktop's null sink as always."""

import os
import time
import unittest

import petdriver as pd
from test_screen_edges import LARGEST, NATURAL, expected_factor

SCALINGS = (100, 125, 150, 175, 200)
SCREENS = ((1366, 768), (1920, 1080), (2560, 1440), (3840, 2160))
LAUGH = (360, 312)  # the laugh hot spot's centre on the 720x600 label
BESIDE_THE_SPOTS = (175, 100)


def on_label(pet, point, factor):
    """A point of the 720x600 label on the screen, with the window drawn at the factor."""
    x, y, width, _ = pet.geometry()
    margin = (width - round(720 * factor)) // 2
    return x + margin + round(point[0] * factor), y + margin + round(point[1] * factor)


class ScalingTest(unittest.TestCase):
    def test_every_scaling_on_every_screen(self):
        with pd.asset_folder() as assets:
            for screen in SCREENS:
                for scaling in SCALINGS:
                    with self.subTest(screen=screen, scaling=scaling), \
                            pd.x_screen(screen, 96 * scaling // 100), \
                            pd.Pet(assets, env={"DISPLAY": os.environ["DISPLAY"]}) as pet:
                        factor = expected_factor(scaling, screen)
                        x, y, width, height = pet.geometry()
                        print("%dx%d at %d %%: %dx%d at (%d, %d), factor %.2f" % (
                            screen + (scaling, width, height, x, y, factor)))
                        self.assertAlmostEqual(width, NATURAL[0] * factor, delta=2)
                        self.assertAlmostEqual(height, NATURAL[1] * factor, delta=2)
                        self.assertTrue(0 <= x and x + width <= screen[0], pet.geometry())
                        self.assertTrue(0 <= y and y + height <= screen[1], pet.geometry())

    def test_at_150_percent_on_1920x1080_she_fits_with_both_bands_and_her_hot_spots(self):
        factor = expected_factor(150, (1920, 1080))
        with pd.asset_folder() as assets, pd.x_screen((1920, 1080), 144), \
                pd.Pet(assets, env={"DISPLAY": os.environ["DISPLAY"]}) as pet:
            alone = pet.geometry()
            time.sleep(2.5)  # past the greeting
            with pd.Recorder() as recording:
                clicked_at = time.monotonic() - recording.started_at
                pd.click(*on_label(pet, LAUGH, factor))
                time.sleep(1.2)
                recording.stop()
            voice, levels = pd.loudest(recording.samples(), assets.tones(),
                                       start=clicked_at + 0.1, end=clicked_at + 0.6)
            self.assertEqual(voice, "laugh", levels)
            time.sleep(2.5)  # back to the idle movie

            pet.open_menu(on_label(pet, BESIDE_THE_SPOTS, factor))
            pd.key("Down", "Return")  # "小猫咪闹钟": the alarm panel above her
            self.assertTrue(pd.wait_until(lambda: pet.geometry()[3] > alone[3] + 50, 5))
            pet.wait_for_menu_to_close()
            band = pet.geometry()[3] - alone[3]
            x, y, width, height = pet.geometry()
            # The label now sits below the panel.
            label_top = y + height - round(622 * factor) + (width - round(720 * factor)) // 2
            pet.open_menu((x + width // 2, label_top + round(BESIDE_THE_SPOTS[1] * factor)))
            pd.key("Down", "Down", "Right", "Return")  # "狐歌", its first song: the track bar
            self.assertTrue(pd.wait_until(lambda: pet.geometry()[3] > alone[3] + band + 30, 5))
            x, y, width, height = pet.geometry()
            print("at 150 %% on 1920x1080: %dx%d alone, %dx%d at (%d, %d) with both bands"
                  % (alone[2], alone[3], width, height, x, y))
            self.assertTrue(0 <= x and x + width <= 1920, pet.geometry())
            self.assertTrue(0 <= y and y + height <= 1080, pet.geometry())
            self.assertLessEqual(width, LARGEST[0] * factor + 2)
            self.assertLessEqual(height, LARGEST[1] * factor + 2)


if __name__ == "__main__":
    pd.main()
