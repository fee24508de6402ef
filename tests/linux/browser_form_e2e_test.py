"""End-to-end cases against the form page (tests/linux/form_page.html) in Chromium, with its
renderer accessibility forced on, and in Firefox ESR. The page reports its state to a server of
the test's own, an independent channel. Each browser is skipped where it is not installed
(chromium, firefox-esr).
"""
import os
import shutil
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import form_cases  # noqa: E402
import harness  # noqa: E402
from harness import find_node, nodes, target  # noqa: E402

CHROMIUM = shutil.which("chromium")
FIREFOX = shutil.which("firefox-esr")


class BrowserForm(form_cases.FormChecks):
    EXECUTABLE = None
    ARGV = None

    @classmethod
    def setUpClass(cls):
        cls.bus = harness.Bus()

    def setUp(self):
        self.helper = harness.Helper()
        self.addCleanup(self.helper.close_cleanly)
        # Browsers read the toolkit accessibility switch when they start.
        self.assertEqual(self.helper.result("request-permissions")["state"], "ready")
        self.reports = form_cases.PageServer()
        self.addCleanup(self.reports.close)
        self.app = form_cases.start_browser(self.ARGV, self.EXECUTABLE, self.reports.url)
        self.addCleanup(self.app.close)
        self.reports.wait_report(lambda r: r.get("ready"), timeout=60, what="the page loaded")

        def form_seen():
            response = self.helper.request("observe", {"maxNodes": self.MAX_NODES})
            if not response["ok"] or response["result"]["foregroundProcessId"] != self.app.proc.pid:
                return None
            try:
                find_node(response["result"], "AXButton", "Send")
            except AssertionError:
                return None
            return True
        harness.deadline_poll(form_seen, 30, interval=0.2, what="the page's form in the tree")
        self.settled_observation()

    def test_type_into_a_field_that_keeps_its_text_fails(self):
        observation = self.observe()
        locked = self.field(observation, "Locked")
        response = self.helper.act(observation, {"kind": "type", "text": "Ada",
                                                 "target": target(locked)})
        self.assertEqual(response.get("error"), "action rejected: element does not accept text")
        observation = self.settled_observation()
        self.act(observation, {"kind": "click",
                               "target": target(find_node(observation, "AXButton", "Send"))})
        report = self.reports.wait_report(lambda r: "locked" in r, what="the locked field")
        self.assertEqual(report["locked"], "fixed")

    def test_no_node_has_bounds_that_are_no_place(self):
        observation = self.observe()
        placed = [n["bounds"] for n in nodes(observation["accessibilityTree"]) if "bounds" in n]
        self.assertTrue(placed)
        for b in placed:
            self.assertGreaterEqual(b["width"], 0, b)
            self.assertGreaterEqual(b["height"], 0, b)

    def unplaced_in_the_browser(self, limit=3000):
        """How many of the browser's elements it places at -1,-1 with size -1x-1, read from the
        accessibility bus independently of the helper."""
        bus_name = self.bus.application_of(self.app.proc.pid)
        stack, seen, unplaced = [(bus_name, harness.ROOT_PATH)], 0, 0
        while stack and seen < limit:
            b, p = stack.pop()
            seen += 1
            try:
                extents = self.bus.call(b, p, "org.a11y.atspi.Component", "GetExtents",
                                        self.bus.GLib.Variant("(u)", (0,)))[0]
                if tuple(extents) == (-1, -1, -1, -1):
                    unplaced += 1
            except Exception:  # no Component interface
                pass
            try:
                stack.extend(self.bus.children(b, p))
            except Exception:
                pass
        return unplaced



@unittest.skipUnless(CHROMIUM, "Chromium is not installed (chromium)")
class ChromiumForm(BrowserForm, unittest.TestCase):
    EXECUTABLE = CHROMIUM
    ARGV = staticmethod(form_cases.chromium_argv)
    title = "Quelt Web Form - Chromium"


@unittest.skipUnless(FIREFOX, "Firefox ESR is not installed (firefox-esr)")
class FirefoxForm(BrowserForm, unittest.TestCase):
    EXECUTABLE = FIREFOX
    ARGV = staticmethod(form_cases.firefox_argv)
    title = "Quelt Web Form — Mozilla Firefox"

    def test_elements_firefox_places_nowhere_have_no_bounds(self):
        # Firefox gives some of its elements -1,-1 -1x-1; the helper reports those unplaced.
        self.assertGreater(self.unplaced_in_the_browser(), 0)
        self.test_no_node_has_bounds_that_are_no_place()


if __name__ == "__main__":
    unittest.main()
