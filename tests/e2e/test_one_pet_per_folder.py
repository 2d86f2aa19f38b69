"""One pet per pack folder: a second start for the folder of a running pet makes no second pet,
says so, ends with status 0 and brings her to the front (under a window manager, over a pet of
another folder, which runs beside her); a pet that was killed leaves nothing that keeps the next
one from starting."""

import os
import shutil
import subprocess
import tempfile
import time
import unittest

import petdriver as pd


def start_again(folder):
    return subprocess.run([pd.PROGRAM], cwd=folder, capture_output=True, text=True, timeout=20)


def active_window():
    return int(pd.xdo("getactivewindow").strip())


def top_window():
    """The highest of the window manager's windows in the stacking order."""
    found = subprocess.run(["xprop", "-root", "_NET_CLIENT_LIST_STACKING"], capture_output=True,
                           text=True, check=True).stdout
    return int(found.split("#", 1)[1].split(",")[-1], 16)


class OnePetPerFolderTest(unittest.TestCase):
    def test_a_second_start_brings_the_running_pet_to_the_front(self):
        with pd.asset_folder() as assets, tempfile.TemporaryDirectory() as other_copy, \
                pd.window_manager():
            other = os.path.join(other_copy, "pack")
            shutil.copytree(assets.folder, other)
            with pd.Pet(assets) as pet, pd.Pet(other) as beside:
                self.assertEqual(len(pet.windows()), 1)
                self.assertEqual(len(beside.windows()), 1)
                pd.xdo("windowactivate", "--sync", beside.window)
                self.assertEqual(top_window(), int(beside.window))

                again = start_again(assets.folder)
                print("second start: status %d, %r" % (again.returncode, again.stdout))
                self.assertEqual(again.returncode, 0, again.stderr)
                self.assertIn("already on the desktop for %s" % os.path.realpath(assets.folder),
                              again.stdout)
                # In front: above the other pet in the window manager's stacking order. (Where
                # to put the keyboard's focus is the window manager's call: in a long run on a
                # shared display openbox once left it with a window of an earlier test.)
                came = pd.wait_until(lambda: top_window() == int(pet.window), 5)
                print("top %s, active %s, hers %s" % (top_window(), active_window(), pet.window))
                self.assertTrue(came, "she did not come to the front")
                self.assertTrue(pet.running() and beside.running())
                self.assertEqual(len(pet.windows()), 1)

    def test_a_killed_pet_does_not_keep_the_next_one_from_starting(self):
        with pd.asset_folder() as assets:
            with pd.Pet(assets) as pet:
                pet.proc.kill()
                pet.wait(timeout=5)
            with pd.Pet(assets) as pet:
                self.assertTrue(pet.running())
                again = start_again(assets.folder)
                self.assertEqual(again.returncode, 0, again.stderr)
                self.assertIn("already on the desktop", again.stdout)


if __name__ == "__main__":
    pd.main()
