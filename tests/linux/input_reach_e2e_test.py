"""End-to-end cases for input that must land where the client meant, or be refused: keys on
other keyboard layouts (switched with setxkbmap inside the private desktop), and a target
covered by an always-on-top window of a second application. Every effect is checked through
the applications' own reports, never through the helper's answer.
"""
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from fixture_e2e_test import FixtureCase  # noqa: E402
from harness import target  # noqa: E402

COVER = os.path.join(harness.HERE, "cover_window.py")


def set_layout(layout):
    subprocess.run(["setxkbmap", layout], check=True, timeout=10)


class Layouts(FixtureCase):
    def setUp(self):
        super().setUp()
        self.addCleanup(set_layout, "us")

    def focused_entry(self):
        observation = self.observe()
        entry = self.node(observation, "AXTextField", "Name")
        self.act(observation, {"kind": "click", "target": target(entry)})
        self.app.wait_report(lambda r: r.get("focus") == "Name", what="focus on the entry")
        return self.observe()

    def press_all(self, observation, combinations):
        for keys in combinations:
            self.act(observation, {"kind": "key-press", "keys": keys})
        self.act(observation, {"kind": "key-press", "keys": ["ENTER"]})

    def test_altgr_characters_on_a_german_layout(self):
        observation = self.focused_entry()
        set_layout("de")
        self.press_all(observation, [["["], ["\\"], ["]"], ["8"], ["SHIFT", "8"]])
        self.app.wait_report(lambda r: "submitted" in r, what="the entry submitted")
        self.assertEqual(self.app.wait_report(lambda r: "submitted" in r)["submitted"], "[\\]8*")

    def test_shifted_digits_and_grave_on_a_french_layout(self):
        observation = self.focused_entry()
        set_layout("fr")
        # "1" sits on a shifted level there; SHIFT+1 is still "!", as on the ANSI keyboard.
        self.press_all(observation, [["1"], ["SHIFT", "1"], ["`"], ["a"], ["Q"]])
        self.assertEqual(self.app.wait_report(lambda r: "submitted" in r)["submitted"], "1!`aQ")

    def test_letters_a_russian_layout_lacks_are_refused_and_nothing_is_typed(self):
        observation = self.focused_entry()
        set_layout("ru")
        for key in ("a", "q", "z", "'", "["):
            response = self.helper.act(observation, {"kind": "key-press", "keys": [key]})
            self.assertEqual(response.get("error"),
                             "invalid request: key is not on the keyboard layout " + key)
        self.act(observation, {"kind": "key-press", "keys": ["1"]})
        self.act(observation, {"kind": "key-press", "keys": ["ENTER"]})
        self.assertEqual(self.app.wait_report(lambda r: "submitted" in r)["submitted"], "1")


class Covered(FixtureCase):
    def test_a_pointer_click_under_an_always_on_top_window_is_refused(self):
        observation = self.observe()
        entry = self.node(observation, "AXTextField", "Name")
        b = entry["bounds"]
        cover = harness.App([harness.SYSTEM_PYTHON, COVER, str(int(b["x"]) - 20),
                             str(int(b["y"]) - 20), str(int(b["width"]) + 40),
                             str(int(b["height"]) + 40)])
        self.addCleanup(cover.close)
        cover.wait_report(lambda r: r.get("ready"), what="the cover ready")
        observation = harness.deadline_poll(self.covered_observation, 10,
                                            what="the fixture still in front")
        entry = self.node(observation, "AXTextField", "Name")
        response = self.helper.act(observation, {"kind": "click", "target": target(entry)})
        self.assertEqual(response.get("error"),
                         "action rejected: target is covered by a window of another application")
        # A press through the element's own action is not a pointer event: it still works.
        button = self.node(observation, "AXButton", "Press me")
        self.act(observation, {"kind": "click", "target": target(button)})
        self.app.wait_report(lambda r: r.get("clicks") == 1, what="one click")
        self.assertNotIn("pressed", str(cover.drain()))
        self.assertNotIn({"focus": "Name"}, self.app.drain())

        cover.close()
        observation = self.observe()
        self.act(observation, {"kind": "click",
                               "target": target(self.node(observation, "AXTextField", "Name"))})
        self.app.wait_report(lambda r: r.get("focus") == "Name", what="focus on the entry")

    def test_a_pointer_click_under_a_palette_of_the_same_application_is_refused(self):
        observation = self.observe()
        entry = self.node(observation, "AXTextField", "Name")
        b = entry["bounds"]
        self.app.command(palette=[int(b["x"]) - 20, int(b["y"]) - 20, int(b["width"]) + 40,
                                  int(b["height"]) + 40])
        self.app.wait_report(lambda r: r.get("palette"), what="the palette mapped")
        observation = harness.deadline_poll(self.covered_observation, 10,
                                            what="the fixture's window still in front")
        self.assertEqual(observation["windowTitle"], "Quelt Fixture")
        entry = self.node(observation, "AXTextField", "Name")
        response = self.helper.act(observation, {"kind": "click", "target": target(entry)})
        self.assertEqual(response.get("error"),
                         "action rejected: target is covered by another window")
        self.assertNotIn("palettePressed", str(self.app.drain()))
        self.assertNotIn({"focus": "Name"}, self.app.drain())
        # Where the palette is not, the pointer goes as before.
        check = self.node(observation, "AXCheckBox", "Remember me")
        self.act(observation, {"kind": "double-click", "target": target(check)})
        self.app.wait_report(lambda r: "checked" in r, what="the check box toggled")
        self.assertNotIn("palettePressed", str(self.app.drain()))

    def covered_observation(self):
        observation = self.helper.observe()
        if observation.get("foregroundProcessId") != self.app.proc.pid:
            return None
        return observation


if __name__ == "__main__":
    unittest.main()
