"""tavelin.exe under Wine as a good citizen of the desktop: near the bottom of the work area (the
X screen publishes one without a task bar's strip, which Wine reads as Windows' work area) the
alarm panel grows her window upward and the track bar lifts it just enough, on the screens and
scalings of the Linux test (1366x768, where she is drawn below her natural size, up to 3840x2160
at 200 %); and a second start in her folder makes no second pet but ends with status 0, saying
so.

Run by scripts/windows/test.sh inside scripts/with-desktop.sh, with the zip it built
(TAVELIN_WIN_ZIP). TAVELIN_SHOTS=FOLDER keeps a screenshot of each step."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import petdriver as pd  # noqa: E402
from test_screen_edges import SCREENS, bands_at_the_bottom, expected_factor  # noqa: E402
from test_windows_program import WinePet, WinePrefix, unpack_program  # noqa: E402


class WineDesktopTest(unittest.TestCase):
    def setUp(self):
        self.unpacked = tempfile.mkdtemp(prefix="tavelin-win-")
        self.folder = unpack_program(self.unpacked)

    def tearDown(self):
        shutil.rmtree(self.unpacked, ignore_errors=True)

    def test_bands_opened_at_the_bottom_of_the_work_area(self):
        for screen, scaling in SCREENS:
            dpi = 96 * scaling // 100
            task_bar = 40 * scaling // 100
            with self.subTest(screen=screen, dpi=dpi), pd.x_screen(screen, 96), \
                    pd.published_work_area(task_bar) as area:
                prefix = WinePrefix(dpi=dpi)
                try:
                    with WinePet(prefix, self.folder) as pet:
                        factor = expected_factor(scaling, area[2:])
                        bands_at_the_bottom(self, pet, area, factor,
                                            "wine-%dx%d-%d" % (screen + (dpi,)), task_bar)
                finally:
                    prefix.close()

    def test_a_second_start_in_her_folder_makes_no_second_pet(self):
        prefix = WinePrefix()
        try:
            with WinePet(prefix, self.folder) as pet:
                windows = len(pet.windows())
                again = subprocess.run(["wine", "tavelin.exe"], cwd=self.folder, env=prefix.env,
                                       stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                       timeout=120)
                print("second start: status %d, %r" % (again.returncode, again.stdout))
                self.assertEqual(again.returncode, 0, again.stderr)
                self.assertIn("already on the desktop", again.stdout)
                self.assertTrue(pet.running())
                self.assertEqual(len(pet.windows()), windows)
        finally:
            prefix.close()


if __name__ == "__main__":
    pd.main()
