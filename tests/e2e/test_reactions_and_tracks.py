"""The real program on a real X server and sound server, used as a person would: clicks on the
hot spots are heard, a right-drag moves her and then opens the menu where the button came up, a
song chosen from the menu is heard again and again with the bar under her, and "退出" ends the
program about three seconds later with status 0."""

import time
import unittest

import petdriver as pd

# Centres of hot spots on the 720x600 image label. Their heights are fixed and the rows centred,
# so these points do not depend on the font; all lie on the test movies' figure.
NECK = (360, 196)
LAUGH = (360, 312)
TALK2 = (360, 541)
# On the figure, away from every hot spot.
BESIDE_THE_SPOTS = (175, 100)
LIGHTBLUE = (173, 216, 230)  # the bar's buttons and label


class Window:
    """The pet's window, with points on its image label in screen coordinates."""

    def __init__(self, pet):
        self.pet = pet
        x, y, _, _ = pet.geometry()
        origin = pet.image_label_origin()  # only right while both bands are hidden
        self.label_offset = (origin[0] - x, origin[1] - y)

    def on_label(self, point):
        x, y, _, _ = self.pet.geometry()
        return (x + self.label_offset[0] + point[0], y + self.label_offset[1] + point[1])

    def popups(self):
        """The program's other visible windows: an open menu."""
        return self.pet.popups()


class ReactionsAndTracksTest(unittest.TestCase):
    def test_hot_spots_are_heard_in_their_categories(self):
        with pd.asset_folder() as assets, pd.Recorder() as recording:
            with pd.Pet(assets) as pet:
                window = Window(pet)
                recording.wait_for_tone_to_end(assets.tone("welcome"), 3)
                clicks = []
                # The neck plays the head category's clips.
                spots = ((TALK2, "talk2"), (NECK, "head"), (LAUGH, "laugh"))
                for spot, category in spots:
                    clicks.append(time.monotonic() - recording.started_at)
                    pd.click(*window.on_label(spot))
                    # Each clip is heard to its end before the next click replaces it.
                    recording.wait_for_tone_to_end(assets.tone(category), 3, after=clicks[-1])
                recording.stop()
            samples = recording.samples()
            for at, (_, category) in zip(clicks, spots):
                # Judged from where the clip begins: on a busy machine the player takes a
                # varying while to start after the click.
                begins = pd.sound_onset(samples, at, at + 1.5)
                self.assertIsNotNone(begins, "nothing heard after the click at %.2f s" % at)
                name, levels = pd.loudest(samples, assets.tones(), start=begins + 0.05,
                                          end=begins + 0.45)
                self.assertEqual(name, category, "after the click at %.2f s: %s" % (at, levels))
                self.assertGreater(levels[name], 0.05)

    def test_right_drag_moves_her_then_opens_the_menu_at_the_release(self):
        with pd.asset_folder() as assets, pd.Pet(assets) as pet:
            window = Window(pet)
            x, y, _, _ = pet.geometry()
            grab = window.on_label(BESIDE_THE_SPOTS)
            pd.mouse_move(*grab)
            pd.mouse_down(3)
            for i in range(1, 11):
                pd.mouse_move(grab[0] + 12 * i, grab[1] + 7 * i)
                self.assertEqual(window.popups(), [], "the menu opened during the drag")
            released_at = pd.pointer()
            pd.mouse_up(3)
            moved = pd.wait_until(lambda: pet.geometry()[:2] == (x + 120, y + 70), 2)
            self.assertTrue(moved, "window at %s" % (pet.geometry()[:2],))
            shown = pd.wait_until(window.popups, 3)
            self.assertTrue(shown, "no menu at the release")
            self.assertEqual(pd.window_geometry(shown[-1])[:2], released_at)
            pd.key("Escape")

    def test_a_song_repeats_with_the_bar_and_exit_ends_the_program(self):
        with pd.asset_folder() as assets, pd.Recorder() as recording:
            sing = assets.tone("sing")
            with pd.Pet(assets) as pet:
                window = Window(pet)
                alone = pet.geometry()
                recording.wait_for_tone_to_end(assets.tone("welcome"), 3)
                pet.open_menu(window.on_label(BESIDE_THE_SPOTS))
                pd.key("Down", "Down", "Right")  # "狐歌", then its first song
                self.assertTrue(pd.wait_until(lambda: len(pet.popups()) >= 2, 3),
                                "the submenu did not open")
                chosen_at = time.monotonic() - recording.started_at
                pd.key("Return")
                self.assertTrue(pet.wait_for_menu_to_close(), "the menu stayed open")
                grown = pd.wait_until(lambda: pet.geometry()[3] > alone[3], 3)
                self.assertTrue(grown, "the bar did not show")

                def bar_drawn():
                    # The window grows before the bar is drawn in it.
                    x, y, width, height = pet.geometry()
                    bar = pd.screenshot((x, y + alone[3] - 12, width, height - alone[3] + 12))
                    return bar.count_near(LIGHTBLUE, 10) > 300
                self.assertTrue(pd.wait_until(bar_drawn, 3), "the bar's buttons were not drawn")

                # Two plays of the 1.5 s song and the poll between them.
                again = pd.wait_until(
                    lambda: [span for span in recording.spans_so_far(sing, after=chosen_at)[1:]
                             if span[1] - span[0] >= 0.2], 8, interval=0.1)
                self.assertTrue(again, "the song was not heard again")
                pet.open_menu(window.on_label(BESIDE_THE_SPOTS))
                pd.key(*["Down"] * 6)  # the sixth item, "退出"
                exit_chosen_at = time.monotonic()
                pd.key("Return")
                status = pet.wait(timeout=10)
                ended_after = time.monotonic() - exit_chosen_at
                errors = pet.stderr()
            recording.stop()
            self.assertEqual(status, 0, errors)
            self.assertGreater(ended_after, 2.5)
            self.assertLess(ended_after, 4.5)

            samples = recording.samples()
            song = pd.tone_spans(samples, sing)
            self.assertGreaterEqual(len(song), 2, song)
            self.assertGreater(song[0][1] - song[0][0], 1.2, song)
            self.assertLess(song[1][0] - song[0][1], 1.4, song)  # heard again within the poll
            farewell = pd.tone_spans(samples, assets.tone("byebee"))
            self.assertTrue(farewell, "the farewell clip was not heard")


if __name__ == "__main__":
    pd.main()
