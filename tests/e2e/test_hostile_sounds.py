"""The alarm's sound and a track that are no sound files never hang, bloat or loop her: a FIFO or
a link to /dev/zero as the alarm sound, rung; a track that is not an MP3, chosen from the menu.
For each she starts as quickly as with her own files, holds no more memory than they take, can
still be dragged, opens her menu, and 退出 ends her with status 0 as quickly as ever."""

import os
import unittest

import petdriver as pd
from hostile_run import EXIT_SECONDS, Run, check_row, clip_paths, make_hostile


class HostileSoundsTest(unittest.TestCase):
    def test_alarm_sound_that_is_no_file(self):
        with pd.asset_folder() as assets:
            with Run(assets) as usual:
                usual.ring_the_alarm()
                usual.check_reachable()
                usual.say_goodbye()
            self.assertEqual(usual.status, 0, usual.stderr)
            wendro = os.path.join(assets, "music", "wendro.wav")
            for kind in ("FIFO", "/dev/zero"):
                with self.subTest(kind=kind):
                    make_hostile(wendro, kind)
                    with Run(assets) as run:
                        run.ring_the_alarm()
                        run.check_reachable()
                        run.say_goodbye()
                    check_row(self, "%s as the alarm sound" % kind, usual, run)

    def test_track_that_is_no_mp3_is_tried_once(self):
        with pd.asset_folder() as assets:
            for path in clip_paths(assets, "sing"):
                make_hostile(path, "text")
            with Run(assets) as run:
                run.play_a_voice_and_a_song(polls=4)
                run.check_reachable()
                run.say_goodbye()
            self.assertEqual(run.status, 0, run.stderr)
            self.assertLess(run.ended_in, EXIT_SECONDS)
            # The backend says once that it cannot play it; the repeat poll does not try again.
            complaints = run.stderr.count("Could not determine type of stream")
            print("the backend's complaint printed %d times over four polls" % complaints)
            self.assertLessEqual(complaints, 1, run.stderr)


if __name__ == "__main__":
    pd.main()
