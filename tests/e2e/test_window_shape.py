"""The window's shape on X11: the pointer beside her is over the desktop, over her it is over
the pet; on a screen scaled 2x she keeps her size on the desktop."""

import unittest

import petdriver as pd


def window_under(x, y):
    pd.mouse_move(x, y)
    out = pd.xdo("getmouselocation", "--shell")
    return dict(line.split("=", 1) for line in out.split())["WINDOW"]


class WindowShapeTest(unittest.TestCase):
    def test_clear_pixels_let_the_pointer_through(self):
        with pd.asset_folder() as assets, pd.Pet(assets) as pet:
            x, y = pet.image_label_origin()
            fx, fy, fw, fh = pd.FIGURE_RECT
            # Wait for the idle movie, whose frames are the ones seen all day.
            pd.wait_until(lambda: pd.colours_near(
                pd.screenshot((x + 360, y + 300, 1, 1)).pixel(0, 0),
                pd.movie_colour("image/main.gif")), 5)
            self.assertEqual(window_under(x + fx + fw // 2, y + fy + fh // 2), pet.window)
            for beside in ((x + 20, y + 300), (x + fx + fw + 30, y + 300), (x + 360, y + 20)):
                self.assertNotEqual(window_under(*beside), pet.window, beside)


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
                fx, fy, fw, fh = pd.FIGURE_RECT
                inside = (x + margin + 2 * (fx + fw // 2), y + margin + 2 * (fy + fh // 2 + 100))
                shot = pd.wait_until(lambda: pd.colours_near(
                    pd.screenshot((inside[0], inside[1], 1, 1)).pixel(0, 0),
                    pd.movie_colour("image/main.gif")), 5)
                self.assertTrue(shot, "the idle movie is not where the scaled figure should be")
                self.assertEqual(window_under(*inside), scaled.window)
                self.assertNotEqual(window_under(x + margin + 2 * 20, y + margin + 2 * 300),
                                    scaled.window)


if __name__ == "__main__":
    pd.main()
