"""The Windows program, as shipped in the zip and the installer, under Wine on the test desktop:
her window over the desktop, the welcome clip, a hot spot's voice, a track that repeats, the
alarm through the real PlaySound and its cancel, 退出 with status 0, drawn twice as large at
192 DPI, and the installer and uninstaller run silently.

Run by scripts/windows/test.sh inside scripts/with-desktop.sh. Each test class has a Wine prefix
of its own in a temporary folder. Sound is recorded with parec from the Linux side.
  TAVELIN_WIN_ZIP    the zip that scripts/windows/build.sh wrote
  TAVELIN_WIN_SETUP  the installer
  TAVELIN_TEST_ASSETS, TAVELIN_SCREEN_GRAB  the native tools, as for the Linux tests
  TAVELIN_SCREENSHOT where to keep the screenshot of her on the desktop (optional)
"""

import glob
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import petdriver as pd  # noqa: E402
from test_alarm import Panel, open_menu_entry  # noqa: E402

ZIP = os.environ.get("TAVELIN_WIN_ZIP", "")
SETUP = os.environ.get("TAVELIN_WIN_SETUP", "")
SCREENSHOT = os.environ.get("TAVELIN_SCREENSHOT", "")
TALK2 = (360, 541)  # hot spots' centres on the 720x600 label, as in test_reactions_and_tracks
LAUGH = (360, 312)
BESIDE_THE_SPOTS = (175, 100)


def winpath(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class WinePrefix:
    """A Wine prefix of its own, made with wineboot; wineserver is ended with it."""

    def __init__(self, dpi=None):
        self.folder = tempfile.mkdtemp(prefix="tavelin-wine-")
        self.env = dict(os.environ, WINEPREFIX=self.folder, WINEDEBUG="-all",
                        WINEDLLOVERRIDES="mscoree,mshtml=")
        for name in ("QT_QPA_PLATFORM", "PULSE_SINK", "PULSE_SOURCE"):
            self.env.pop(name, None)
        # Wine's helpers keep the pipes of whoever started them open: no pipes for them.
        self.run(["wineboot", "--init"])
        if dpi:
            self.run(["wine", "reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels",
                      "/t", "REG_DWORD", "/d", str(dpi), "/f"])
            # Read when Wine's processes start: end them so the next ones see it.
            self.run(["wineserver", "-k"], check=False)

    def run(self, args, check=True, cwd=None):
        return subprocess.run(args, env=self.env, cwd=cwd, stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=check,
                              timeout=240)

    def user_folder(self):
        found = [d for d in glob.glob(os.path.join(self.folder, "drive_c", "users", "*"))
                 if os.path.basename(d) != "Public"]
        return found[0]

    def close(self):
        self.run(["wineserver", "-k"], check=False)
        shutil.rmtree(self.folder, ignore_errors=True)


def unpack_program(into):
    """The zip unpacked, with the test asset tree in place of the demo pack: the folder, as the
    tree's TestAssets."""
    with zipfile.ZipFile(ZIP) as archive:
        archive.extractall(into)
    folder = glob.glob(os.path.join(into, "tavelin-*-win64"))[0]
    for pack in ("image", "music"):
        shutil.rmtree(os.path.join(folder, pack), ignore_errors=True)
    return pd.make_test_assets(folder)


class WinePet(pd.Pet):
    """tavelin.exe under wine, started in its own folder as Explorer starts it. The pid is
    Wine's, so her window is found by its class (the program's file name)."""

    def __init__(self, prefix, folder):
        super().__init__(folder, env=prefix.env, program="wine")
        self.args = ["tavelin.exe"]
        self.env = dict(prefix.env)
        self.prefix = prefix

    def start(self, wait_for_window=True, timeout=60):
        # Wine's first start in a prefix takes a while on a loaded machine.
        return super().start(wait_for_window, timeout)

    def stop(self):
        # Everything of this prefix ends with it, and her windows are gone before the next test.
        super().stop()
        self.prefix.run(["wineserver", "-k"], check=False)
        pd.wait_until(lambda: not self.windows(), 10)

    def windows(self):
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--class", "tavelin.exe"],
                               capture_output=True, text=True)
        return found.stdout.split()

    def main_window(self, windows):
        # The largest is hers, once it has her size; menus are smaller.
        largest = max(windows, key=lambda w: area(pd.window_geometry(w)), default=None)
        return largest if largest and area(pd.window_geometry(largest)) >= 720 * 600 else None


def area(geometry):
    return geometry[2] * geometry[3]


def on_label(pet, point, scale=1):
    x, y, width, _ = pet.geometry()
    margin = (width - 720 * scale) // 2
    return x + margin + point[0] * scale, y + margin + point[1] * scale


@unittest.skipUnless(ZIP, "TAVELIN_WIN_ZIP names no zip")
class ProgramTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.prefix = WinePrefix()
        cls.unpacked = tempfile.mkdtemp(prefix="tavelin-win-")
        cls.folder = cls.assets = unpack_program(cls.unpacked)

    @classmethod
    def tearDownClass(cls):
        cls.prefix.close()
        shutil.rmtree(cls.unpacked, ignore_errors=True)

    def test_window_over_the_desktop_welcome_voice_track_and_exit(self):
        with pd.Recorder() as recording, WinePet(self.prefix, self.folder) as pet:
            shown_at = time.monotonic() - recording.started_at
            x, y, width, height = pet.geometry()
            self.assertEqual((width, height)[0] >= 720, True)
            # The idle movie fills her figure; the clear corner of the label shows the desktop.
            fx, fy, fw, fh = self.assets.figure_rect
            inside = on_label(pet, (fx + fw // 2, fy + fh // 2 + 100))
            idle = self.assets.movie_colour("image/main.gif")
            greeting = self.assets.movie_colour("image/init1.gif")
            painted = pd.wait_until(lambda: any(pd.colours_near(
                pd.screenshot((inside[0], inside[1], 1, 1)).pixel(0, 0), c) for c in
                (idle, greeting)), 10)
            self.assertTrue(painted, "her figure is not drawn")
            margin_x = max(0, x - 40)
            shot = pd.screenshot((margin_x, y, width + 80, height),
                                 save_as=SCREENSHOT or None)
            desktop = shot.pixel(5, 5)  # left of her window
            corner = shot.pixel(x - margin_x + 20, 20)  # inside it, clear
            self.assertTrue(pd.colours_near(corner, desktop, 8),
                            "the window's clear corner is %s, the desktop %s" % (corner, desktop))

            # The welcome clip; then she takes clicks.
            welcome_began = recording.wait_for_tone(self.assets.tone("welcome"), 30)
            self.assertIsNotNone(welcome_began, "the welcome clip was not heard")
            time.sleep(max(0.0, welcome_began + 1.2 - (time.monotonic() - recording.started_at)))
            clicked_at = time.monotonic() - recording.started_at
            pd.click(*on_label(pet, TALK2))
            time.sleep(1.2)

            pet.open_menu(on_label(pet, BESIDE_THE_SPOTS), timeout=5)
            pd.key("Down", "Down", "Right")  # "狐歌", then its first song
            time.sleep(0.4)
            pd.key("Return")
            song_at = time.monotonic() - recording.started_at
            time.sleep(6.0)  # two plays of the 1.5 s song and the poll between them
            pet.open_menu(on_label(pet, BESIDE_THE_SPOTS), timeout=5)
            pd.key(*["Down"] * 6)  # "退出"
            time.sleep(0.4)
            chosen = time.monotonic()
            pd.key("Return")
            status = pet.wait(timeout=20)
            ended_after = time.monotonic() - chosen
            recording.stop()
            wall = time.monotonic() - recording.started_at
            samples = recording.samples()
        print("recorded %.1f s in %.1f s; click at %.1f s, song chosen at %.1f s" % (
            len(samples) / pd.RATE, wall, clicked_at, song_at))
        for name in ("welcome", "talk2", "sing", "byebee"):
            print("  %s: %s" % (name, pd.tone_spans(samples, self.assets.tone(name), window=0.05)))

        welcome = pd.tone_spans(samples, self.assets.tone("welcome"), window=0.05)
        print("window shown %.1f s into the recording; welcome heard %s, level %.3f"
              % (shown_at, welcome, max(pd.tone_level(samples, self.assets.tone("welcome"), s, e)
                                        for s, e in welcome) if welcome else 0))
        self.assertTrue(welcome, "the welcome clip was not heard")
        voice, levels = pd.loudest(samples, self.assets.tones(), start=clicked_at + 0.1,
                                   end=clicked_at + 0.6)
        print("after the hot-spot click: %s at %.3f" % (voice, levels[voice]))
        self.assertEqual(voice, "talk2", levels)
        song = [s for s in pd.tone_spans(samples, self.assets.tone("sing"))
                if s[0] >= song_at - 0.2]
        print("song heard %s" % (song,))
        self.assertGreaterEqual(len(song), 2, "the track did not repeat: %s" % (song,))
        self.assertEqual(status, 0)
        print("ended %.2f s after 退出" % ended_after)
        self.assertGreater(ended_after, 2.0)
        self.assertTrue(pd.tone_spans(samples, self.assets.tone("byebee")), "no farewell heard")

    def test_alarm_rings_through_playsound_and_cancel_stops_it(self):
        with pd.Recorder() as welcome, WinePet(self.prefix, self.folder) as pet:
            self.assertIsNotNone(welcome.wait_for_tone(self.assets.tone("welcome"), 30))
            time.sleep(1.5)  # past the greeting
            idle_height = pet.geometry()[3]
            open_menu_entry(pet, self.assets, ["Down"])  # "小猫咪闹钟"
            grown = pd.wait_until(lambda: pet.geometry()[3] > idle_height + 80, 5)
            self.assertTrue(grown, "the panel did not open: %s" % (pet.geometry(),))
            time.sleep(0.5)
            panel = Panel(pet)
            with pd.Recorder() as recording:
                if time.localtime().tm_sec >= 50:
                    time.sleep(61 - time.localtime().tm_sec)
                now = time.localtime()
                panel.type_time(now.tm_hour, now.tm_min)
                pd.click(*panel.start)
                began = recording.wait_for_tone(self.assets.tone("wendro"), 8)
                self.assertIsNotNone(began, "the alarm was not heard")
                cancelled = time.monotonic()
                pd.click(*panel.cancel)
                time.sleep(1.5)
                recording.stop()
            samples = recording.samples()
            spans = pd.tone_spans(samples, self.assets.tone("wendro"), window=0.05)
            level = pd.tone_level(samples, self.assets.tone("wendro"), spans[0][0], spans[0][1])
            stopped_after = recording.started_at + spans[-1][1] - cancelled
            print("alarm heard %s at level %.3f; stopped %.2f s after 取消"
                  % (spans, level, stopped_after))
            self.assertLess(stopped_after, 0.6)
            self.assertTrue(pet.running())


@unittest.skipUnless(ZIP, "TAVELIN_WIN_ZIP names no zip")
class HighDpiTest(unittest.TestCase):
    def test_at_192_dpi_she_is_twice_as_large_with_her_hot_spots(self):
        unpacked = tempfile.mkdtemp(prefix="tavelin-win-")
        plain = WinePrefix()
        scaled = WinePrefix(dpi=192)
        try:
            folder = assets = unpack_program(unpacked)
            with WinePet(plain, folder) as pet:
                width, height = pet.geometry()[2:]
            plain.close()
            with pd.Recorder() as recording, WinePet(scaled, folder) as pet:
                scaled_size = tuple(pet.geometry()[2:])
                self.assertEqual(scaled_size, (2 * width, 2 * height))
                fx, fy, fw, fh = assets.figure_rect
                inside = on_label(pet, (fx + fw // 2, fy + fh // 2 + 100), scale=2)
                painted = pd.wait_until(lambda: pd.colours_near(
                    pd.screenshot((inside[0], inside[1], 1, 1)).pixel(0, 0),
                    assets.movie_colour("image/main.gif")), 10)
                self.assertTrue(painted, "the idle movie is not where the scaled figure is")
                time.sleep(1.0)
                # Twice as tall she is taller than the test screen (1000 px), so the hot spot
                # is one in her upper half. Its place at the plain size lies on another spot.
                clicked_at = time.monotonic() - recording.started_at
                pd.click(*on_label(pet, LAUGH, scale=2))
                time.sleep(1.2)
                recording.stop()
                voice, levels = pd.loudest(recording.samples(), assets.tones(),
                                           start=clicked_at + 0.1,
                                           end=clicked_at + 0.6)
                print("at 192 DPI: %dx%d (at 96 DPI %dx%d); the laugh spot plays %s at %.3f"
                      % (scaled_size + (width, height) + (voice, levels[voice])))
                self.assertEqual(voice, "laugh", levels)
        finally:
            scaled.close()
            shutil.rmtree(unpacked, ignore_errors=True)


def read_shortcut(path):
    """The target and working folder of a Windows shell link (.lnk), as Windows paths."""
    with open(path, "rb") as f:
        data = f.read()
    flags = struct.unpack_from("<I", data, 20)[0]
    pos = 76
    if flags & 0x1:  # HasLinkTargetIDList
        pos += 2 + struct.unpack_from("<H", data, pos)[0]
    target = None
    if flags & 0x2:  # HasLinkInfo
        size, header, info_flags, _, base_offset = struct.unpack_from("<IIIII", data, pos)
        if info_flags & 0x1:
            end = data.index(b"\0", pos + base_offset)
            target = data[pos + base_offset:end].decode("latin-1")
        pos += size
    unicode = bool(flags & 0x80)
    strings = {}
    for bit, name in ((0x4, "name"), (0x8, "relative"), (0x10, "workdir"), (0x20, "args"),
                      (0x40, "icon")):
        if flags & bit:
            count = struct.unpack_from("<H", data, pos)[0]
            width = 2 if unicode else 1
            raw = data[pos + 2:pos + 2 + count * width]
            # Wine counts the terminating NUL in; Windows does not.
            strings[name] = raw.decode("utf-16-le" if unicode else "latin-1").rstrip("\0")
            pos += 2 + count * width
    return target, strings.get("workdir")


@unittest.skipUnless(SETUP, "TAVELIN_WIN_SETUP names no installer")
class InstallerTest(unittest.TestCase):
    def install_and_check(self, startup):
        prefix = WinePrefix()
        try:
            args = ["wine", SETUP, "/S"] + (["/STARTUP=1"] if startup else [])
            prefix.run(args)
            user = prefix.user_folder()
            installed = os.path.join(user, "AppData", "Local", "Programs", "tavelin")
            for name in ("tavelin.exe", "Qt5Core.dll", "Qt5Widgets.dll", "Qt5Multimedia.dll",
                         "libstdc++-6.dll", "platforms/qwindows.dll", "imageformats/qgif.dll",
                         "mediaservice/dsengine.dll", "image/main.gif", "music/welcome.mp3",
                         "Uninstall.exe"):
                self.assertTrue(os.path.isfile(os.path.join(installed, name)), name)
            programs = os.path.join(user, "AppData", "Roaming", "Microsoft", "Windows",
                                    "Start Menu", "Programs")
            menu = os.path.join(programs, "tavelin.lnk")
            self.assertTrue(os.path.isfile(menu), "no Start-menu shortcut")
            target, workdir = read_shortcut(menu)
            windows_folder = r"C:\users\%s\AppData\Local\Programs\tavelin" % os.path.basename(user)
            print("Start-menu shortcut: target %s, working folder %s" % (target, workdir))
            self.assertEqual(target.lower(), (windows_folder + r"\tavelin.exe").lower())
            self.assertEqual(workdir.lower(), windows_folder.lower())
            # Windows' names are case-insensitive: Wine's folder is "StartUp".
            startup_folder = next((os.path.join(programs, d) for d in os.listdir(programs)
                                   if d.lower() == "startup"), os.path.join(programs, "Startup"))
            startup_link = os.path.join(startup_folder, "tavelin.lnk")
            self.assertEqual(os.path.isfile(startup_link), startup)
            if startup:
                target, workdir = read_shortcut(startup_link)
                self.assertEqual(workdir.lower(), windows_folder.lower())

            prefix.run(["wine", os.path.join(installed, "Uninstall.exe"), "/S"])
            # The uninstaller runs on from a copy of itself in the temp folder.
            gone = pd.wait_until(lambda: not os.path.exists(installed), 60, interval=0.5)
            self.assertTrue(gone, "the program's folder is left after uninstalling")
            self.assertFalse(os.path.exists(menu))
            self.assertFalse(os.path.exists(startup_link))
            leftovers = [p for p in glob.glob(os.path.join(user, "**", "*tavelin*"), recursive=True)]
            self.assertEqual(leftovers, [], "left after uninstalling")
        finally:
            prefix.close()

    def test_installs_for_the_user_without_starting_with_windows(self):
        self.install_and_check(startup=False)

    def test_start_with_windows_when_asked(self):
        self.install_and_check(startup=True)


if __name__ == "__main__":
    pd.main()
