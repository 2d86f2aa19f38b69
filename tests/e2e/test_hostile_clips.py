"""Clips that are no sound files never hang or bloat her: a FIFO or a link to /dev/zero in place of
voice clips and a song, made before she starts (the catalogue passes them over) or while she runs
(they are refused as they are played). With a voice and the first song played, she starts as
quickly as with her own files, holds no more memory than they take, can still be dragged, opens
her menu, and 退出 ends her with status 0 as quickly as ever."""

import unittest

import petdriver as pd
from hostile_run import Run, check_row, clip_paths, make_hostile


class HostileClipsTest(unittest.TestCase):
    def test_clips_that_are_no_files(self):
        with pd.asset_folder() as assets:
            with Run(assets) as usual:
                usual.play_a_voice_and_a_song()
                usual.check_reachable()
                usual.say_goodbye()
            self.assertEqual(usual.status, 0, usual.stderr)
        for kind in ("FIFO", "/dev/zero"):
            for when in ("before she starts", "while she runs"):
                with self.subTest(kind=kind, when=when), pd.asset_folder() as assets:
                    # Before the start one song stays, so the menu's first song plays; while
                    # she runs, the first song is one of them.
                    songs = clip_paths(assets, "sing")
                    broken = clip_paths(assets, "laugh") + (
                        songs[:1] if when == "before she starts" else songs)
                    if when == "before she starts":
                        for path in broken:
                            make_hostile(path, kind)
                    with Run(assets) as run:
                        if when == "while she runs":
                            for path in broken:
                                make_hostile(path, kind)
                        run.play_a_voice_and_a_song()
                        run.check_reachable()
                        run.say_goodbye()
                    check_row(self, "%s as clips, %s" % (kind, when), usual, run)


if __name__ == "__main__":
    pd.main()
