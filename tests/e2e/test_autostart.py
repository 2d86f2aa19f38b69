"""Starting her at login: `tavelin --autostart` writes an XDG autostart entry that starts the
installed command in the folder she would use now, says so, and a desktop session's autostart
(dex -a) then starts her there; `tavelin --no-autostart` removes it again. An autostart entry
named tavelin.desktop that tavelin did not write is neither replaced nor removed."""

import configparser
import os
import signal
import subprocess
import tempfile
import unittest

import petdriver as pd
from test_install import install

ENTRY = os.path.join("autostart", "tavelin.desktop")


def read_entry(path):
    entry = configparser.ConfigParser(interpolation=None)
    entry.optionxform = str
    entry.read(path, encoding="utf-8")
    return entry["Desktop Entry"]


def pet_working_in(folder):
    """The pid of a process with a visible window named tavelin that works in the folder."""
    windows = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^tavelin$"],
                             capture_output=True, text=True).stdout.split()
    for window in windows:
        pid = int(pd.xdo("getwindowpid", window).strip())
        try:
            if os.readlink("/proc/%d/cwd" % pid) == os.path.realpath(folder):
                return pid
        except FileNotFoundError:
            continue
    return None


def ended(pid):
    """Whether a process that is not our child has ended (or only waits to be reaped)."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] == "Z"
    except FileNotFoundError:
        return True


class AutostartTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # A prefix with a space in it: the entry's Exec must quote the command.
        cls._top = tempfile.TemporaryDirectory(prefix="tavelin-autostart-")
        cls.prefix = os.path.join(cls._top.name, "my prefix")
        install(cls.prefix)
        cls.command = os.path.join(cls.prefix, "bin", "tavelin")

    @classmethod
    def tearDownClass(cls):
        cls._top.cleanup()

    def setUp(self):
        self._config = tempfile.TemporaryDirectory(prefix="tavelin-config-")
        self.config = self._config.name
        self.entry = os.path.join(self.config, ENTRY)
        # No system-wide autostart folders: dex starts only what the test wrote.
        self.env = dict(os.environ, XDG_CONFIG_HOME=self.config, XDG_CONFIG_DIRS=self.config)

    def tearDown(self):
        self._config.cleanup()

    def tavelin(self, *args, cwd):
        done = subprocess.run([self.command, *args], cwd=cwd, env=self.env, capture_output=True,
                              text=True, timeout=20)
        print("$ tavelin %s  (in %s)\n%s%s-> status %d" % (" ".join(args), cwd, done.stdout,
                                                          done.stderr, done.returncode))
        return done

    def test_autostart_then_a_session_starts_her_then_no_autostart(self):
        with pd.asset_folder() as assets:
            added = self.tavelin("--autostart", cwd=assets.folder)
            self.assertEqual(added.returncode, 0, added.stderr)
            self.assertIn("she starts at login", added.stdout)
            entry = read_entry(self.entry)
            self.assertEqual(entry["Path"], os.path.realpath(assets.folder))
            self.assertEqual(entry["Exec"], '"%s"' % os.path.realpath(self.command))
            subprocess.run(["desktop-file-validate", self.entry], check=True)

            # Its output to a file: the pet it starts inherits it and would hold a pipe open.
            with tempfile.TemporaryFile(mode="w+") as output:
                session = subprocess.run(["dex", "-a"], env=self.env, stdout=output,
                                         stderr=subprocess.STDOUT, timeout=20)
                output.seek(0)
                print("$ dex -a\n%s-> status %d" % (output.read(), session.returncode))
            self.assertEqual(session.returncode, 0)
            # Hers is the window of a process that works in her folder.
            pid = pd.wait_until(lambda: pet_working_in(assets.folder), 15)
            self.assertTrue(pid, "no pet came up in her folder after dex -a")
            os.kill(pid, signal.SIGTERM)
            self.assertTrue(pd.wait_until(lambda: ended(pid), 10))

            removed = self.tavelin("--no-autostart", cwd=assets.folder)
            self.assertEqual(removed.returncode, 0, removed.stderr)
            self.assertIn("no longer starts at login", removed.stdout)
            self.assertFalse(os.path.exists(self.entry))
            again = self.tavelin("--no-autostart", cwd=assets.folder)
            self.assertEqual(again.returncode, 0)
            self.assertIn("does not start at login", again.stdout)

    def test_an_entry_tavelin_did_not_write_is_left_alone(self):
        os.makedirs(os.path.dirname(self.entry))
        users_own = "[Desktop Entry]\nType=Application\nName=Mine\nExec=/usr/bin/true\n"
        with open(self.entry, "w", encoding="utf-8") as f:
            f.write(users_own)
        with pd.asset_folder() as assets:
            for option in ("--no-autostart", "--autostart"):
                with self.subTest(option=option):
                    done = self.tavelin(option, cwd=assets.folder)
                    self.assertEqual(done.returncode, 1)
                    self.assertIn("not one tavelin wrote", done.stderr)
                    with open(self.entry, encoding="utf-8") as f:
                        self.assertEqual(f.read(), users_own)


if __name__ == "__main__":
    pd.main()
