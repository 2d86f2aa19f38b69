"""Drives the real program as a person would, for the end-to-end tests.

The tests run inside scripts/with-desktop.sh: an X server with a compositor and a PulseAudio
server whose default sink is "nullsink". This module starts the program, finds its window, moves
and clicks the mouse with xdotool, takes screenshots and records what the sound server played.
"""

import array
import contextlib
import json
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import zlib

PROGRAM = os.environ.get("TAVELIN_BIN", "tavelin")
TEST_ASSETS = os.environ.get("TAVELIN_TEST_ASSETS", "tavelin-test-assets")
SCREEN_GRAB = os.environ.get("TAVELIN_SCREEN_GRAB", "tavelin-screen-grab")

class TestAssets:
    """A test asset tree and what its manifest (test-assets.json, written with it by
    tavelin-test-assets) says of it: each movie's figure colour, the figure's rectangle, each
    sound's tone and length. Stands for the folder wherever a path is taken."""

    def __init__(self, folder):
        self.folder = folder
        with open(os.path.join(folder, "test-assets.json"), encoding="utf-8") as f:
            manifest = json.load(f)
        self.movies = {movie["file"]: movie for movie in manifest["movies"]}
        self.sounds = {sound["name"]: sound for sound in manifest["sounds"]}
        # The figure's rectangle on each movie's 720x600 canvas: x, y, width, height.
        self.figure_rect = tuple(manifest["figureRect"])

    def __fspath__(self):
        return self.folder

    def movie_colour(self, movie):
        """The flat colour that fills a movie's figure ("image/main.gif"), as (r, g, b)."""
        return tuple(self.movies[movie]["colour"])

    def tone(self, sound):
        """The tone (Hz) of a sound ("welcome") or of every clip of a category ("laugh")."""
        return self.sounds[sound]["hz"]

    def seconds(self, sound):
        return self.sounds[sound]["seconds"]

    def tones(self):
        """Every sound's tone, by name."""
        return {name: sound["hz"] for name, sound in self.sounds.items()}


def make_test_assets(folder):
    subprocess.run([TEST_ASSETS, folder], check=True)
    return TestAssets(folder)


# ---- the mouse and keyboard ----

def xdo(*args):
    return subprocess.run(["xdotool", *map(str, args)], check=True, capture_output=True,
                          text=True).stdout


def mouse_move(x, y):
    xdo("mousemove", "--sync", int(x), int(y))


def mouse_down(button=1):
    xdo("mousedown", button)


def mouse_up(button=1):
    xdo("mouseup", button)


def click(x, y, button=1):
    """A press and release at (x, y), without xdotool click's trailing delay."""
    mouse_move(x, y)
    mouse_down(button)
    time.sleep(0.05)  # the button held as briefly as a person holds it
    mouse_up(button)


def drag(start, end, button=1, steps=20):
    mouse_move(*start)
    mouse_down(button)
    for i in range(1, steps + 1):
        mouse_move(start[0] + (end[0] - start[0]) * i / steps,
                   start[1] + (end[1] - start[1]) * i / steps)
    mouse_up(button)


def key(*names):
    xdo("key", "--clearmodifiers", *names)


def type_text(text):
    xdo("type", "--delay", 30, text)


def xdo_shell(command, *args):
    """The KEY=value lines that an xdotool command's --shell option prints, as a dict."""
    return dict(line.split("=", 1) for line in xdo(command, "--shell", *args).split())


def pointer():
    values = xdo_shell("getmouselocation")
    return int(values["X"]), int(values["Y"])


def pointer_window():
    """The window under the pointer, as xdotool names it."""
    return xdo_shell("getmouselocation")["WINDOW"]


def window_geometry(window):
    """A window's x, y, width and height on the screen."""
    values = xdo_shell("getwindowgeometry", window)
    return (int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"]))


def visible_windows(pid):
    """The visible windows of a process, oldest first; none once it has ended."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                           capture_output=True, text=True)
    return found.stdout.split()


# ---- the screen ----

class Image:
    def __init__(self, width, height, rows, channels):
        self.width, self.height = width, height
        self._rows, self._channels = rows, channels

    def pixel(self, x, y):
        row, c = self._rows[y], self._channels
        values = tuple(row[x * c:(x + 1) * c])
        return values[:3]

    def same_pixels(self, other):
        return (self.width, self.height) == (other.width, other.height) \
            and self._rows == other._rows

    def count_near(self, colour, tolerance=12, rect=None):
        """How many pixels (in rect, else everywhere) lie within tolerance of colour."""
        x0, y0, w, h = rect or (0, 0, self.width, self.height)
        count = 0
        for y in range(max(0, y0), min(self.height, y0 + h)):
            for x in range(max(0, x0), min(self.width, x0 + w)):
                if colours_near(self.pixel(x, y), colour, tolerance):
                    count += 1
        return count


def colours_near(a, b, tolerance=12):
    return all(abs(p - q) <= tolerance for p, q in zip(a, b))


def colour_at(x, y):
    """The colour of one pixel of the screen, as (r, g, b)."""
    return screenshot((x, y, 1, 1)).pixel(0, 0)


def wait_for_colour(x, y, colour, timeout, tolerance=12):
    """Whether the pixel at (x, y) shows the colour within the timeout."""
    return wait_until(lambda: colours_near(colour_at(x, y), colour, tolerance), timeout)


def decode_png(data):
    """Decodes the 8-bit RGB or RGBA, non-interlaced PNGs that Qt writes."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour_type, _, _, interlace = header
    if depth != 8 or colour_type not in (2, 6) or interlace:
        raise ValueError("unsupported PNG layout")
    channels = 3 if colour_type == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            upper_left = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - upper_left
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - upper_left)
                predictor = left if pa <= pb and pa <= pc else (up if pb <= pc else upper_left)
                line[i] = (line[i] + predictor) & 0xFF
        rows.append(line)
        previous = line
    return Image(width, height, rows, channels)


def screenshot(rect=None, save_as=None):
    """The screen, or the rectangle (x, y, width, height) of it, as an Image."""
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "shot.png")
        args = [SCREEN_GRAB, path] + ([str(int(v)) for v in rect] if rect else [])
        subprocess.run(args, check=True)
        if save_as:
            shutil.copyfile(path, save_as)
        with open(path, "rb") as f:
            return decode_png(f.read())


# ---- the program ----

class Pet:
    """The real program, started in an asset folder; a context manager that kills it on exit."""

    def __init__(self, cwd, args=(), env=None, program=PROGRAM):
        self.cwd = cwd
        self.program = program
        self.args = list(args)
        self.env = dict(os.environ, **(env or {}))
        self.env.pop("QT_QPA_PLATFORM", None)
        self.env.pop("PULSE_SINK", None)
        self.proc = None
        self.window = None
        self.started_at = None
        self.menu_closed_at = None
        self._stderr = tempfile.TemporaryFile()

    def start(self, wait_for_window=True, timeout=10):
        self.started_at = time.monotonic()
        self.proc = subprocess.Popen([self.program, *self.args], cwd=self.cwd, env=self.env,
                                     stdout=subprocess.DEVNULL, stderr=self._stderr)
        if wait_for_window:
            self.window = self.wait_for_window(timeout)
        return self

    def wait_for_window(self, timeout=10):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.proc.poll() is not None:
                raise RuntimeError("the program ended with status %d: %s"
                                   % (self.proc.returncode, self.stderr()))
            window = self.main_window(self.windows())
            if window:
                return window
            time.sleep(0.05)
        raise TimeoutError("no window appeared")

    def windows(self):
        """The program's visible windows."""
        return visible_windows(self.proc.pid)

    def main_window(self, windows):
        """Which of the program's windows is hers, or None while it has not appeared."""
        return windows[-1] if windows else None

    def geometry(self):
        """The window's x, y, width and height on the screen."""
        return window_geometry(self.window)

    def popups(self):
        """The program's other visible windows: an open menu and its open submenus."""
        return [w for w in self.windows() if w != self.window]

    # A right press within about 0.4 s of a popup closing may be lost on X11, so the next menu
    # is asked for no sooner than this after the last one closed.
    MENU_SETTLE_SECONDS = 0.6

    def open_menu(self, point, timeout=3):
        """A right click at a screen point; returns the menu's window once it shows."""
        if self.menu_closed_at is not None:
            time.sleep(max(0.0, self.menu_closed_at + self.MENU_SETTLE_SECONDS
                           - time.monotonic()))
        click(*point, button=3)
        shown = wait_until(self.popups, timeout)
        if not shown:
            raise AssertionError("no menu opened at %s" % (point,))
        return shown[-1]

    def wait_for_menu_to_close(self, timeout=3):
        """Whether every popup has gone within the timeout; notes when they went."""
        closed = wait_until(lambda: not self.popups(), timeout)
        if closed:
            self.menu_closed_at = time.monotonic()
        return closed

    def image_label_origin(self, band_above=False):
        """Screen position of the image label's top-left corner. The window holds the 720x600
        label inside its layout's margins; with the alarm panel shown above it (band_above) the
        label sits at the bottom, otherwise at the top."""
        x, y, width, height = self.geometry()
        margin = (width - 720) // 2
        return x + margin, (y + height - margin - 600) if band_above else (y + margin)

    def wait(self, timeout):
        return self.proc.wait(timeout=timeout)

    def running(self):
        return self.proc.poll() is None

    def stderr(self):
        self._stderr.seek(0)
        return self._stderr.read().decode("utf-8", "replace")

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()

    def __enter__(self):
        return self.start() if self.proc is None else self

    def __exit__(self, *exc):
        self.stop()
        self._stderr.close()


def figure_centre(pet, assets):
    """The middle of the figure on the screen, below the test movies' moving mark."""
    x, y = pet.image_label_origin()
    fx, fy, fw, fh = assets.figure_rect
    return x + fx + fw // 2, y + fy + fh // 2 + 100


def wait_for_movie(pet, assets, movie, timeout=5):
    """Whether the figure shows a movie's colour ("image/main.gif") within the timeout."""
    return wait_for_colour(*figure_centre(pet, assets), assets.movie_colour(movie), timeout)


# ---- the sound server ----

RATE = 44100


class Recorder:
    """Records the null sink's monitor while it is open: `with Recorder() as rec: ...`."""

    def __init__(self, device="nullsink.monitor"):
        self.device = device
        self._file = tempfile.NamedTemporaryFile(suffix=".raw", delete=False)
        self._proc = None
        self._samples = None
        self.started_at = None  # the time of the first sample, as time.monotonic() gives

    def __enter__(self):
        self._proc = subprocess.Popen(
            ["parec", "-d", self.device, "--raw", "--format=s16le", "--rate=%d" % RATE,
             "--channels=2", "--latency-msec=20"], stdout=self._file)
        # The null sink hands its monitor a block at a time, up to about 2 s long while no one
        # plays, so the first samples can come well after parec connected. Nothing is played
        # before they come, and the time of the first one is worked out from how much came.
        recorded = wait_until(lambda: os.path.getsize(self._file.name), 5, interval=0.005)
        if not recorded:
            self.stop()
            raise RuntimeError("parec recorded nothing from %s" % self.device)
        self.started_at = time.monotonic() - recorded / (4 * RATE)
        return self

    def __exit__(self, *exc):
        self.stop()

    def stop(self):
        if self._proc and self._proc.poll() is None:
            self._proc.terminate()
            self._proc.wait()
        self._file.close()

    def samples_so_far(self):
        """What has been recorded until now, while the recording goes on, as samples() gives."""
        with open(self._file.name, "rb") as f:
            return left_channel(f.read())

    def samples(self):
        """The left channel as a list of floats in [-1, 1], once the recording has stopped."""
        if self._samples is None:
            self._samples = self.samples_so_far()
            os.unlink(self._file.name)
        return self._samples

    def seconds(self):
        return len(self.samples()) / RATE

    def spans_so_far(self, hz, after=0.0, window=0.05):
        """The (start, end) seconds of the stretches from `after` on in which the tone has
        sounded; the last one may still go on, if its end is where the recording ends."""
        samples = self.samples_so_far()
        first = int(after * RATE)
        spans = tone_spans(samples[first:], hz, window=window)
        return [(after + start, after + end) for start, end in spans]

    def wait_for_tone(self, hz, timeout, after=0.0, lasting=0.2):
        """The start (seconds into the recording) of the first stretch from `after` on in
        which the tone has sounded for `lasting` seconds, or None once the timeout has passed."""
        def heard():
            return next((start for start, end in self.spans_so_far(hz, after)
                         if end - start >= lasting), None)
        return wait_until(heard, timeout, interval=0.1)

    def wait_for_tone_to_end(self, hz, timeout, after=0.0):
        """The (start, end) of the first stretch from `after` on in which the tone sounded and
        then fell silent, or None once the timeout has passed."""
        def ended():
            recorded = len(self.samples_so_far()) / RATE
            return next((span for span in self.spans_so_far(hz, after)
                         if span[1] < recorded - 0.1), None)
        return wait_until(ended, timeout, interval=0.1)


def left_channel(raw):
    pcm = array.array("h")
    pcm.frombytes(raw[:len(raw) // 4 * 4])
    return [v / 32768.0 for v in pcm[0::2]]


def tone_level(samples, hz, start=0.0, end=None):
    """The amplitude of one frequency between start and end seconds (Goertzel), 0 to about 1."""
    first = int(start * RATE)
    last = len(samples) if end is None else min(len(samples), int(end * RATE))
    n = last - first
    if n <= 0:
        return 0.0
    coefficient = 2 * math.cos(2 * math.pi * hz / RATE)
    s1 = s2 = 0.0
    for value in samples[first:last]:
        s1, s2 = value + coefficient * s1 - s2, s1
    power = s1 * s1 + s2 * s2 - coefficient * s1 * s2
    return 2 * math.sqrt(max(power, 0.0)) / n


def tone_spans(samples, hz, window=0.1, threshold=0.02):
    """The (start, end) seconds of the stretches in which a tone sounds."""
    spans, current = [], None
    steps = int(len(samples) / (window * RATE))
    for i in range(steps):
        heard = tone_level(samples, hz, i * window, (i + 1) * window) > threshold
        if heard and current is None:
            current = i * window
        elif not heard and current is not None:
            spans.append((current, i * window))
            current = None
    if current is not None:
        spans.append((current, steps * window))
    return spans


def sound_onset(samples, start, end, window=0.05, threshold=0.02):
    """The start (seconds) of the first window between start and end in which anything
    sounds, or None."""
    t = start
    while t + window <= min(end, len(samples) / RATE):
        chunk = samples[int(t * RATE):int((t + window) * RATE)]
        if math.sqrt(sum(v * v for v in chunk) / len(chunk)) > threshold:
            return t
        t += window
    return None


def loudest(samples, candidates, start=0.0, end=None):
    """The name of the candidate tone that sounds loudest between start and end."""
    levels = {name: tone_level(samples, hz, start, end) for name, hz in candidates.items()}
    return max(levels, key=levels.get), levels


@contextlib.contextmanager
def asset_folder():
    """A temporary folder holding the test asset tree, as TestAssets."""
    with tempfile.TemporaryDirectory(prefix="tavelin-e2e-") as folder:
        yield make_test_assets(folder)


@contextlib.contextmanager
def x_screen(size, dpi=96):
    """An X server (Xvfb) of its own, of the size (width, height) with Xft.dpi set, made the
    DISPLAY for the block; the test desktop's sound server stays."""
    read, write = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0",
                               "%dx%dx24" % tuple(size), "-nolisten", "tcp", "-noreset"],
                              pass_fds=(write,), stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    os.close(write)
    with os.fdopen(read) as f:
        display = ":" + f.readline().strip()
    saved = os.environ.get("DISPLAY")
    os.environ["DISPLAY"] = display
    try:
        subprocess.run(["xrdb", "-merge"], input="Xft.dpi: %d\n" % dpi, text=True, check=True)
        yield display
    finally:
        if saved is None:
            del os.environ["DISPLAY"]
        else:
            os.environ["DISPLAY"] = saved
        server.terminate()
        server.wait()


OPENBOX_CONFIG = """<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <margins><top>0</top><bottom>%d</bottom><left>0</left><right>0</right></margins>
  <desktops><number>1</number></desktops>
  <keyboard><keybind key="A-F4"><action name="Close"/></keybind></keyboard>
</openbox_config>
"""


@contextlib.contextmanager
def window_manager(task_bar=0):
    """A window manager (openbox) on the DISPLAY for the block, keeping a strip of task_bar
    pixels at the bottom of the screen out of the work area, as a task bar does, and closing the
    active window on Alt+F4. Yields the work area as (x, y, width, height) once the window
    manager publishes it."""
    with tempfile.TemporaryDirectory(prefix="tavelin-wm-") as folder:
        config = os.path.join(folder, "rc.xml")
        with open(config, "w", encoding="utf-8") as f:
            f.write(OPENBOX_CONFIG % task_bar)
        manager = subprocess.Popen(["openbox", "--config-file", config],
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            area = wait_until(work_area, 10)
            if not area:
                raise RuntimeError("the window manager published no work area")
            yield area
        finally:
            manager.terminate()
            manager.wait()


@contextlib.contextmanager
def published_work_area(task_bar):
    """The work area of the DISPLAY's screen without a strip of task_bar pixels at its bottom,
    published on the root window as a window manager publishes it, but with no window manager
    that could keep windows on the screen by itself. Yields it as (x, y, width, height)."""
    values = xdo("getdisplaygeometry").split()
    area = (0, 0, int(values[0]), int(values[1]) - task_bar)
    subprocess.run(["xprop", "-root", "-f", "_NET_WORKAREA", "32c", "-set", "_NET_WORKAREA",
                    ", ".join(map(str, area))], check=True)
    yield area


def work_area():
    """The work area that the window manager publishes on the root window, or None."""
    found = subprocess.run(["xprop", "-root", "_NET_WORKAREA"], capture_output=True, text=True)
    if "=" not in found.stdout:
        return None
    return tuple(int(v) for v in found.stdout.split("=", 1)[1].split(",")[:4])


WITH_DESKTOP = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts",
                            "with-desktop.sh")


def run_without_a_compositor(script, *args):
    """Runs a test script again inside a desktop of its own that has no compositor; returns the
    finished process, with its output."""
    env = dict(os.environ, TAVELIN_NO_COMPOSITOR="1")
    return subprocess.run([WITH_DESKTOP, sys.executable, os.path.abspath(script), *args],
                          env=env, capture_output=True, text=True)


def wait_until(predicate, timeout, interval=0.05):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(interval)
    return predicate()


def main():
    unittest.main(verbosity=2)
