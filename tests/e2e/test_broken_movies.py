"""Movies that cannot be shown never make her unreachable: with every movie broken in one of the
ordinary ways, a left drag still moves the window, a right-click still opens the menu, and 退出
still says goodbye and ends with status 0; with and without a compositor."""

import os
import struct
import sys
import unittest

import petdriver as pd



def uniform_gif(width, height, rgb, transparent):
    """A one-frame GIF of one colour, clear when transparent. Its pixels are stored as literal
    LZW codes with a clear code every 254 of them, so the codes stay 9 bits wide."""
    header = b"GIF89a" + struct.pack("<HHBBB", width, height, 0x80, 0, 0)  # 2-colour table
    palette = bytes(rgb) + b"\x00\x00\x00"
    control = b"\x21\xf9\x04" + bytes([0x01 if transparent else 0x00]) + b"\x00\x00\x00\x00"
    descriptor = b"\x2c" + struct.pack("<HHHHB", 0, 0, width, height, 0)
    codes, bits, nbits = bytearray(), 0, 0

    def put(code):
        nonlocal bits, nbits
        bits |= code << nbits
        nbits += 9
        while nbits >= 8:
            codes.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8

    for i in range(width * height):
        if i % 254 == 0:
            put(256)  # clear
        put(0)
    put(257)  # end of information
    if nbits:
        codes.append(bits & 0xFF)
    blocks = b"".join(bytes([len(codes[i:i + 255])]) + bytes(codes[i:i + 255])
                      for i in range(0, len(codes), 255))
    return header + palette + control + descriptor + b"\x08" + blocks + b"\x00" + b"\x3b"


def broken_movie(kind):
    if kind == "random bytes":
        return os.urandom(4096)
    if kind == "zero-length":
        return b""
    if kind == "giant canvas":
        # The screen descriptor claims 65535x65535; the one image in it is a single pixel.
        one_pixel = uniform_gif(1, 1, (200, 80, 40), False)
        return b"GIF89a" + struct.pack("<HH", 65535, 65535) + one_pixel[10:]
    if kind == "every pixel clear":
        return uniform_gif(720, 600, (200, 80, 40), True)
    if kind == "one pixel":
        return uniform_gif(1, 1, (200, 80, 40), False)
    raise ValueError(kind)


KINDS = ["random bytes", "zero-length", "giant canvas", "every pixel clear", "one pixel"]


def check_reachable(kind):
    with pd.asset_folder() as assets:
        data = broken_movie(kind)
        for movie in assets.movies:
            with open(os.path.join(assets, movie), "wb") as f:
                f.write(data)
        with pd.Pet(assets) as pet:
            x, y = pet.image_label_origin()
            # Beside the hot spots, where nothing paints even with her movies intact.
            grip = (x + 20, y + 300)
            before = pet.geometry()
            pd.drag(grip, (grip[0] + 120, grip[1] + 60))
            moved = pd.wait_until(lambda: pet.geometry()[:2] != before[:2] and pet.geometry(), 3)
            assert moved and (moved[0] - before[0], moved[1] - before[1]) == (120, 60), \
                "%s: the drag moved her from %s to %s" % (kind, before[:2], moved and moved[:2])

            x, y = pet.image_label_origin()
            pd.click(x + 360, y + 300, button=3)
            assert pd.wait_until(pet.popups, 3), "%s: no menu opened" % kind
            pd.key("Up")  # from the top the highlight wraps round to the last entry, 退出
            pd.key("Return")
            status = pet.wait(timeout=10)
            assert status == 0, "%s: exit status %s" % (kind, status)


class BrokenMoviesTest(unittest.TestCase):
    def test_she_stays_reachable_with_a_compositor(self):
        for kind in KINDS:
            with self.subTest(kind=kind):
                check_reachable(kind)

    def test_she_stays_reachable_without_a_compositor(self):
        result = pd.run_without_a_compositor(__file__, "--without-a-compositor")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)


if __name__ == "__main__":
    if sys.argv[1:] == ["--without-a-compositor"]:
        for kind in KINDS:
            check_reachable(kind)
    else:
        pd.main()
