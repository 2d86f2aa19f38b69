"""She ends as the desktop asks: a window manager's close (wmctrl -c, Alt+F4) is her 退出, with
her goodbye heard and status 0; SIGTERM, SIGINT and SIGHUP end her at once with status 0 and no
goodbye, also while the alarm rings, which then falls silent."""

import os
import signal
import subprocess
import time
import unittest

import petdriver as pd
from test_alarm import Panel, open_menu_entry, wait_for_a_fresh_minute


def close_with_wmctrl(pet):
    subprocess.run(["wmctrl", "-i", "-c", pet.window], check=True)


def close_with_alt_f4(pet):
    pd.xdo("windowactivate", "--sync", pet.window)
    pd.key("alt+F4")


class DesktopEndsTest(unittest.TestCase):
    def test_a_window_manager_close_is_her_goodbye(self):
        with pd.asset_folder() as assets, pd.window_manager():
            byebee = assets.tone("byebee")
            for name, close in (("wmctrl -c", close_with_wmctrl), ("Alt+F4", close_with_alt_f4)):
                with self.subTest(close=name), pd.Pet(assets) as pet, pd.Recorder() as recording:
                    time.sleep(2.5)  # past the greeting
                    closed_at = time.monotonic()
                    close(pet)
                    heard = recording.wait_for_tone(byebee, 5, after=closed_at
                                                    - recording.started_at)
                    status = pet.wait(timeout=15)
                    print("%s: goodbye heard %s s after the close, status %d after %.2f s" % (
                        name, heard and round(heard - (closed_at - recording.started_at), 2),
                        status, time.monotonic() - closed_at))
                    self.assertIsNotNone(heard, "no goodbye after " + name)
                    self.assertEqual(status, 0, pet.stderr())

    def test_end_signals_end_her_at_once_without_the_goodbye(self):
        with pd.asset_folder() as assets:
            byebee = assets.tone("byebee")
            for sent in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
                with self.subTest(signal=sent.name), pd.Pet(assets) as pet, \
                        pd.Recorder() as recording:
                    time.sleep(2.5)
                    sent_at = time.monotonic()
                    pet.proc.send_signal(sent)
                    status = pet.wait(timeout=10)
                    ended_after = time.monotonic() - sent_at
                    time.sleep(1.0)  # what a goodbye would have played by now
                    recording.stop()
                    after = sent_at - recording.started_at
                    goodbye = pd.tone_level(recording.samples(), byebee, after, after + 1.5)
                    print("%s: status %d after %.2f s, goodbye level %.3f" % (
                        sent.name, status, ended_after, goodbye))
                    self.assertEqual(status, 0, pet.stderr())
                    self.assertLess(ended_after, 3.0)
                    self.assertLess(goodbye, 0.02)

    def test_sigterm_while_the_alarm_rings_silences_it_and_ends_cleanly(self):
        with pd.asset_folder() as assets, pd.Pet(assets) as pet:
            wendro = assets.tone("wendro")
            self.assertTrue(pd.wait_for_movie(pet, assets, "image/main.gif"))
            open_menu_entry(pet, assets, ["Down"])
            self.assertTrue(pd.wait_until(lambda: pet.geometry()[3] > 700, 3))
            panel = Panel.wait_for(pet)
            with pd.Recorder() as recording:
                hour, minute = wait_for_a_fresh_minute()
                panel.type_time(hour, minute)
                pd.click(*panel.start)
                self.assertIsNotNone(recording.wait_for_tone(wendro, 5), "the alarm did not ring")
                pet.proc.send_signal(signal.SIGTERM)
                status = pet.wait(timeout=10)
                ended = recording.wait_for_tone_to_end(wendro, 5)
                self.assertEqual(status, 0, pet.stderr())
                self.assertIsNotNone(ended, "the alarm went on after her end")
                self.assertNotIn("QThread", pet.stderr())


if __name__ == "__main__":
    pd.main()
