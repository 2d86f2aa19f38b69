"""Installing like a desktop program: `cmake --install` into a temporary prefix gives the program,
the demo pack, an icon and a launcher, and the launcher's Exec started in its Path shows her;
CPack makes a .deb holding the same."""

import configparser
import glob
import os
import shlex
import subprocess
import tempfile
import unittest

import petdriver as pd

BUILD = os.environ["TAVELIN_BUILD_DIR"]
CMAKE = os.environ.get("TAVELIN_CMAKE", "cmake")
CPACK = os.environ.get("TAVELIN_CPACK", "cpack")


def read_launcher(path):
    launcher = configparser.ConfigParser(interpolation=None)
    launcher.optionxform = str  # keys are case-sensitive
    launcher.read(path, encoding="utf-8")
    return launcher["Desktop Entry"]


class InstallTest(unittest.TestCase):
    def test_launcher_starts_her_in_the_installed_pack(self):
        with tempfile.TemporaryDirectory(prefix="tavelin-prefix-") as prefix:
            subprocess.run([CMAKE, "--install", BUILD, "--prefix", prefix], check=True,
                           capture_output=True)
            entry = read_launcher(os.path.join(prefix, "share/applications/tavelin.desktop"))
            self.assertEqual(entry["Type"], "Application")
            self.assertEqual(entry["Icon"], "tavelin")
            self.assertTrue(os.path.isfile(
                os.path.join(prefix, "share/icons/hicolor/256x256/apps/tavelin.png")))
            command = shlex.split(entry["Exec"])
            self.assertEqual(command[0], os.path.join(prefix, "bin", "tavelin"))
            working_dir = entry["Path"]
            self.assertTrue(os.path.isfile(os.path.join(working_dir, "image", "main.gif")))
            self.assertTrue(os.path.isdir(os.path.join(working_dir, "music", "chaos")))

            # Started as a desktop would: from somewhere else, in the launcher's Path.
            with pd.Pet(working_dir, args=command[1:], program=command[0]) as pet:
                _, _, width, height = pet.geometry()
                self.assertGreaterEqual(width, 720)
                self.assertGreaterEqual(height, 600)
                self.assertTrue(pet.running())

    def test_cpack_makes_a_debian_package(self):
        with tempfile.TemporaryDirectory(prefix="tavelin-deb-") as out:
            subprocess.run([CPACK, "-G", "DEB", "-B", out], cwd=BUILD, check=True,
                           capture_output=True)
            packages = glob.glob(os.path.join(out, "*.deb"))
            self.assertEqual(len(packages), 1)
            listing = subprocess.run(["dpkg-deb", "-c", packages[0]], check=True,
                                     capture_output=True, text=True).stdout
            for path in ("./usr/bin/tavelin", "./usr/share/applications/tavelin.desktop",
                         "./usr/share/tavelin/image/main.gif", "./usr/share/tavelin/music/welcome.mp3",
                         "./usr/share/icons/hicolor/256x256/apps/tavelin.png"):
                self.assertIn(path, listing)
            fields = subprocess.run(["dpkg-deb", "-f", packages[0], "Depends"], check=True,
                                    capture_output=True, text=True).stdout
            self.assertIn("libqt5multimedia5-plugins", fields)
            launcher = subprocess.run(["dpkg-deb", "--fsys-tarfile", packages[0]], check=True,
                                      capture_output=True).stdout
            self.assertIn(b"Path=/usr/share/tavelin", launcher)


if __name__ == "__main__":
    pd.main()
