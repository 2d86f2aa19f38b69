"""She stays on the screen when a band opens: near the bottom of the work area (a task bar's strip
is kept out of it) the alarm panel grows her window upward with her image left in place, and the
track bar then lifts the window just enough to stay inside the work area. Her scale fits her
window with both bands into the work area, down to 0.75 where her natural size does not fit, with
every text of both bands whole. On four screens and scalings, with the work area published but no
window manager that would keep her on the screen by itself; and under a window manager in the
middle and at the top of the screen.
TAVELIN_SHOTS=FOLDER keeps a screenshot of each step."""

import os
import time
import unittest

import petdriver as pd

# (screen, scaling in %); each with a task bar of 40 pixels at 100 %.
SCREENS = (((1366, 768), 100), ((1920, 1080), 100), ((1920, 1080), 150), ((3840, 2160), 200))
NATURAL = (742, 622)  # her window alone at 1x: the 720x600 label and the layout's margins
LIGHT_BLUE = (173, 216, 230)  # the alarm panel's buttons
LARGEST = (760, 800)  # her window with both bands, as the program counts it (pet_init::largestSize)
LOWEST = 0.75  # the factor she goes down to at most, on a screen too small for her at 1


def expected_factor(scaling, room):
    """As the program works it out for a work area of `room` (width, height): the factor asked
    for, lowered until her largest window fits, in hundredths rounded down, and at least 0.75."""
    fit = min(scaling / 100.0, room[0] / LARGEST[0], room[1] / LARGEST[1])
    return max(LOWEST, int(fit * 100 + 1e-6) / 100.0)


def bottom(geometry):
    return geometry[1] + geometry[3]


def label_top(geometry, factor, panel_shown):
    """Her image's top on the screen: below the layout's margin, or, with the alarm panel shown
    above it, the label's height and margin above the window's bottom (the track bar not shown)."""
    x, y, width, height = geometry
    margin = (width - round(720 * factor)) // 2
    return y + height - margin - round(600 * factor) if panel_shown else y + margin


def shot(name, pet, area, task_bar):
    """A screenshot of her and the screen below her, kept where TAVELIN_SHOTS names a folder."""
    folder = os.environ.get("TAVELIN_SHOTS")
    if not folder:
        return
    x, y, width, height = pet.geometry()
    left, top = max(0, x - 40), max(0, y - 40)
    # Down to the screen's bottom, so the task bar's strip shows below her.
    screen_bottom = area[1] + area[3] + task_bar
    pd.screenshot((left, top, min(width + 80, area[2] - left), screen_bottom - top),
                  save_as=os.path.join(folder, name + ".png"))


def painted_runs(shot, y):
    """The runs of painted pixels along one row of a screenshot (her window's clear pixels show
    black), as their lengths."""
    runs, length = [], 0
    for x in range(shot.width):
        if not pd.colours_near(shot.pixel(x, y), (0, 0, 0), 24):
            length += 1
        elif length:
            runs.append(length)
            length = 0
    return runs + ([length] if length else [])


def buttons_whole(test, pet, factor, top, height, widths):
    """Checks that a row of the strip of her window from `top` down `height` pixels crosses, as
    its last painted runs, buttons of `widths` (at 1) drawn whole at the factor: none cut off by
    its scaled rectangle or painted over by another. The band just opened may take a while to
    reach the screen on a busy machine (under Wine, seconds), so the strip is looked at until the
    buttons show, for up to 20 s."""
    expected = [round(w * factor) for w in widths]
    seen = {}

    def buttons_show():
        x, y, width, _ = pet.geometry()
        shot = pd.screenshot((x, y + top, width, height))
        seen["rows"] = [painted_runs(shot, row)[-len(widths):] for row in range(height)]
        seen["whole"] = [runs for runs in seen["rows"] if len(runs) == len(widths)
                         and all(abs(a - b) <= 3 for a, b in zip(runs, expected))]
        return seen["whole"]

    pd.wait_until(buttons_show, 20, interval=0.5)
    whole, rows = seen["whole"], seen["rows"]
    print("buttons at factor %.2f: %s wide expected, %s found" % (
        factor, expected, whole[0] if whole else sorted(set(map(tuple, rows)))))
    test.assertTrue(whole, "no row of %d buttons %s wide: %s" % (len(widths), expected, rows))


def menu_point(pet, factor, panel_shown):
    """A point on her figure, where a right press opens her menu and a middle press drags."""
    x, _, width, _ = pet.geometry()
    return x + width // 2, label_top(pet.geometry(), factor, panel_shown) + round(480 * factor)


def bands_at_the_bottom(test, pet, area, factor, name, task_bar):
    """Drags her to the bottom of the work area, opens the alarm panel, then the track bar, and
    checks where her window and image go."""
    alone = pet.geometry()
    print("%s: work area %s, factor %.2f, alone %s" % (name, area, factor, alone))
    test.assertAlmostEqual(alone[2], NATURAL[0] * factor, delta=2)
    test.assertAlmostEqual(alone[3], NATURAL[1] * factor, delta=2)
    time.sleep(2.5)  # past the greeting

    # Dragged (middle button, which no hot spot takes) down to the work area's bottom.
    grab = menu_point(pet, factor, False)
    pd.drag(grab, (grab[0], grab[1] + area[1] + area[3] - bottom(alone)), button=2)
    # At a factor that is not whole, her place on the screen is rounded from Qt's own units.
    test.assertTrue(pd.wait_until(lambda: abs(bottom(pet.geometry()) - area[1] - area[3]) <= 2,
                                  5), (pet.geometry(), area))
    placed = pet.geometry()
    image_top = label_top(placed, factor, False)
    shot(name + "-0-alone", pet, area, task_bar)

    # The alarm panel above her: the window grows upward; her image stays where it was.
    pet.menu_closed_at = time.monotonic()  # a right press right after a drag may be lost
    pet.open_menu(menu_point(pet, factor, False))
    pd.key("Down", "Return")  # "小猫咪闹钟"
    test.assertTrue(pd.wait_until(lambda: pet.geometry()[3] > placed[3] + 50 * factor, 5))
    pet.wait_for_menu_to_close()
    with_panel = pd.wait_until(lambda: abs(bottom(pet.geometry()) - bottom(placed)) <= 1
                               and pet.geometry(), 5) or pet.geometry()
    print("%s: with the alarm panel %s" % (name, with_panel))
    test.assertAlmostEqual(bottom(with_panel), bottom(placed), delta=1, msg=with_panel)
    test.assertEqual(with_panel[0], placed[0])
    test.assertAlmostEqual(label_top(with_panel, factor, True), image_top, delta=1)
    test.assertGreaterEqual(with_panel[1], area[1])
    shot(name + "-1-alarm-panel", pet, area, task_bar)

    # The track bar below her: the window would leave the work area and moves up just enough.
    pet.open_menu(menu_point(pet, factor, True))
    pd.key("Down", "Down", "Right", "Return")  # "狐歌", its first song
    test.assertTrue(pd.wait_until(lambda: pet.geometry()[3] > with_panel[3] + 10 * factor, 5))
    pet.wait_for_menu_to_close()
    both = pd.wait_until(lambda: abs(bottom(pet.geometry()) - area[1] - area[3]) <= 1
                         and pet.geometry(), 5) or pet.geometry()
    print("%s: with both bands %s" % (name, both))
    test.assertAlmostEqual(bottom(both), area[1] + area[3], delta=1, msg=both)
    test.assertLessEqual(bottom(both), area[1] + area[3])
    test.assertEqual(both[0], placed[0])
    test.assertLessEqual(both[3], LARGEST[1] * factor + 2)
    # Also where her natural size is too tall for the area (1366x768 with a task bar): she is
    # drawn smaller there, and her window with both bands fits.
    test.assertGreaterEqual(both[1], area[1], both)
    shot(name + "-2-both-bands", pet, area, task_bar)
    # Both bands' buttons whole: the alarm panel's start and cancel (150 pixels at 1) above her
    # image, the track bar's three transport buttons (30) and its hide and exit (40) below it.
    # Her image lies as far below the window's top as with the panel alone.
    image_top = label_top(with_panel, factor, True) - with_panel[1]
    buttons_whole(test, pet, factor, 0, image_top, (150, 150))
    image_bottom = image_top + round(600 * factor)
    buttons_whole(test, pet, factor, image_bottom, both[3] - image_bottom, (30, 30, 30, 40, 40))


class ScreenEdgesTest(unittest.TestCase):
    def test_bands_opened_at_the_bottom_of_the_work_area(self):
        with pd.asset_folder() as assets:
            for screen, scaling in SCREENS:
                task_bar = 40 * scaling // 100
                with self.subTest(screen=screen, scaling=scaling), \
                        pd.x_screen(screen, 96 * scaling // 100), \
                        pd.published_work_area(task_bar) as area, \
                        pd.Pet(assets, env={"DISPLAY": os.environ["DISPLAY"]}) as pet:
                    bands_at_the_bottom(self, pet, area, expected_factor(scaling, area[2:]),
                                        "%dx%d-%d" % (screen + (scaling,)), task_bar)

    def test_under_a_window_manager_the_alarm_panel_leaves_her_image_in_place(self):
        """In the middle of the screen the window grows upward and her image stays; at the top of
        the work area the window goes down just as far as the panel needs."""
        with pd.asset_folder() as assets, pd.x_screen((1920, 1080)), \
                pd.window_manager(40) as area, \
                pd.Pet(assets, env={"DISPLAY": os.environ["DISPLAY"]}) as pet:
            time.sleep(2.5)
            alone = pet.geometry()
            image_top = label_top(alone, 1.0, False)
            pet.open_menu(menu_point(pet, 1.0, False))
            pd.key("Down", "Return")  # "小猫咪闹钟"
            self.assertTrue(pd.wait_until(lambda: pet.geometry()[3] > alone[3] + 50, 5))
            pet.wait_for_menu_to_close()
            self.assertTrue(pd.wait_until(
                lambda: label_top(pet.geometry(), 1.0, True) == image_top, 5),
                (alone, pet.geometry()))
            with_panel = pet.geometry()
            self.assertEqual(bottom(with_panel), bottom(alone))
            pd.click(*self.cancel_button(pet), button=1)  # "取消" hides the panel again
            self.assertTrue(pd.wait_until(lambda: pet.geometry()[3] == alone[3], 5))
            self.assertEqual(pet.geometry(), alone)

            grab = menu_point(pet, 1.0, False)
            pd.drag(grab, (grab[0], grab[1] + area[1] - alone[1]), button=2)
            self.assertTrue(pd.wait_until(lambda: pet.geometry()[1] == area[1], 5),
                            (pet.geometry(), area))
            pet.menu_closed_at = time.monotonic()  # a right press right after a drag may be lost
            pet.open_menu(menu_point(pet, 1.0, False))
            pd.key("Down", "Return")
            self.assertTrue(pd.wait_until(lambda: pet.geometry()[3] > alone[3] + 50, 5))
            pet.wait_for_menu_to_close()
            self.assertEqual(pet.geometry()[1], area[1], pet.geometry())

    def cancel_button(self, pet):
        """The middle of the alarm panel's "取消": the right one of the two light blue buttons
        in the panel, found on the screen."""
        x, y, width, _ = pet.geometry()
        shot = pd.screenshot((x, y, width, 200))
        rows = [py for py in range(200) if pd.colours_near(shot.pixel(width // 2, py),
                                                           LIGHT_BLUE, 8)]
        self.assertTrue(rows, "no light blue button in the alarm panel")
        row = rows[0] + 2  # above the text
        blue = [px for px in range(width) if pd.colours_near(shot.pixel(px, row), LIGHT_BLUE, 8)]
        # The right button: the last run of light blue along the row.
        end = start = blue[-1]
        while start - 1 in blue or start - 2 in blue:
            start -= 1 if start - 1 in blue else 2
        return x + (start + end) // 2, y + row

if __name__ == "__main__":
    pd.main()
