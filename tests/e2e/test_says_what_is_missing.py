"""She says plainly what is missing, and names herself to the desktop: with no sound server she
says so in one line of her own, once, and goes on silently to her goodbye; her window carries her
name and, once her first frame is painted, the launcher's icon (_NET_WM_ICON, the same pixels as
the installed icons)."""

import os
import subprocess
import time
import unittest

import petdriver as pd

BUILD = os.environ.get("TAVELIN_BUILD_DIR", "")
DEMO_PACK = os.path.join(BUILD, "demo-assets")
ICONS = os.path.join(BUILD, "packaging", "installed", "icons")


def window_property(window, name, form="8u"):
    """A property of a window as xprop prints its values, or None where it is not set."""
    found = subprocess.run(["xprop", "-id", window, "-notype", "-f", name, form, " = $0+\\n",
                            name], capture_output=True, text=True, check=True).stdout
    return found.split(" = ", 1)[1].strip() if " = " in found else None


def window_icons(window):
    """The images of _NET_WM_ICON, by size: width, height, then ARGB values, one after another."""
    values = [int(v) for v in window_property(window, "_NET_WM_ICON", "32c").split(",")]
    icons, i = {}, 0
    while i + 2 <= len(values):
        width, height = values[i], values[i + 1]
        icons[(width, height)] = values[i + 2:i + 2 + width * height]
        i += 2 + width * height
    return icons


class SaysWhatIsMissingTest(unittest.TestCase):
    def test_no_sound_server_one_line_of_her_own_then_silently_on(self):
        with pd.asset_folder() as assets, \
                pd.Pet(assets, env={"PULSE_SERVER": "unix:/nonexistent"}) as pet:
            self.assertTrue(pd.wait_for_movie(pet, assets, "image/main.gif"))
            pd.click(*pd.figure_centre(pet, assets))  # a hot spot: a voice that cannot sound
            x, y = pet.image_label_origin()
            fx, fy, fw, fh = assets.figure_rect
            pet.open_menu((x + fx + fw // 2, y + fy + fh - 60))
            pd.key("Up", "Return")  # "退出"
            status = pet.wait(timeout=15)
            lines = [line for line in pet.stderr().splitlines() if "sound" in line]
            print("status %d; %s" % (status, pet.stderr()))
            self.assertEqual(status, 0)
            ours = [line for line in lines if line.startswith("tavelin")]
            self.assertEqual(len(ours), 1, pet.stderr())
            self.assertIn("no sound server answers", ours[0])
            self.assertIn("she goes on silently", ours[0])
            # Nor does the media backend repeat it for each clip she tries.
            self.assertNotIn("Failed to connect", pet.stderr())

    def test_her_window_carries_her_name_and_the_launchers_icon(self):
        with pd.Pet(DEMO_PACK) as pet:
            self.assertEqual(window_property(pet.window, "_NET_WM_NAME", "8u"), '"tavelin"')
            # The icon is drawn after her first paint, a moment after the window maps.
            self.assertTrue(pd.wait_until(
                lambda: window_property(pet.window, "_NET_WM_ICON", "32c") is not None, 10))
            icons = window_icons(pet.window)
            self.assertIn((16, 16), icons)
            self.assertIn((128, 128), icons)
            with open(os.path.join(ICONS, "48x48", "apps", "tavelin.png"), "rb") as f:
                installed = pd.decode_png(f.read())
            shown = icons[(48, 48)]
            worst = 0
            for y in range(48):
                for x in range(48):
                    argb = shown[y * 48 + x]
                    alpha = argb >> 24
                    r, g, b = installed.pixel(x, y)
                    installed_alpha = installed._rows[y][x * 4 + 3]
                    worst = max(worst, abs(alpha - installed_alpha))
                    if alpha > 64 and installed_alpha > 64:
                        worst = max(worst, abs((argb >> 16 & 255) - r),
                                    abs((argb >> 8 & 255) - g), abs((argb & 255) - b))
            print("largest difference from the installed 48x48 icon: %d" % worst)
            self.assertLessEqual(worst, 3)


if __name__ == "__main__":
    pd.main()
