"""End-to-end cases on a 3840x2160 screen with the fixture drawn at GDK_SCALE=2: bounds,
pointer events and the capture must share one space, screen pixels. Effects are checked
through the fixture's own reports. Run with QUELT_DESKTOP_SIZE=3840x2160x24.
"""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fixture_e2e_test import FixtureCase  # noqa: E402
from harness import centre, target  # noqa: E402


class Scaled(FixtureCase):
    def setUp(self):
        os.environ["GDK_SCALE"] = "2"
        self.addCleanup(os.environ.pop, "GDK_SCALE", None)
        super().setUp()

    def test_bounds_are_screen_pixels_the_capture_and_the_pointer_share(self):
        observation = self.observe(includeScreenCapture=True)
        capture = observation["screenCapture"]
        self.assertEqual((capture["width"], capture["height"]), (3840, 2160))
        window = observation["accessibilityTree"]
        # 520 logical units wide, drawn at twice that.
        self.assertGreaterEqual(window["bounds"]["width"], 1000)

        x, y = centre(self.node(observation, "AXButton", "Press me"))
        self.act(observation, {"kind": "vision-click", "x": x, "y": y,
                               "reason": "the button seen on the screenshot"})
        self.app.wait_report(lambda r: r.get("clicks") == 1, what="one click")

        entry = self.node(observation, "AXTextField", "Name")
        self.act(observation, {"kind": "click", "target": target(entry)})
        self.app.wait_report(lambda r: r.get("focus") == "Name", what="focus on the entry")

        label = self.node(observation, "AXStaticText", "Double-click me")
        self.act(observation, {"kind": "double-click", "target": target(label)})
        self.app.wait_report(lambda r: r.get("doubleClicks") == 1, what="a double click")


if __name__ == "__main__":
    unittest.main()
