"""The window's shape on X11: the pointer beside her is over the desktop, over her it is over
the pet, with or without a compositor, and without one the desktop shows around her; on a screen
scaled 2x she keeps her size on the desktop."""

import subprocess
import sys
import unittest

import petdriver as pd

DESKTOP_COLOUR = (48, 96, 160)


def window_under(x, y):
    pd.mouse_move(x, y)
    return pd.pointer_window()


class WindowShapeTest(unittest.TestCase):
    def test_clear_pixels_let_the_pointer_through(self):
        with pd.asset_folder() as assets, pd.Pet(assets) as pet:
            x, y = pet.image_label_origin()
            fx, fy, fw, fh = assets.figure_rect
            # Wait for the idle movie, whose frames are the ones seen all day.
            pd.wait_for_colour(x + 360, y + 300, assets.movie_colour("image/main.gif"), 5)
            self.assertEqual(window_under(x + fx + fw // 2, y + fy + fh // 2), pet.window)
            for beside in ((x + 20, y + 300), (x + fx + fw + 30, y + 300), (x + 360, y + 20)):
                self.assertNotEqual(window_under(*beside), pet.window, beside)


def check_without_a_compositor():
    """Runs inside a desktop of its own that has no compositor."""
    subprocess.run(["xsetroot", "-solid", "#%02x%02x%02x" % DESKTOP_COLOUR], check=True)
    with pd.asset_folder() as assets, pd.Pet(assets) as pet:
        x, y = pet.image_label_origin()
        centre = pd.figure_centre(pet, assets)
        assert pd.wait_for_movie(pet, assets, "image/main.gif"), "no idle movie"
        for beside in ((x + 20, y + 300), (x + 360, y + 20)):
            seen = pd.colour_at(*beside)
            assert pd.colours_near(seen, DESKTOP_COLOUR), "%s shows %s" % (beside, seen)
            assert window_under(*beside) != pet.window, beside
        assert window_under(*centre) == pet.window
        # The movie's mark steps between two places beside the figure, out of the shape of the
        # frame without it: each place shows the mark in its frame and the desktop in the other,
        # never what the desktop left there when the shape uncovered it.
        mark = tuple(channel * 100 // 150 for channel in assets.movie_colour("image/main.gif"))
        for place in ((x + 120, y + 120), (x + 150, y + 120)):
            assert pd.wait_for_colour(*place, mark, 3), "%s never shows the mark" % (place,)
            assert pd.wait_for_colour(*place, DESKTOP_COLOUR, 3), "%s never clears" % (place,)


class NoCompositorTest(unittest.TestCase):
    def test_the_desktop_shows_around_her(self):
        result = pd.run_without_a_compositor(__file__, "--without-a-compositor")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)


class ScaledScreenTest(unittest.TestCase):
    def test_scaled_twice_she_is_drawn_twice_as_large(self):
        with pd.asset_folder() as assets:
            with pd.Pet(assets) as plain:
                _, _, width, height = plain.geometry()
            with pd.Pet(assets, env={"QT_SCALE_FACTOR": "2"}) as scaled:
                _, _, scaled_width, scaled_height = scaled.geometry()
                self.assertEqual((scaled_width, scaled_height), (2 * width, 2 * height))
                x, y, _, _ = scaled.geometry()
                margin = (scaled_width - 1440) // 2
                fx, fy, fw, fh = assets.figure_rect
                inside = (x + margin + 2 * (fx + fw // 2), y + margin + 2 * (fy + fh // 2 + 100))
                shot = pd.wait_for_colour(*inside, assets.movie_colour("image/main.gif"), 5)
                self.assertTrue(shot, "the idle movie is not where the scaled figure should be")
                self.assertEqual(window_under(*inside), scaled.window)
                self.assertNotEqual(window_under(x + margin + 2 * 20, y + margin + 2 * 300),
                                    scaled.window)


if __name__ == "__main__":
    if sys.argv[1:] == ["--without-a-compositor"]:
        check_without_a_compositor()
    else:
        pd.main()
