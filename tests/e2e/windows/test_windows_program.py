"""The Windows program, as shipped in the zip and the installer, under Wine on the test desktop:
a GUI program with her icon and the project's version in its resources, started by the shell
with no console beside her, her window over the desktop, the welcome clip, a hot spot's voice, a
track that repeats, the alarm through the real PlaySound and its cancel, 退出 with status 0,
at the size Wine's LogPixels asks for as far as the screen has room, and the installer and
uninstaller run silently, the uninstaller leaving a user's own files where they were.

Run by scripts/windows/test.sh inside scripts/with-desktop.sh. Each test class has a Wine prefix
of its own in a temporary folder. Sound is recorded with parec from the Linux side.
  TAVELIN_WIN_ZIP    the zip that scripts/windows/build.sh wrote
  TAVELIN_WIN_SETUP  the installer
  TAVELIN_TEST_ASSETS, TAVELIN_SCREEN_GRAB  the native tools, as for the Linux tests
  TAVELIN_WIN_VERSION the project's version, as CMake has it
  TAVELIN_SCREENSHOT where to keep the screenshot of her on the desktop (optional)
  TAVELIN_SHELL_SCREENSHOT, TAVELIN_ICON_PNG  where to keep the screen with her started by the
                     shell, and her 256 px icon read back from tavelin.exe (optional)
"""

import array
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
from test_scaling import NATURAL, expected_factor  # noqa: E402
from petdriver import x_screen  # noqa: E402

ZIP = os.environ.get("TAVELIN_WIN_ZIP", "")
SETUP = os.environ.get("TAVELIN_WIN_SETUP", "")
VERSION = os.environ.get("TAVELIN_WIN_VERSION", "")
SCREENSHOT = os.environ.get("TAVELIN_SCREENSHOT", "")
SHELL_SCREENSHOT = os.environ.get("TAVELIN_SHELL_SCREENSHOT", "")
ICON_PNG = os.environ.get("TAVELIN_ICON_PNG", "")
ICON_SIZES = {16, 24, 32, 48, 64, 256}
SHIPPED_NOTICES = ("README.txt", "licences/tavelin-MIT.txt", "licences/Qt-LGPL-3.txt",
                   "licences/Qt-GPL-3.txt", "licences/Qt-base-copyright.txt",
                   "licences/Qt-multimedia-copyright.txt", "licences/MinGW-w64-runtime.txt",
                   "licences/GCC-runtime.txt")
TALK2 = (360, 541)  # hot spots' centres on the 720x600 label, as in test_reactions_and_tracks
LAUGH = (360, 312)
BESIDE_THE_SPOTS = (175, 100)


# How long a voice clip may take to sound after its click: Wine builds the clip's DirectShow
# graph first, which took up to VOICE_LIMIT s at load 35 to 47.
VOICE_LIMIT = 8


def first_voice_after(samples, tones, clicked_at):
    """The loudest tone in the first 0.3 s of sound after a click, and every tone's level
    there; whatever the click made sound comes first."""
    onset = pd.sound_onset(samples, clicked_at, clicked_at + VOICE_LIMIT)
    if onset is None:
        return min(tones), {name: 0.0 for name in tones}
    return pd.loudest(samples, tones, start=onset, end=onset + 0.3)


def frange(start, stop, step):
    values = []
    while start < stop - 1e-9:
        values.append(start)
        start += step
    return values


def pitch_and_rms(samples, start, end):
    """The pitch (Hz) of a steady tone between start and end seconds, from its rising zero
    crossings, and its RMS level, both over the part that sounds: a drop-out of Wine's stream
    is silence, which would read as a lower pitch and a lower level."""
    chunk = samples[int(start * pd.RATE):int(end * pd.RATE)]
    # Silent runs of 2 ms or more are drop-outs; a tone crosses zero far more often.
    run = int(0.002 * pd.RATE)
    quiet = 0
    sounding = []
    for i, v in enumerate(chunk):
        quiet = quiet + 1 if abs(v) < 0.01 else 0
        if quiet < run:
            sounding.append(v)
        elif quiet == run:
            del sounding[len(sounding) - (run - 1):]
    if len(sounding) < 0.02 * pd.RATE:
        return 0.0, 0.0
    rising = sum(1 for a, b in zip(sounding, sounding[1:]) if a < 0 <= b)
    rms = (sum(v * v for v in sounding) / len(sounding)) ** 0.5
    return rising * pd.RATE / len(sounding), rms


def wav_pitch_and_rms(path):
    """The same for the middle half second of a 16-bit PCM WAV file's first channel."""
    import wave
    with wave.open(path) as w:
        rate, channels = w.getframerate(), w.getnchannels()
        pcm = array.array("h")
        pcm.frombytes(w.readframes(w.getnframes()))
    samples = [v / 32768.0 for v in pcm[0::channels]]
    middle = len(samples) / rate / 2
    chunk = samples[int((middle - 0.25) * rate):int((middle + 0.25) * rate)]
    rising = sum(1 for a, b in zip(chunk, chunk[1:]) if a < 0 <= b)
    return rising / 0.5, (sum(v * v for v in chunk) / len(chunk)) ** 0.5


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

    def registry_values(self, key):
        """The values of a registry key as {name: text}, read with Wine's reg."""
        out = subprocess.run(["wine", "reg", "query", key], env=self.env,
                             stdin=subprocess.DEVNULL, capture_output=True, timeout=120).stdout
        values = {}
        for line in out.decode("utf-8", "replace").splitlines():
            fields = line.strip().split(None, 2)
            if len(fields) == 3 and fields[1].startswith("REG_"):
                values[fields[0]] = fields[2]
        return values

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
        # The largest is hers, once it has her size (at the smallest factor, 0.75, on a small
        # screen); menus are smaller.
        largest = max(windows, key=lambda w: area(pd.window_geometry(w)), default=None)
        return largest if largest and area(pd.window_geometry(largest)) >= 540 * 450 else None


class ShellStartedPet(WinePet):
    """Started as the shell starts her: `wine start` hands tavelin.exe to ShellExecute and
    returns at once, so only her window tells that she runs."""

    def __init__(self, prefix, folder):
        super().__init__(prefix, folder)
        self.args = ["start", "/unix", os.path.join(folder, "tavelin.exe")]

    def wait_for_window(self, timeout=60):
        window = pd.wait_until(lambda: self.main_window(self.windows()), timeout)
        if not window:
            raise TimeoutError("no window appeared")
        return window


def area(geometry):
    return geometry[2] * geometry[3]


def on_label(pet, point, scale=1):
    x, y, width, _ = pet.geometry()
    margin = (width - round(720 * scale)) // 2
    return x + margin + round(point[0] * scale), y + margin + round(point[1] * scale)


def shipped_exe(into):
    """tavelin.exe as the zip holds it, unpacked into a folder."""
    with zipfile.ZipFile(ZIP) as archive:
        name = next(n for n in archive.namelist() if n.endswith("/tavelin.exe"))
        return archive.extract(name, into)


def fixed_file_version(version_resource):
    """The file version of a VS_VERSIONINFO resource's fixed part, as "major.minor.patch"."""
    at = version_resource.index(struct.pack("<I", 0xFEEF04BD))
    most, least = struct.unpack_from("<II", version_resource, at + 8)
    return "%d.%d.%d" % (most >> 16, most & 0xFFFF, least >> 16)


def version_string(version_resource, key):
    """A value of the resource's string table ("ProductVersion"...), stored as UTF-16."""
    name = (key + "\0").encode("utf-16-le")
    at = version_resource.index(name) + len(name)
    at += (4 - at % 4) % 4  # the value starts on a 32-bit boundary
    end = at
    while version_resource[end:end + 2] != b"\0\0":
        end += 2
    return version_resource[at:end].decode("utf-16-le")


@unittest.skipUnless(ZIP, "TAVELIN_WIN_ZIP names no zip")
class ShippedExecutableTest(unittest.TestCase):
    """The exe in the zip, read as Windows reads it: no Wine needed."""

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="tavelin-exe-")
        cls.exe = shipped_exe(cls.folder)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)

    def resource(self, *selection):
        """The bytes of one resource of the exe, as wrestool reads them."""
        return subprocess.run(["wrestool", "-x", "--raw", *selection, self.exe],
                              capture_output=True, check=True).stdout

    def test_zip_holds_the_readme_the_licences_and_the_windows_style(self):
        with zipfile.ZipFile(ZIP) as archive:
            names = {n.split("/", 1)[1] for n in archive.namelist() if "/" in n}
            readme = archive.read(next(n for n in archive.namelist()
                                       if n.endswith("/README.txt"))).decode("utf-8")
        shipped = set(SHIPPED_NOTICES) | {"styles/qwindowsvistastyle.dll"}
        print("the zip holds %s" % sorted(shipped & names))
        self.assertEqual(shipped - names, set())
        for name in SHIPPED_NOTICES[1:]:
            self.assertIn(name.replace("/", "\\"), readme)  # the README names each licence
        for topic in ("Starting her", "Quitting her", "your own", "Uninstalling her"):
            self.assertIn(topic, readme)

    def test_is_a_gui_program(self):
        headers = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", self.exe],
                                 capture_output=True, text=True, check=True).stdout
        subsystem = [line.strip() for line in headers.splitlines()
                     if line.startswith("Subsystem")]
        print("objdump -p tavelin.exe: %s" % subsystem)
        # 2 is the Windows GUI subsystem, 3 the console one.
        self.assertEqual(subsystem, ["Subsystem\t\t00000002\t(Windows GUI)"])

    def test_holds_her_icon_and_the_projects_version(self):
        listing = subprocess.run(["wrestool", "-l", self.exe], capture_output=True, text=True,
                                 check=True).stdout
        print("wrestool -l tavelin.exe:\n" + listing.rstrip())
        # Type 14 is a group icon; Qt takes the one named IDI_ICON1 as the window icon. Its
        # entries name the icon images (type 3) by number, with the size each claims.
        group = self.resource("-t14", "-n", "IDI_ICON1")
        count = struct.unpack_from("<H", group, 4)[0]
        images = {}
        for i in range(count):
            width, height, _, _, _, _, _, number = struct.unpack_from("<BBBBHHIH", group, 6 + 14 * i)
            image = self.resource("-t3", "-n", str(number))
            self.assertEqual(image[:8], b"\x89PNG\r\n\x1a\n", "icon image %d" % number)
            # What the image holds must be what the entry claims (0 stands for 256).
            self.assertEqual(struct.unpack_from(">II", image, 16), (width or 256, height or 256))
            images[width or 256] = image
        print("IDI_ICON1 holds %s px" % sorted(images))
        self.assertEqual(set(images), ICON_SIZES)
        if ICON_PNG:
            with open(ICON_PNG, "wb") as f:
                f.write(images[256])
            print("the 256 px icon: %s" % ICON_PNG)

        version_resource = self.resource("-t16")
        strings = {key: version_string(version_resource, key)
                   for key in ("ProductName", "FileDescription", "ProductVersion", "FileVersion")}
        print("version resource: file version %s, %s"
              % (fixed_file_version(version_resource), strings))
        self.assertTrue(VERSION, "TAVELIN_WIN_VERSION is not set")
        self.assertEqual(fixed_file_version(version_resource), VERSION)
        self.assertEqual(strings["ProductVersion"], VERSION)
        self.assertEqual(strings["FileVersion"], VERSION)
        self.assertEqual(strings["ProductName"], "tavelin")
        self.assertIn("fox girl", strings["FileDescription"])


def visible_windows_described():
    """Every visible window on the desktop, as {window: (WM_CLASS, WM_NAME, geometry)}."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", ""],
                           capture_output=True, text=True).stdout.split()
    described = {}
    for window in found:
        props = subprocess.run(["xprop", "-id", window, "WM_CLASS", "WM_NAME"],
                               capture_output=True, text=True).stdout.strip().splitlines()
        values = [p.split("=", 1)[1].strip() if "=" in p else "" for p in props]
        described[window] = (values[0], values[1], pd.window_geometry(window))
    return described


@unittest.skipUnless(ZIP, "TAVELIN_WIN_ZIP names no zip")
class ShellStartTest(unittest.TestCase):
    def test_started_by_the_shell_she_comes_without_a_console(self):
        unpacked = tempfile.mkdtemp(prefix="tavelin-win-")
        prefix = WinePrefix()
        try:
            folder = unpack_program(unpacked)
            before = visible_windows_described()
            # As Explorer starts a program: through the shell's ShellExecute, in its own folder,
            # with no console to inherit; a console program gets a console window of its own.
            with ShellStartedPet(prefix, folder) as pet:
                # `start` returns at once: her window is found by its class.
                time.sleep(3.0)  # a console window, if any, comes before hers
                new = {w: d for w, d in visible_windows_described().items() if w not in before}
                print("windows that came with her: %s" % new)
                if SHELL_SCREENSHOT:
                    pd.screenshot(save_as=SHELL_SCREENSHOT)
                # Wine keeps a 1x1 window of its own at (-1, -1) for each process.
                others = {w: d for w, d in new.items()
                          if d[0] != '"tavelin.exe", "tavelin.exe"' and d[2][2:] != (1, 1)}
                self.assertEqual(others, {}, "windows beside hers")
                self.assertIn(pet.window, new)
        finally:
            prefix.close()
            shutil.rmtree(unpacked, ignore_errors=True)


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
            # On a loaded machine Wine may put her window up a moment before it has her size.
            pd.wait_until(lambda: pet.geometry()[2] >= 720, 30)
            x, y, width, height = pet.geometry()
            self.assertGreaterEqual(width, 720, "her window: %r" % ((x, y, width, height),))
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
            # Under load Wine takes its time to build the clip's graph: wait for its onset.
            talk2_began = recording.wait_for_tone(self.assets.tone("talk2"), VOICE_LIMIT,
                                                  after=clicked_at)
            self.assertIsNotNone(talk2_began, "no talk2 voice within %d s of the click"
                                 % VOICE_LIMIT)
            time.sleep(0.5)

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
        voice, levels = first_voice_after(samples, self.assets.tones(), clicked_at)
        print("after the hot-spot click: %s at %.3f, %.2f s after it"
              % (voice, levels[voice], talk2_began - clicked_at))
        self.assertEqual(voice, "talk2", levels)
        song = [s for s in pd.tone_spans(samples, self.assets.tone("sing"))
                if s[0] >= song_at - 0.2]
        print("song heard %s" % (song,))
        self.assertGreaterEqual(len(song), 2, "the track did not repeat: %s" % (song,))
        self.assertEqual(status, 0)
        print("ended %.2f s after 退出" % ended_after)
        self.assertGreater(ended_after, 2.0)
        self.assertTrue(pd.tone_spans(samples, self.assets.tone("byebee")), "no farewell heard")

    def test_greeting_shows_for_two_seconds_once_she_is_on_screen(self):
        greeting = self.assets.movie_colour("image/init1.gif")
        idle = self.assets.movie_colour("image/main.gif")
        with pd.Recorder() as recording, WinePet(self.prefix, self.folder) as pet:
            mapped_at = time.monotonic() - recording.started_at
            launched_after = time.monotonic() - pet.started_at
            centre = on_label(pet, (self.assets.figure_rect[0] + self.assets.figure_rect[2] // 2,
                                    self.assets.figure_rect[1] + self.assets.figure_rect[3] // 2
                                    + 100))

            def showing(colour):
                return lambda: pd.colours_near(pd.colour_at(*centre), colour)

            self.assertTrue(pd.wait_until(showing(greeting), 10), "the greeting did not show")
            greeting_at = time.monotonic() - recording.started_at
            self.assertTrue(pd.wait_until(showing(idle), 10, interval=0.02),
                            "the idle movie did not follow the greeting")
            idle_at = time.monotonic() - recording.started_at
            welcome_at = recording.wait_for_tone(self.assets.tone("welcome"), 10)
        print("window on screen %.2f s after launch; greeting seen for %.2f s; welcome clip "
              "heard %.2f s after the greeting was first seen"
              % (launched_after, idle_at - greeting_at, welcome_at - greeting_at
                 if welcome_at is not None else float("nan")))
        self.assertLess(greeting_at - mapped_at, 1.0, "the window stayed empty")
        # The first tick comes 2000 ms after the greeting started; the window shows a moment
        # after that, and one colour poll takes a few tens of milliseconds.
        self.assertGreater(idle_at - greeting_at, 1.6)
        self.assertLess(idle_at - greeting_at, 2.5)
        self.assertIsNotNone(welcome_at, "the welcome clip was not heard")
        self.assertLess(abs(welcome_at - greeting_at), 0.8)

    def test_her_pictures_can_be_replaced_and_renamed_while_she_runs(self):
        # Through Wine's own cmd, in her prefix, so that Windows' rules for open files apply.
        spare = tempfile.mkdtemp(prefix="tavelin-spare-", dir=self.folder)
        shutil.copyfile(os.path.join(self.folder, "image", "ao.gif"),
                        os.path.join(spare, "main.gif"))
        with open(os.path.join(spare, "main.gif"), "rb") as f:
            wanted = f.read()
        try:
            with WinePet(self.prefix, self.folder) as pet:
                time.sleep(3.0)  # the idle movie is on the label, every movie made
                replaced = self.prefix.run(
                    ["wine", "cmd", "/c", "move", "/y", winpath(os.path.join(spare, "main.gif")),
                     r"image\main.gif"], check=False, cwd=self.folder).returncode
                renamed = self.prefix.run(["wine", "cmd", "/c", "ren", r"image\sad.gif",
                                           "sad-renamed.gif"], check=False,
                                          cwd=self.folder).returncode
                print("while she runs: move over image\\main.gif -> %d, ren image\\sad.gif -> %d"
                      % (replaced, renamed))
                self.assertEqual(replaced, 0)
                self.assertEqual(renamed, 0)
                with open(os.path.join(self.folder, "image", "main.gif"), "rb") as new:
                    self.assertEqual(new.read(), wanted)
                self.assertTrue(os.path.isfile(os.path.join(self.folder, "image",
                                                            "sad-renamed.gif")))
                time.sleep(1.0)
                self.assertTrue(pet.running())
        finally:
            # The tree as it was, for the other tests of the class.
            renamed_path = os.path.join(self.folder, "image", "sad-renamed.gif")
            if os.path.exists(renamed_path):
                os.replace(renamed_path, os.path.join(self.folder, "image", "sad.gif"))
            shutil.rmtree(spare, ignore_errors=True)
            pd.make_test_assets(self.folder)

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
                time.sleep(1.2)  # of the file's 2 s, to compare what is heard with it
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
            # What is heard is what the file holds: its pitch and its level, all along.
            file_pitch, file_rms = wav_pitch_and_rms(os.path.join(self.folder, "music",
                                                                  "wendro.wav"))
            heard = [pitch_and_rms(samples, t, t + 0.1)
                     for t in frange(spans[0][0] + 0.1, spans[0][0] + 1.1, 0.1)]
            print("alarm file: %.0f Hz at rms %.3f; heard: %s" % (
                file_pitch, file_rms, ", ".join("%.0f Hz/%.3f" % h for h in heard)))
            # Wine's stream drops out now and then on a busy machine, which a tenth of a second
            # with a gap in it shows as a lower pitch: most of them, and the middle one, must
            # match.
            matching = [h for h in heard if abs(h[0] - file_pitch) < file_pitch * 0.03]
            self.assertGreaterEqual(len(matching), len(heard) * 0.7, heard)
            pitches, levels = sorted(h[0] for h in heard), sorted(h[1] for h in heard)
            self.assertLess(abs(pitches[len(heard) // 2] - file_pitch), file_pitch * 0.03)
            self.assertGreater(levels[len(heard) // 2], file_rms * 0.8, heard)
            self.assertTrue(pet.running())


@unittest.skipUnless(ZIP, "TAVELIN_WIN_ZIP names no zip")
class HighDpiTest(unittest.TestCase):
    """Wine's LogPixels is the scaling Windows asks for; each case has a screen of its own."""

    def check_scaling(self, screen, dpi):
        factor = expected_factor(dpi * 100 // 96, screen)
        unpacked = tempfile.mkdtemp(prefix="tavelin-win-")
        try:
            folder = assets = unpack_program(unpacked)
            with x_screen(screen, 96):
                prefix = WinePrefix(dpi=dpi)
                try:
                    with pd.Recorder() as recording, WinePet(prefix, folder) as pet:
                        x, y, width, height = pet.geometry()
                        print("%dx%d at %d DPI: her window %dx%d at (%d, %d), factor %.2f"
                              % (screen + (dpi, width, height, x, y, factor)))
                        self.assertAlmostEqual(width, NATURAL[0] * factor, delta=2)
                        self.assertAlmostEqual(height, NATURAL[1] * factor, delta=2)
                        self.assertTrue(x >= 0 and x + width <= screen[0], pet.geometry())
                        self.assertTrue(y >= 0 and y + height <= screen[1], pet.geometry())
                        fx, fy, fw, fh = assets.figure_rect
                        inside = on_label(pet, (fx + fw // 2, fy + fh // 2 + 100), factor)
                        painted = pd.wait_until(lambda: pd.colours_near(
                            pd.colour_at(*inside), assets.movie_colour("image/main.gif")), 10)
                        self.assertTrue(painted, "the idle movie is not where the scaled figure is")
                        # The welcome clip over first, so that what sounds next is the click's.
                        recording.wait_for_tone_to_end(assets.tone("welcome"), 20)
                        time.sleep(0.3)
                        clicked_at = time.monotonic() - recording.started_at
                        pd.click(*on_label(pet, LAUGH, factor))
                        began = recording.wait_for_tone(assets.tone("laugh"), VOICE_LIMIT,
                                                        after=clicked_at)
                        time.sleep(0.5)
                        recording.stop()
                        voice, levels = first_voice_after(recording.samples(), assets.tones(),
                                                          clicked_at)
                        print("  the laugh spot at its scaled place plays %s at %.3f, %s s "
                              "after the click" % (voice, levels[voice], "%.2f" % (
                                  began - clicked_at) if began is not None else "never"))
                        self.assertEqual(voice, "laugh", levels)
                finally:
                    prefix.close()
        finally:
            shutil.rmtree(unpacked, ignore_errors=True)

    def test_150_percent_on_1920x1080_lowered_until_she_fits(self):
        self.check_scaling((1920, 1080), 144)

    def test_200_percent_on_3840x2160_twice_as_large(self):
        self.check_scaling((3840, 2160), 192)


def read_shortcut(path):
    """The target, working folder and icon file of a Windows shell link (.lnk), as Windows
    paths."""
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
    return target, strings.get("workdir"), strings.get("icon")


UNINSTALL_KEY = r"Software\Microsoft\Windows\CurrentVersion\Uninstall\tavelin"


def uninstall(prefix, folder):
    """Runs the folder's uninstaller silently and waits for it: it runs on from a copy of itself
    in the temp folder, and is done when its own Uninstall.exe is gone."""
    uninstaller = os.path.join(folder, "Uninstall.exe")
    prefix.run(["wine", uninstaller, "/S"])
    gone = pd.wait_until(lambda: not os.path.exists(uninstaller), 60, interval=0.5)
    if not gone:
        raise AssertionError("the uninstaller did not finish: %s is still there" % uninstaller)
    # Uninstall.exe goes before the folders: give the copy a moment to end.
    prefix.run(["wineserver", "--wait"], check=False)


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
                         "mediaservice/dsengine.dll", "styles/qwindowsvistastyle.dll",
                         "image/main.gif", "music/welcome.mp3", "Uninstall.exe") + SHIPPED_NOTICES:
                self.assertTrue(os.path.isfile(os.path.join(installed, name)), name)
            programs = os.path.join(user, "AppData", "Roaming", "Microsoft", "Windows",
                                    "Start Menu", "Programs")
            menu = os.path.join(programs, "tavelin.lnk")
            self.assertTrue(os.path.isfile(menu), "no Start-menu shortcut")
            target, workdir, icon = read_shortcut(menu)
            windows_folder = r"C:\users\%s\AppData\Local\Programs\tavelin" % os.path.basename(user)
            print("Start-menu shortcut: target %s, working folder %s, icon %s"
                  % (target, workdir, icon))
            self.assertEqual(target.lower(), (windows_folder + r"\tavelin.exe").lower())
            self.assertEqual(workdir.lower(), windows_folder.lower())
            self.assertEqual((icon or "").lower(), (windows_folder + r"\tavelin.exe").lower())
            # Windows' names are case-insensitive: Wine's folder is "StartUp".
            startup_folder = next((os.path.join(programs, d) for d in os.listdir(programs)
                                   if d.lower() == "startup"), os.path.join(programs, "Startup"))
            startup_link = os.path.join(startup_folder, "tavelin.lnk")
            self.assertEqual(os.path.isfile(startup_link), startup)
            if startup:
                target, workdir, _ = read_shortcut(startup_link)
                self.assertEqual(workdir.lower(), windows_folder.lower())

            entry = prefix.registry_values("HKCU\\" + UNINSTALL_KEY)
            print("uninstall entry: %s" % entry)
            self.assertEqual(entry.get("DisplayIcon", "").lower(),
                             (windows_folder + r"\tavelin.exe").lower())
            self.assertEqual(entry.get("DisplayVersion"), VERSION)
            # In KiB: the shipped folder is some tens of megabytes.
            self.assertGreater(int(entry.get("EstimatedSize", "0"), 16), 10 * 1024)

            uninstall(prefix, installed)
            self.assertFalse(os.path.exists(installed), "the program's folder is left")
            self.assertFalse(os.path.exists(menu))
            self.assertFalse(os.path.exists(startup_link))
            leftovers = [p for p in glob.glob(os.path.join(user, "**", "*tavelin*"), recursive=True)]
            self.assertEqual(leftovers, [], "left after uninstalling")
            self.assertEqual(prefix.registry_values("HKCU\\" + UNINSTALL_KEY), {})
        finally:
            prefix.close()

    def test_a_folder_of_the_users_keeps_their_files(self):
        prefix = WinePrefix()
        try:
            keep = os.path.join(prefix.folder, "drive_c", "keep")
            users_files = {"notes.txt": b"my notes\r\n", os.path.join("saves", "slot1.sav"): b"\1\2\3",
                           os.path.join("image", "mine.gif"): b"GIF89a mine"}
            for name, data in users_files.items():
                os.makedirs(os.path.dirname(os.path.join(keep, name)), exist_ok=True)
                with open(os.path.join(keep, name), "wb") as f:
                    f.write(data)
            # /D= must come last and takes the rest of the line, spaces and all.
            prefix.run(["wine", SETUP, "/S", r"/D=C:\keep"])
            self.assertTrue(os.path.isfile(os.path.join(keep, "tavelin.exe")), "not installed")
            self.assertTrue(os.path.isfile(os.path.join(keep, "image", "main.gif")))

            uninstall(prefix, keep)
            left = sorted(os.path.relpath(os.path.join(d, f), keep)
                          for d, _, files in os.walk(keep) for f in files)
            left_folders = sorted(os.path.relpath(os.path.join(d, sub), keep)
                                  for d, subs, _ in os.walk(keep) for sub in subs)
            print("left in C:\\keep after uninstalling: files %s, folders %s" % (left, left_folders))
            self.assertEqual(left, sorted(users_files))
            for name, data in users_files.items():
                with open(os.path.join(keep, name), "rb") as f:
                    self.assertEqual(f.read(), data, name)
            # The program's folders that held only its files are gone; image/ holds the user's.
            self.assertEqual(left_folders, ["image", "saves"])
        finally:
            prefix.close()

    def test_installs_for_the_user_without_starting_with_windows(self):
        self.install_and_check(startup=False)

    def test_start_with_windows_when_asked(self):
        self.install_and_check(startup=True)


if __name__ == "__main__":
    pd.main()
