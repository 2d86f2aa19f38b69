"""Movies that cannot be shown never make her unreachable: with every movie broken in one of the
ordinary ways (a FIFO, a folder and a canvas far larger than any movie of hers among them), she
starts, a left drag still moves the window, a right-click still opens the menu, she stays within
her usual memory, and 退出 still says goodbye and ends with status 0; with and without a
compositor."""

import os
import shutil
import struct
import sys
import time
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
    if kind.startswith("canvas "):
        # The screen descriptor claims a huge canvas; the one image in it is a single pixel. Qt
        # refuses 65535x65535 itself, and decodes 16000x16000 into 1 GB.
        side = int(kind.split()[1].split("x")[0])
        one_pixel = uniform_gif(1, 1, (200, 80, 40), False)
        return b"GIF89a" + struct.pack("<HH", side, side) + one_pixel[10:]
    if kind == "no signature, canvas 10000x10000":
        # Qt's GIF reader never looks at the signature: asked whether it can read these bytes, it
        # decodes them as a GIF of that canvas, 381 MiB, before it says no.
        one_pixel = uniform_gif(1, 1, (200, 80, 40), False)
        return b"NOTGIF" + struct.pack("<HH", 10000, 10000) + one_pixel[10:]
    if kind == "every pixel clear":
        return uniform_gif(720, 600, (200, 80, 40), True)
    if kind == "one pixel":
        return uniform_gif(1, 1, (200, 80, 40), False)
    raise ValueError(kind)


KINDS = ["random bytes", "no signature, canvas 10000x10000", "zero-length", "canvas 65535x65535",
         "canvas 16000x16000", "every pixel clear", "one pixel", "a FIFO", "a folder"]

# The most she may have had resident, movies broken or not: the test assets' movies are 720x600,
# and a canvas decoded at 16000x16000 would take over 2 GB.
USUAL_PEAK_MIB = 300


def put_broken_movie(path, kind):
    os.remove(path)
    if kind == "a FIFO":
        os.mkfifo(path)  # opening it for reading would wait for a writer for ever
    elif kind == "a folder":
        os.mkdir(path)
    else:
        with open(path, "wb") as f:
            f.write(broken_movie(kind))


def peak_resident_mib(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024.0
    return 0.0


def check_reachable(kind):
    with pd.asset_folder() as assets:
        for movie in assets.movies:
            put_broken_movie(os.path.join(assets, movie), kind)
        with pd.Pet(assets, env={"QT_LOGGING_RULES": "tavelin.movie.debug=true"}) as pet:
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
            peak = peak_resident_mib(pet.proc.pid)
            assert peak < USUAL_PEAK_MIB, "%s: %.0f MiB resident at most" % (kind, peak)
            pd.key("Up")  # from the top the highlight wraps round to the last entry, 退出
            pd.key("Return")
            status = pet.wait(timeout=10)
            assert status == 0, "%s: exit status %s" % (kind, status)
            if kind == "canvas 16000x16000":
                assert "is larger than" in pet.stderr(), "%s: nothing logged: %s" \
                    % (kind, pet.stderr())


def open_movie_files(pid):
    """The GIF files the process holds open, as /proc shows them."""
    fds = "/proc/%d/fd" % pid
    found = []
    for fd in os.listdir(fds):
        try:
            target = os.readlink(os.path.join(fds, fd))
        except OSError:
            continue  # closed meanwhile
        if target.endswith(".gif"):
            found.append(target)
    return found


class BrokenMoviesTest(unittest.TestCase):
    def test_her_movie_files_are_not_held_open(self):
        """While she runs no GIF of hers is open, so a user can replace or rename them (on
        Windows too, where an open file can be neither); she goes on and ends as usual."""
        with pd.asset_folder() as assets:
            with pd.Pet(assets) as pet:
                # The greeting's two seconds, in which her movies are decoded.
                time.sleep(3)
                self.assertEqual(open_movie_files(pet.proc.pid), [])
                image = os.path.join(assets, "image")
                shutil.copyfile(os.path.join(image, "init1.gif"), os.path.join(image, "new.gif"))
                os.replace(os.path.join(image, "new.gif"), os.path.join(image, "main.gif"))
                os.rename(os.path.join(image, "ao.gif"), os.path.join(image, "ao-renamed.gif"))
                x, y = pet.image_label_origin()
                pd.click(x + 360, y + 300)  # a reaction, whatever spot is there
                time.sleep(1)
                self.assertEqual(open_movie_files(pet.proc.pid), [])
                self.assertTrue(pet.running())
                pet.open_menu((x + 360, y + 300))
                pd.key("Up")  # the last entry, 退出
                pd.key("Return")
                self.assertEqual(pet.wait(timeout=10), 0)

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
