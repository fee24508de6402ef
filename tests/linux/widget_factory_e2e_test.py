"""End-to-end cases against gtk3-widget-factory, an application we did not write. Effects
are checked by reading its interface independently from the accessibility bus.
"""
import os
import shutil
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import find_node, nodes, target  # noqa: E402

FACTORY = shutil.which("gtk3-widget-factory")


@unittest.skipUnless(FACTORY, "gtk3-widget-factory is not installed (gtk-3-examples)")
class WidgetFactory(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.bus = harness.Bus()
        cls.app = harness.App([FACTORY])
        cls.frame = harness.wait_active(cls.bus, cls.app)
        cls.helper = harness.Helper()
        readiness = cls.helper.result("request-permissions")
        assert readiness["state"] == "ready", readiness

    @classmethod
    def tearDownClass(cls):
        cls.app.close()
        cls.helper.close_cleanly()

    def observe(self):
        observation = self.helper.observe()
        self.assertEqual(observation["foregroundProcessId"], self.app.proc.pid)
        return observation

    def act(self, observation, action):
        response = self.helper.act(observation, action)
        self.assertTrue(response["ok"], response)

    def elements(self, role_name, name):
        """Every element of the frame with that role and name, in pre-order."""
        found, stack = [], [self.frame]
        while stack:
            bus, path = stack.pop()
            if self.bus.role_name(bus, path) == role_name and self.bus.name(bus, path) == name:
                found.append((bus, path))
            stack.extend(reversed(self.bus.children(bus, path)))
        return found

    def menus_shown(self, shown):
        """An observation once an open menu is (or no longer is) in the window's tree."""
        def seen():
            observation = self.observe()
            has_menu = any(n["role"] == "AXMenu" for n in nodes(observation["accessibilityTree"]))
            return observation if has_menu == shown else None
        return harness.deadline_poll(seen, 10, what=f"an open menu {'' if shown else 'not '}shown")

    def test_the_window_title_is_not_compared_while_a_combo_box_pop_up_is_open(self):
        observation = self.observe()
        combo = next(n for n in nodes(observation["accessibilityTree"])
                     if n["role"] == "AXComboBox" and n["enabled"] and "bounds" in n)
        self.act(observation, {"kind": "click", "target": target(combo)})
        # The pop-up, not the window, has the user's attention: a title the client saw before
        # it opened is not held against the action.
        stale = dict(self.menus_shown(True), windowTitle="Not the window's title")
        self.act(stale, {"kind": "key-press", "keys": ["Escape"]})
        closed = dict(self.menus_shown(False), windowTitle="Not the window's title")
        response = self.helper.act(closed, {"kind": "key-press", "keys": ["Escape"]})
        self.assertEqual(response.get("error"), "action rejected: focused window changed")

    def test_click_toggles_exactly_one_check_button(self):
        buttons = self.elements("check box", "checkbutton")
        before = [harness.STATE_CHECKED in self.bus.states(*b) for b in buttons]
        observation = self.observe()
        button = next(n for n in nodes(observation["accessibilityTree"])
                      if n["role"] == "AXCheckBox" and n.get("title") == "checkbutton"
                      and n["enabled"])
        self.act(observation, {"kind": "click", "target": target(button)})
        after = harness.deadline_poll(
            lambda: (lambda now: now if now != before else None)(
                [harness.STATE_CHECKED in self.bus.states(*b) for b in buttons]),
            10, what="a check button to change")
        self.assertEqual(sum(a != b for a, b in zip(before, after)), 1)

    def test_type_replaces_an_entry_text(self):
        observation = self.observe()
        entry = next(n for n in nodes(observation["accessibilityTree"])
                     if n["role"] == "AXTextField" and n.get("value") == "entry" and n["enabled"])
        self.act(observation, {"kind": "type", "text": "typed by quelt", "target": target(entry)})
        harness.deadline_poll(
            lambda: any(self.bus.text(*e) == "typed by quelt" for e in self.elements("text", "")),
            10, what="the entry to hold the typed text")

    def test_type_into_the_disabled_entry_is_refused(self):
        observation = self.observe()
        entry = next(n for n in nodes(observation["accessibilityTree"])
                     if n["role"] == "AXTextField" and n.get("value") == "entry"
                     and not n["enabled"])
        disabled = [e for e in self.elements("text", "")
                    if harness.STATE_ENABLED not in self.bus.states(*e)
                    and self.bus.text(*e) == "entry"]
        self.assertTrue(disabled)
        response = self.helper.act(observation, {"kind": "type", "text": "typed by quelt",
                                                 "target": target(entry)})
        self.assertEqual(response.get("error"), "action rejected: element does not accept text")
        self.assertEqual([self.bus.text(*e) for e in disabled], ["entry"] * len(disabled))

    def test_page_switch_shows_the_new_page(self):
        observation = self.observe()
        shown = {(n["role"], n.get("title")) for n in nodes(observation["accessibilityTree"])
                 if "bounds" in n}
        self.act(observation, {"kind": "click",
                               "target": target(find_node(observation, "AXRadioButton", "Page 2"))})
        page = self.elements("radio button", "Page 2")[0]
        harness.deadline_poll(lambda: harness.STATE_CHECKED in self.bus.states(*page), 10,
                              what="Page 2 to be selected")
        switched = self.observe()
        now = {(n["role"], n.get("title")) for n in nodes(switched["accessibilityTree"])
               if "bounds" in n}
        self.assertNotEqual(now, shown)
        self.assertNotIn(("AXCheckBox", "checkbutton"), now)
        back = find_node(switched, "AXRadioButton", "Page 1")
        self.act(switched, {"kind": "click", "target": target(back)})
        first = self.elements("radio button", "Page 1")[0]
        harness.deadline_poll(lambda: harness.STATE_CHECKED in self.bus.states(*first), 10,
                              what="Page 1 to be selected again")

    def test_scroll_moves_a_scrollable_area(self):
        bars = [e for e in self.elements("scroll bar", "")
                if harness.STATE_SHOWING in self.bus.states(*e)
                and self.bus.prop(*e, "org.a11y.atspi.Value", "MaximumValue") > 0]
        self.assertTrue(bars, "the first page has a scrollable area")
        values = lambda: [self.bus.prop(*b, "org.a11y.atspi.Value", "CurrentValue") for b in bars]
        before = values()
        observation = self.observe()
        for area in [n for n in nodes(observation["accessibilityTree"])
                     if n["role"] == "AXScrollArea" and "bounds" in n]:
            self.act(observation, {"kind": "scroll", "deltaY": 200, "target": target(area)})
        harness.deadline_poll(lambda: values() != before, 10, what="a scroll bar to move")

if __name__ == "__main__":
    unittest.main()
