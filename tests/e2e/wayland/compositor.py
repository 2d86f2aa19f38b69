"""The headless Wayland compositor of the Wayland stage, driven through its own interfaces: the
pointer and keys a person would use, and what the screen shows.

scripts/wayland/with-compositor.sh starts the compositor and names it in TAVELIN_COMPOSITOR.
GNOME's mutter takes input and gives screenshots through its RemoteDesktop and ScreenCast D-Bus
services, the screen's frames coming through PipeWire; KDE's KWin takes input through its fake
input protocol and gives screenshots through its ScreenShot2 D-Bus service."""

import os
import struct
import threading
import zlib

import dbus
import gi
from dbus.mainloop.glib import DBusGMainLoop

gi.require_version("Gst", "1.0")
from gi.repository import GLib, Gst  # noqa: E402

import petdriver as pd  # noqa: E402

# Linux input codes of the buttons and keys, and the X keysyms of the keys the tests press.
BUTTONS = {1: 0x110, 2: 0x112, 3: 0x111}
KEYSYMS = {"Up": 0xFF52, "Down": 0xFF54, "Return": 0xFF0D, "Escape": 0xFF1B, "ctrl": 0xFFE3,
           "a": 0x61, **{str(digit): 0x30 + digit for digit in range(10)}}
KEYCODES = {"Up": 103, "Down": 108, "Return": 28, "Escape": 1, "ctrl": 29, "a": 30, "0": 11,
            **{str(digit): 1 + digit for digit in range(1, 10)}}


def write_png(path, image):
    """Writes an Image as an 8-bit RGB PNG, for a person to look at."""
    raw = b"".join(b"\0" + bytes(row[:image.width * 3]) for row in image._rows)

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body
                + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n"
                + chunk(b"IHDR", struct.pack(">IIBBBBB", image.width, image.height, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


class Mutter:
    """GNOME's compositor: one remote desktop session with a screen cast of the virtual
    monitor, which gives absolute pointer positions their screen and the screenshots their
    frames."""

    name = "mutter"

    def __init__(self, monitor="Meta-0"):
        DBusGMainLoop(set_as_default=True)
        Gst.init(None)
        bus = dbus.SessionBus()
        remote = dbus.Interface(
            bus.get_object("org.gnome.Mutter.RemoteDesktop", "/org/gnome/Mutter/RemoteDesktop"),
            "org.gnome.Mutter.RemoteDesktop")
        session_path = remote.CreateSession()
        session_object = bus.get_object("org.gnome.Mutter.RemoteDesktop", session_path)
        session_id = dbus.Interface(session_object, "org.freedesktop.DBus.Properties").Get(
            "org.gnome.Mutter.RemoteDesktop.Session", "SessionId")
        cast = dbus.Interface(
            bus.get_object("org.gnome.Mutter.ScreenCast", "/org/gnome/Mutter/ScreenCast"),
            "org.gnome.Mutter.ScreenCast")
        cast_session = dbus.Interface(
            bus.get_object("org.gnome.Mutter.ScreenCast",
                           cast.CreateSession({"remote-desktop-session-id": session_id})),
            "org.gnome.Mutter.ScreenCast.Session")
        self._stream = cast_session.RecordMonitor(monitor, {})
        self._session = dbus.Interface(session_object, "org.gnome.Mutter.RemoteDesktop.Session")
        nodes = []
        loop = GLib.MainLoop()

        def added(node):
            nodes.append(int(node))
            loop.quit()

        bus.add_signal_receiver(added, "PipeWireStreamAdded",
                                "org.gnome.Mutter.ScreenCast.Stream", path=self._stream)
        self._session.Start()
        GLib.timeout_add(10000, loop.quit)
        loop.run()
        if not nodes:
            raise RuntimeError("mutter's screen cast gave no PipeWire stream")
        self._node = nodes[0]

    def move(self, x, y):
        self._session.NotifyPointerMotionAbsolute(self._stream, float(x), float(y))

    def button(self, button, pressed):
        self._session.NotifyPointerButton(BUTTONS[button], bool(pressed))

    def key(self, name):
        """A key, or keys held together ("ctrl+a"), pressed and released."""
        keys = [dbus.UInt32(KEYSYMS[part]) for part in name.split("+")]
        for keysym in keys:
            self._session.NotifyKeyboardKeysym(keysym, True)
        for keysym in reversed(keys):
            self._session.NotifyKeyboardKeysym(keysym, False)

    def screenshot(self, save_as=None):
        """The whole screen as it is now, as an Image."""
        pipeline = Gst.parse_launch(
            "pipewiresrc path=%d always-copy=true num-buffers=1 ! videoconvert "
            "! video/x-raw,format=RGB ! appsink name=frames" % self._node)
        sink = pipeline.get_by_name("frames")
        pipeline.set_state(Gst.State.PLAYING)
        try:
            sample = sink.emit("try-pull-sample", 15 * Gst.SECOND)
            if sample is None:
                raise RuntimeError("no frame came from the screen cast")
            structure = sample.get_caps().get_structure(0)
            width, height = structure.get_value("width"), structure.get_value("height")
            buffer = sample.get_buffer()
            data = buffer.extract_dup(0, buffer.get_size())
        finally:
            pipeline.set_state(Gst.State.NULL)
        stride = len(data) // height
        rows = [bytearray(data[y * stride:y * stride + width * 3]) for y in range(height)]
        image = pd.Image(width, height, rows, 3)
        if save_as:
            write_png(save_as, image)
        return image


class KWin:
    """KDE's compositor: input through its fake input protocol, screenshots of the whole screen
    through ScreenShot2, which writes the raw pixels into a pipe."""

    name = "kwin"

    def __init__(self):
        import kwin_fake_input
        self._input = kwin_fake_input.FakeInput()
        self._shots = dbus.Interface(
            dbus.SessionBus().get_object("org.kde.KWin", "/org/kde/KWin/ScreenShot2"),
            "org.kde.KWin.ScreenShot2")

    def move(self, x, y):
        self._input.move(x, y)

    def button(self, button, pressed):
        self._input.button(BUTTONS[button], pressed)

    def key(self, name):
        """A key, or keys held together ("ctrl+a"), pressed and released."""
        keys = [KEYCODES[part] for part in name.split("+")]
        for code in keys:
            self._input.key(code, True)
        for code in reversed(keys):
            self._input.key(code, False)

    def screenshot(self, save_as=None):
        reading, writing = os.pipe()
        chunks = []

        def read():
            while True:
                chunk = os.read(reading, 1 << 20)
                if not chunk:
                    break
                chunks.append(chunk)
        reader = threading.Thread(target=read)
        reader.start()
        try:
            info = self._shots.CaptureActiveScreen({"native-resolution": True},
                                                   dbus.types.UnixFd(writing))
        finally:
            os.close(writing)
            reader.join(30)
            os.close(reading)
        data = b"".join(chunks)
        width, height, stride = int(info["width"]), int(info["height"]), int(info["stride"])
        # QImage's 32-bit formats, in memory on a little-endian machine: blue, green, red, alpha.
        if int(info["format"]) not in (4, 5, 6):
            raise RuntimeError("a screenshot in QImage format %d" % int(info["format"]))
        rows = []
        for y in range(height):
            line = data[y * stride:y * stride + width * 4]
            rgb = bytearray(width * 3)
            rgb[0::3], rgb[1::3], rgb[2::3] = line[2::4], line[1::4], line[0::4]
            rows.append(rgb)
        image = pd.Image(width, height, rows, 3)
        if save_as:
            write_png(save_as, image)
        return image


def connect():
    """The compositor the stage started, ready to drive."""
    name = os.environ.get("TAVELIN_COMPOSITOR", "mutter")
    if name == "mutter":
        return Mutter()
    if name == "kwin":
        return KWin()
    raise RuntimeError("no driver for the compositor %r" % name)
