"""End-to-end cases against the Qt 5 form (tests/linux/qt_form_app.py), as a plain top-level
QWidget and inside a QMainWindow, with Qt's accessibility switched on by
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1. Skipped where PyQt5 is not installed (python3-pyqt5).
"""
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import form_cases  # noqa: E402
import harness  # noqa: E402

QT_FORM = os.path.join(harness.HERE, "qt_form_app.py")
HAS_PYQT5 = subprocess.run([harness.SYSTEM_PYTHON, "-c", "import PyQt5.QtWidgets"],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0


@unittest.skipUnless(HAS_PYQT5, "PyQt5 is not installed (python3-pyqt5)")
class QtWidgetForm(form_cases.FormChecks, unittest.TestCase):
    ARGUMENTS = []
    title = "Quelt Qt Form"

    @classmethod
    def setUpClass(cls):
        cls.bus = harness.Bus()

    def setUp(self):
        env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb")
        self.app = harness.App([harness.SYSTEM_PYTHON, QT_FORM] + self.ARGUMENTS, env=env)
        self.addCleanup(self.app.close)
        self.reports = self.app
        self.app.wait_report(lambda r: r.get("ready"), what="ready")
        harness.wait_active(self.bus, self.app)
        self.helper = harness.Helper()
        self.addCleanup(self.helper.close_cleanly)
        self.assertEqual(self.helper.result("request-permissions")["state"], "ready")

    def test_the_window_is_the_tree_root(self):
        observation = self.observe()
        tree = observation["accessibilityTree"]
        self.assertEqual((tree["role"], tree.get("title")), ("AXWindow", self.title))

    def font_items(self, observation):
        combo = harness.find_node(observation, "AXComboBox")
        return {n.get("title"): n for n in harness.nodes(combo) if n["role"] == "AXCell"}

    def test_a_combo_item_is_chosen_by_its_element_and_a_closed_list_shows_nothing(self):
        # Qt keeps the items of a closed combo list in the tree, marked showing, at the
        # screen's corner: they have no bounds, so no mark and no click lands on them.
        observation = self.observe()
        items = self.font_items(observation)
        self.assertEqual(set(items), {"Arial", "Courier", "Helvetica", "Times"})
        for item in items.values():
            self.assertNotIn("bounds", item)
        combo = harness.find_node(observation, "AXComboBox")
        self.act(observation, {"kind": "click", "target": harness.target(combo)})

        def opened():
            courier = self.font_items(self.observe())["Courier"]
            return courier if "bounds" in courier else None
        courier = harness.deadline_poll(opened, 10, what="the open list's items placed")
        # Items are clipped to their list: none runs wider than the list it is in.
        observation = self.observe()
        lists = [n for n in harness.nodes(harness.find_node(observation, "AXComboBox"))
                 if any(c["role"] == "AXCell" for c in n["children"])]
        self.assertEqual(len(lists), 1)
        frame = lists[0]["bounds"]
        for item in lists[0]["children"]:
            if "bounds" in item:
                b = item["bounds"]
                self.assertGreaterEqual(b["x"], frame["x"])
                self.assertLessEqual(b["x"] + b["width"], frame["x"] + frame["width"])
        courier = self.font_items(observation)["Courier"]
        self.act(observation, {"kind": "click", "target": harness.target(courier)})
        self.app.wait_report(lambda r: r.get("font") == "Courier", what="Courier chosen")
        # Closed again: its items are hidden again, not left where they were.
        def closed():
            items = self.font_items(self.observe())
            return all("bounds" not in item for item in items.values())
        harness.deadline_poll(closed, 10, what="the closed list's items hidden")


class QtMainWindowForm(QtWidgetForm):
    ARGUMENTS = ["--main-window"]


if __name__ == "__main__":
    unittest.main()
