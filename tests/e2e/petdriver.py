"""Drives the real program as a person would, for the end-to-end tests.

The tests run inside scripts/with-desktop.sh: an X server with a compositor and a PulseAudio
server whose default sink is "nullsink". This module starts the program, finds its window, moves
and clicks the mouse with xdotool, takes screenshots and records what the sound server played.
"""

import array
import contextlib
import math
import os
import shutil
import struct
import subprocess
import tempfile
import time
import unittest
import zlib

PROGRAM = os.environ.get("TAVELIN_BIN", "tavelin")
TEST_ASSETS = os.environ.get("TAVELIN_TEST_ASSETS", "tavelin-test-assets")
SCREEN_GRAB = os.environ.get("TAVELIN_SCREEN_GRAB", "tavelin-screen-grab")

# The test asset tree's tones (Hz) and lengths (s); they match tools/test-assets.
TONES = {
    "welcome": 440.0, "byebee": 494.0, "laugh": 523.0, "angry": 587.0, "cute": 659.0,
    "niko": 698.0, "head": 784.0, "talk1": 880.0, "talk2": 988.0, "sing": 1047.0,
    "music": 1175.0, "bgm": 1319.0, "chaos": 1397.0, "wendro": 1568.0,
}
MOVIES = [
    "image/init1.gif", "image/main.gif", "image/openeyetalk.gif", "image/lefttalk1.gif",
    "image/righttalk.gif", "image/ao.gif", "image/uptalk.gif", "image/closeeyetalk.gif",
    "image/wink.gif", "image/sad.gif", "image/dizi.gif", "image/sing2.gif", "image/sing3.gif",
]
# The figure's rectangle on each movie's 720x600 canvas: x, y, width, height.
FIGURE_RECT = (160, 40, 400, 540)


def movie_colour(movie):
    """The flat colour that fills a test movie's figure, as (r, g, b)."""
    index = MOVIES.index(movie)
    return hsv_to_rgb((index * 360 // 13) % 360, 220, 230)


def hsv_to_rgb(hue, saturation, value):
    # Integer HSV as Qt's QColor::fromHsv computes it.
    if saturation == 0:
        return (value, value, value)
    h = hue / 60.0
    s = saturation / 255.0
    v = value / 255.0
    i = int(h) % 6
    f = h - int(h)
    p, q, t = v * (1 - s), v * (1 - s * f), v * (1 - s * (1 - f))
    r, g, b = [(v, t, p), (q, v, p), (p, v, t), (p, q, v), (t, p, v), (v, p, q)][i]
    return (round(r * 255), round(g * 255), round(b * 255))


def make_test_assets(folder):
    subprocess.run([TEST_ASSETS, folder], check=True)
    return folder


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
    time.sleep(0.05)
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


def pointer():
    out = xdo("getmouselocation", "--shell")
    values = dict(line.split("=", 1) for line in out.split())
    return int(values["X"]), int(values["Y"])


# ---- the screen ----

class Image:
    def __init__(self, width, height, rows, channels):
        self.width, self.height = width, height
        self._rows, self._channels = rows, channels

    def pixel(self, x, y):
        row, c = self._rows[y], self._channels
        values = tuple(row[x * c:(x + 1) * c])
        return values[:3]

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
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid",
                                    str(self.proc.pid)], capture_output=True, text=True)
            windows = found.stdout.split()
            if windows:
                return windows[-1]
            time.sleep(0.05)
        raise TimeoutError("no window appeared")

    def geometry(self):
        """The window's x, y, width and height on the screen."""
        out = xdo("getwindowgeometry", "--shell", self.window)
        values = dict(line.split("=", 1) for line in out.split())
        return (int(values["X"]), int(values["Y"]), int(values["WIDTH"]),
                int(values["HEIGHT"]))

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


# ---- the sound server ----

RATE = 44100


class Recorder:
    """Records the null sink's monitor while it is open: `with Recorder() as rec: ...`."""

    def __init__(self, device="nullsink.monitor"):
        self.device = device
        self._file = tempfile.NamedTemporaryFile(suffix=".raw", delete=False)
        self._proc = None
        self._samples = None
        self.started_at = None

    def __enter__(self):
        self._proc = subprocess.Popen(
            ["parec", "-d", self.device, "--raw", "--format=s16le", "--rate=%d" % RATE,
             "--channels=2", "--latency-msec=20"], stdout=self._file)
        self.started_at = time.monotonic()
        time.sleep(0.2)  # let the stream connect before anything is played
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


def loudest(samples, candidates=TONES, start=0.0, end=None):
    """The name of the candidate tone that sounds loudest between start and end."""
    levels = {name: tone_level(samples, hz, start, end) for name, hz in candidates.items()}
    return max(levels, key=levels.get), levels


@contextlib.contextmanager
def asset_folder():
    """A temporary folder holding the test asset tree."""
    with tempfile.TemporaryDirectory(prefix="tavelin-e2e-") as folder:
        yield make_test_assets(folder)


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
