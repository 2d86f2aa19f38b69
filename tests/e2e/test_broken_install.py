"""A broken installation says so, once, on stderr, and she runs on; missing assets stay silent
unless a developer asks for the tavelin.* logging categories."""

import os
import shutil
import tempfile
import unittest

import petdriver as pd

QT_PLUGINS = "/usr/lib/x86_64-linux-gnu/qt5/plugins"


def our_lines(stderr):
    return [line for line in stderr.splitlines() if line.startswith("tavelin")]


def run_briefly(assets, program=pd.PROGRAM, env=None):
    """Starts the pet, waits for her window, lets the greeting play, and returns stderr."""
    with pd.Pet(assets, env=env, program=program) as pet:
        pd.wait_until(lambda: not pet.running(), 2.5)  # the greeting's length; she keeps running
        assert pet.running(), pet.stderr()
        return pet.stderr()


class BrokenInstallTest(unittest.TestCase):
    def test_no_media_service_is_said_once(self):
        # A copy of the program whose qt.conf hides Qt's media service plugins, as when
        # libqt5multimedia5-plugins is not installed.
        with pd.asset_folder() as assets, tempfile.TemporaryDirectory() as folder:
            program = os.path.join(folder, "tavelin")
            shutil.copy(pd.PROGRAM, program)
            plugins = os.path.join(folder, "plugins")
            os.mkdir(plugins)
            for kind in os.listdir(QT_PLUGINS):
                if kind != "mediaservice":
                    os.symlink(os.path.join(QT_PLUGINS, kind), os.path.join(plugins, kind))
            with open(os.path.join(folder, "qt.conf"), "w") as f:
                f.write("[Paths]\nPlugins=%s\n" % plugins)
            lines = our_lines(run_briefly(assets, program=program))
        self.assertEqual(len(lines), 1, lines)
        self.assertIn("no media service", lines[0])
        self.assertIn("libqt5multimedia5-plugins", lines[0])

    def test_gstreamer_without_its_plugins_is_said_once(self):
        with pd.asset_folder() as assets, tempfile.TemporaryDirectory() as empty:
            env = {"GST_PLUGIN_SYSTEM_PATH_1_0": empty,
                   "GST_REGISTRY_1_0": os.path.join(empty, "registry.bin")}
            lines = our_lines(run_briefly(assets, env=env))
        self.assertEqual(len(lines), 1, lines)
        self.assertIn("playbin", lines[0])
        self.assertIn("gstreamer1.0-plugins-base", lines[0])
        self.assertIn("gstreamer1.0-plugins-good", lines[0])

    def test_missing_assets_are_silent_unless_asked_for(self):
        with pd.asset_folder() as assets:
            os.remove(os.path.join(assets, "image", "main.gif"))
            os.remove(os.path.join(assets, "music", "welcome.mp3"))
            self.assertEqual(our_lines(run_briefly(assets)), [])
            asked = our_lines(run_briefly(assets, env={"QT_LOGGING_RULES": "tavelin.*.debug=true"}))
        self.assertTrue(any(line.startswith("tavelin.movie:") and "main.gif" in line
                            for line in asked), asked)
        self.assertTrue(any(line.startswith("tavelin.media:") and "welcome.mp3" in line
                            for line in asked), asked)


if __name__ == "__main__":
    pd.main()
