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


class QtMainWindowForm(QtWidgetForm):
    ARGUMENTS = ["--main-window"]


if __name__ == "__main__":
    unittest.main()
