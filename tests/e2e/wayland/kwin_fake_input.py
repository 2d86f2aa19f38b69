"""A Wayland client of KWin's fake input protocol (org_kde_kwin_fake_input), written straight
onto the Wayland socket: the few requests a test needs (the pointer moved to a point, a button,
a key) take less code on the wire than the bindings of a Wayland library would.

On the wire each message is its object's id, then its size and opcode in one word, then its
arguments in 32-bit words: a fixed-point number as value * 256, a string as its length with the
terminating zero, then its bytes padded to a word."""

import os
import socket
import struct

DISPLAY_ID = 1
INTERFACE = "org_kde_kwin_fake_input"
# The requests of org_kde_kwin_fake_input, by opcode.
AUTHENTICATE, BUTTON, POINTER_MOTION_ABSOLUTE, KEYBOARD_KEY = 0, 2, 9, 10


def _string(text):
    data = text.encode() + b"\0"
    return struct.pack("<I", len(data)) + data + b"\0" * (-len(data) % 4)


def _fixed(value):
    return struct.pack("<i", int(round(value * 256)))


class FakeInput:
    def __init__(self, display=None):
        display = display or os.environ["WAYLAND_DISPLAY"]
        path = display if display.startswith("/") else os.path.join(
            os.environ["XDG_RUNTIME_DIR"], display)
        self._socket = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self._socket.connect(path)
        self._buffer = b""
        self._next_id = 2
        registry = self._new_id()
        self._send(DISPLAY_ID, 1, struct.pack("<I", registry))  # wl_display.get_registry
        globals_ = {}
        self._roundtrip(lambda object_id, opcode, body: self._global(
            registry, globals_, object_id, opcode, body))
        if INTERFACE not in globals_:
            raise RuntimeError("the compositor offers no %s" % INTERFACE)
        name, version = globals_[INTERFACE]
        self._input = self._new_id()
        # wl_registry.bind: the global's name, then the interface, version and new id.
        self._send(registry, 0, struct.pack("<I", name) + _string(INTERFACE)
                   + struct.pack("<II", min(version, 4), self._input))
        self._send(self._input, AUTHENTICATE,
                   _string("tavelin tests") + _string("end-to-end tests"))
        self._roundtrip()

    def move(self, x, y):
        self._send(self._input, POINTER_MOTION_ABSOLUTE, _fixed(x) + _fixed(y))
        self._roundtrip()

    def button(self, code, pressed):
        self._send(self._input, BUTTON, struct.pack("<II", code, 1 if pressed else 0))
        self._roundtrip()

    def key(self, code, pressed):
        self._send(self._input, KEYBOARD_KEY, struct.pack("<II", code, 1 if pressed else 0))
        self._roundtrip()

    def close(self):
        self._socket.close()

    def _new_id(self):
        self._next_id += 1
        return self._next_id - 1

    def _send(self, object_id, opcode, body):
        self._socket.sendall(struct.pack("<II", object_id, (8 + len(body)) << 16 | opcode) + body)

    @staticmethod
    def _global(registry, globals_, object_id, opcode, body):
        if object_id == registry and opcode == 0:  # wl_registry.global
            name, length = struct.unpack_from("<II", body)
            interface = body[8:8 + length - 1].decode()
            version, = struct.unpack_from("<I", body, 8 + length + (-length % 4))
            globals_[interface] = (name, version)

    def _roundtrip(self, on_event=None):
        """Waits until the compositor has handled every request sent so far (wl_display.sync),
        handing each event that came meanwhile to on_event."""
        callback = self._new_id()
        self._send(DISPLAY_ID, 0, struct.pack("<I", callback))
        while True:
            while len(self._buffer) < 8:
                self._read()
            object_id, size_opcode = struct.unpack_from("<II", self._buffer)
            size, opcode = size_opcode >> 16, size_opcode & 0xFFFF
            while len(self._buffer) < size:
                self._read()
            body, self._buffer = self._buffer[8:size], self._buffer[size:]
            if object_id == DISPLAY_ID and opcode == 0:  # wl_display.error
                _, code, length = struct.unpack_from("<III", body)
                raise RuntimeError("Wayland error %d: %s" % (code, body[12:12 + length - 1]))
            if object_id == callback:  # wl_callback.done
                return
            if on_event:
                on_event(object_id, opcode, body)

    def _read(self):
        data = self._socket.recv(65536)
        if not data:
            raise RuntimeError("the compositor closed the connection")
        self._buffer += data
