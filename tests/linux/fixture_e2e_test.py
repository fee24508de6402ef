"""End-to-end cases against the GTK3 fixture application: the built helper is driven over
pipes, and every effect is checked through the application (its own state reports, or its
interface read independently from the accessibility bus), never through the helper's answer.

Run inside a private desktop: tests/linux/run-desktop.sh /usr/bin/python3 -m unittest ...
with QUELT_HELPER naming the built quelt-desktop-control.
"""
import base64
import os
import signal
import struct
import sys
import time
import unittest
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import centre, find_node, target  # noqa: E402


def png_size(data):
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    width, height = struct.unpack(">II", data[16:24])
    return width, height


class FixtureCase(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.bus = harness.Bus()

    def setUp(self):
        self.app = harness.start_fixture()
        self.addCleanup(self.app.close)
        self.app.wait_report(lambda r: r.get("ready"), what="ready")
        harness.wait_active(self.bus, self.app)
        self.helper = harness.Helper()
        self.addCleanup(self.helper.close_cleanly)
        readiness = self.helper.result("request-permissions")
        self.assertEqual(readiness["state"], "ready", readiness)

    def observe(self, **request):
        observation = self.helper.observe(**request)
        self.assertEqual(observation["foregroundProcessId"], self.app.proc.pid)
        return observation

    def act(self, observation, action):
        response = self.helper.act(observation, action)
        self.assertTrue(response["ok"], response)
        return response["result"]

    def node(self, observation, role, title):
        return find_node(observation, role, title)


class Readiness(FixtureCase):
    def test_permission_request_turns_toolkit_accessibility_on(self):
        self.assertTrue(self.bus.toolkit_accessibility())
        readiness = self.helper.result("readiness")
        self.assertEqual((readiness["platform"], readiness["backend"]), ("linux", "linux-atspi"))
        self.assertEqual(readiness["permissions"], {"accessibility": "granted",
                                                    "screenCapture": "granted"})


class Observe(FixtureCase):
    def test_tree_names_the_fixture_and_hides_the_password(self):
        observation = self.observe()
        self.assertEqual(observation["windowTitle"], "Quelt Fixture")
        self.assertEqual(observation["foregroundApplication"], "quelt-fixture")
        self.assertEqual(observation["foregroundBundleIdentifier"], "dev.quelt.Fixture")
        tree = observation["accessibilityTree"]
        self.assertEqual(tree["id"], f"ax:{self.app.proc.pid}:focused-window")
        self.assertEqual(tree["role"], "AXWindow")
        self.node(observation, "AXButton", "Press me")
        self.node(observation, "AXStaticText", "Clicks: 0")
        password = self.node(observation, "AXTextField", "Password")
        self.assertTrue(password["sensitive"])
        self.assertNotIn("value", password)
        self.assertIn("bounds", password)
        name = self.node(observation, "AXTextField", "Name")
        self.assertEqual(name["value"], "")
        scroll_area = self.node(observation, "AXScrollArea", None)
        self.assertIn("AXScrollBar", [c["role"] for c in scroll_area["children"]])

    def test_capture_is_a_png_of_the_main_display(self):
        observation = self.observe(includeScreenCapture=True, includeAccessibilityTree=False)
        capture = observation["screenCapture"]
        data = base64.b64decode(capture["data"], validate=True)
        self.assertEqual(png_size(data), (capture["width"], capture["height"]))
        self.assertEqual((capture["width"], capture["height"]), (1280, 800))
        self.assertFalse(capture["redacted"])

    def test_each_capture_shows_the_screen_as_it_is_then(self):
        # Captures share their buffers: a later one must show the click's new label once the
        # application has painted it.
        before = self.observe(includeScreenCapture=True)
        self.act(before, {"kind": "click",
                          "target": target(self.node(before, "AXButton", "Press me"))})
        self.app.wait_report(lambda r: r.get("clicks") == 1, what="one click")
        old = before["screenCapture"]["data"]
        harness.deadline_poll(
            lambda: self.observe(includeScreenCapture=True)["screenCapture"]["data"] != old, 10,
            interval=0.1, what="a capture that shows the click")


class Actions(FixtureCase):
    def test_click_presses_the_button(self):
        observation = self.observe()
        self.act(observation, {"kind": "click",
                               "target": target(self.node(observation, "AXButton", "Press me"))})
        self.app.wait_report(lambda r: r.get("clicks") == 1, what="one click")
        again = self.observe()
        self.node(again, "AXStaticText", "Clicks: 1")

    def test_the_check_box_reads_as_checked_after_a_click(self):
        def states():
            observation = self.observe(includeStates=True)
            return self.node(observation, "AXCheckBox", "Remember me").get("states")
        self.assertEqual(states(), {"checked": False})
        observation = self.observe()
        self.act(observation, {"kind": "click", "target":
                               target(self.node(observation, "AXCheckBox", "Remember me"))})
        self.app.wait_report(lambda r: r.get("checked") is True, what="Remember me checked")
        harness.deadline_poll(lambda: states() == {"checked": True}, 10, interval=0.1,
                              what="Remember me read as checked")

    def test_vision_click_clicks_at_the_point(self):
        observation = self.observe()
        x, y = centre(self.node(observation, "AXButton", "Press me"))
        self.act(observation, {"kind": "vision-click", "x": x, "y": y,
                               "reason": "the button seen on the screenshot"})
        self.app.wait_report(lambda r: r.get("clicks") == 1, what="one click")

    def test_click_without_press_action_clicks_with_the_pointer(self):
        observation = self.observe()
        entry = self.node(observation, "AXTextField", "Name")
        self.act(observation, {"kind": "click", "target": target(entry)})
        self.app.wait_report(lambda r: r.get("focus") == "Name", what="focus on the entry")

    def test_type_sets_the_entry_and_refuses_the_password(self):
        observation = self.observe()
        entry = self.node(observation, "AXTextField", "Name")
        self.act(observation, {"kind": "type", "text": "héllo wörld", "target": target(entry)})
        self.app.wait_report(lambda r: r.get("entry") == "héllo wörld", what="the typed text")
        password = self.node(observation, "AXTextField", "Password")
        response = self.helper.act(observation, {"kind": "type", "text": "secret",
                                                 "target": target(password)})
        self.assertEqual(response["error"],
                         "action rejected: text target is missing or sensitive")
        self.assertNotIn("passwordLength", str(self.app.drain()))

    def test_an_entry_named_only_by_its_label_is_titled_and_typed_into(self):
        # GTK names the field through LABELLED_BY; the label follows the field in the tree.
        observation = self.observe()
        entry = self.node(observation, "AXTextField", "Email")
        self.assertEqual(entry.get("value"), "")
        self.act(observation, {"kind": "type", "text": "ada@example.org", "target": target(entry)})
        self.app.wait_report(lambda r: r.get("email") == "ada@example.org", what="the email typed")

    def test_type_into_a_disabled_or_read_only_entry_is_refused(self):
        observation = self.observe()
        for title in ("Disabled", "Read-only"):
            entry = self.node(observation, "AXTextField", title)
            response = self.helper.act(observation, {"kind": "type", "text": "changed",
                                                     "target": target(entry)})
            self.assertEqual(response.get("error"),
                             "action rejected: element does not accept text", title)
        reports = str(self.app.drain())
        self.assertNotIn("disabled", reports)
        self.assertNotIn("readOnly", reports)
        frame = harness.wait_active(self.bus, self.app)
        for title in ("Disabled", "Read-only"):
            self.assertEqual(self.bus.text(*self.bus.find(*frame, "text", title)), "fixed")

    def test_select_by_text_selects_in_the_notes(self):
        observation = self.observe()
        notes = self.node(observation, "AXTextArea", "Notes")
        self.act(observation, {"kind": "select", "text": "Line 2 of", "target": target(notes)})
        self.app.wait_report(lambda r: r.get("selection") == [29, 38], what="the selection")

    def test_key_press_types_and_commits_in_the_focused_entry(self):
        observation = self.observe()
        entry = self.node(observation, "AXTextField", "Name")
        self.act(observation, {"kind": "type", "text": "old", "target": target(entry)})
        self.act(observation, {"kind": "click", "target": target(entry)})
        self.app.wait_report(lambda r: r.get("focus") == "Name", what="focus on the entry")
        observation = self.observe()
        for keys in (["CMD", "a"], ["BACKSPACE"], ["H"], ["i"], ["SHIFT", "1"], ["ENTER"]):
            self.act(observation, {"kind": "key-press", "keys": keys})
        self.app.wait_report(lambda r: r.get("submitted") == "Hi!", what="Hi! submitted")

    def test_scroll_moves_the_notes_down(self):
        observation = self.observe()
        notes = self.node(observation, "AXTextArea", "Notes")
        self.act(observation, {"kind": "scroll", "deltaY": 120, "target": target(notes)})
        self.app.wait_report(lambda r: r.get("scroll", 0) > 0, what="a scroll offset")

    def test_drag_moves_the_slider_to_its_end(self):
        observation = self.observe()
        slider = self.node(observation, "AXSlider", "Volume")
        b = slider["bounds"]
        self.act(observation, {"kind": "drag", "target": target(slider),
                               "destination": {"kind": "point", "x": b["x"] + b["width"] - 2,
                                               "y": b["y"] + b["height"] / 2}})
        self.app.wait_report(lambda r: r.get("volume", 0) >= 95, what="the slider near 100")

    def test_double_click_is_seen_as_one(self):
        observation = self.observe()
        label = self.node(observation, "AXStaticText", "Double-click me")
        self.act(observation, {"kind": "double-click", "target": target(label)})
        self.app.wait_report(lambda r: r.get("doubleClicks") == 1, what="a double click")

    def test_right_click_opens_the_context_menu_and_its_item_is_chosen(self):
        observation = self.observe()
        label = self.node(observation, "AXStaticText", "Right-click for menu")
        self.act(observation, {"kind": "right-click", "target": target(label)})

        def menu_open():
            seen = self.observe()
            root = seen["accessibilityTree"]
            if root["role"] != "AXApplication":
                return None
            return seen if any(n.get("title") == "Paste" for n in harness.nodes(root)) else None

        with_menu = harness.deadline_poll(menu_open, 10, what="the context menu in the tree")
        item = self.node(with_menu, "AXMenuItem", "Paste")
        self.act(with_menu, {"kind": "click", "target": target(item)})
        self.app.wait_report(lambda r: r.get("menu") == "Paste", what="Paste chosen")

    def test_wait_until_sees_the_late_label(self):
        observation = self.observe()
        self.act(observation, {"kind": "click",
                               "target": target(self.node(observation, "AXButton", "Show later"))})
        result = self.act(observation, {"kind": "wait-until", "timeoutMs": 5000,
                                        "condition": {"elementTitle": "Appeared"}})
        self.assertEqual(result["state"], "applied", result)
        self.app.wait_report(lambda r: r.get("appeared"), what="the label added")

    def test_wait_until_times_out_when_nothing_comes(self):
        observation = self.observe()
        started = time.monotonic()
        result = self.act(observation, {"kind": "wait-until", "timeoutMs": 600,
                                        "condition": {"elementTitle": "Never there"}})
        self.assertEqual(result["state"], "rejected")
        self.assertLess(time.monotonic() - started, 5)


class Windows(FixtureCase):
    def test_a_new_window_in_front_rejects_actions_planned_on_the_old_one(self):
        observation = self.observe()
        self.act(observation, {"kind": "click", "target": target(
            self.node(observation, "AXButton", "Open second window"))})
        self.app.wait_report(lambda r: r.get("window") == "Second Window", what="second window")
        harness.deadline_poll(lambda: self.helper.observe(includeAccessibilityTree=False)
                              .get("windowTitle") == "Second Window", 10,
                              what="the second window in front")
        response = self.helper.act(observation, {"kind": "click", "target": target(
            self.node(observation, "AXButton", "Press me"))})
        self.assertEqual(response["error"], "action rejected: focused window changed")
        self.assertNotIn("clicks", str(self.app.drain()))


class NoActiveWindow(FixtureCase):
    def test_without_an_active_window_there_is_no_title_and_actions_still_work(self):
        self.addCleanup(harness.ForeignWindow().close)
        harness.deadline_poll(lambda: self.bus.active_frame(self.app.proc.pid) is None, 10,
                              what="the fixture's window to become inactive")
        observation = self.observe()
        self.assertNotIn("windowTitle", observation)
        self.assertEqual(observation["accessibilityTree"]["role"], "AXApplication")
        self.assertNotIn("title", observation["accessibilityTree"])
        self.act(observation, {"kind": "click",
                               "target": target(self.node(observation, "AXButton", "Press me"))})
        self.app.wait_report(lambda r: r.get("clicks") == 1, what="one click")


class Unresponsive(FixtureCase):
    def test_a_stopped_application_costs_about_a_second_and_nothing_breaks(self):
        observation = self.observe()
        os.kill(self.app.proc.pid, signal.SIGSTOP)
        try:
            started = time.monotonic()
            stalled = self.helper.observe()
            elapsed = time.monotonic() - started
            self.assertEqual(stalled["foregroundProcessId"], self.app.proc.pid)
            self.assertLess(elapsed, 2.5)
        finally:
            os.kill(self.app.proc.pid, signal.SIGCONT)
        self.node(self.observe(), "AXButton", "Press me")
        del observation


if __name__ == "__main__":
    unittest.main()
