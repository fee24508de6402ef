"""The application methods on a real desktop: the helper launches fixture applications from
their desktop entries (GIO), lists them, and switches between them; every switch is checked
through the applications' own reports of which window became active, and through the window
manager's _NET_ACTIVE_WINDOW, never through the helper's answer alone.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

APP = os.path.join(harness.HERE, "launchable_app.py")


def active_window_pid():
    """The process of the window manager's active window, from xprop."""
    root = subprocess.run(["xprop", "-root", "_NET_ACTIVE_WINDOW"], capture_output=True,
                          text=True, timeout=10).stdout
    window = root.strip().split()[-1]
    if not window.startswith("0x") or int(window, 16) == 0:
        return None
    line = subprocess.run(["xprop", "-id", window, "_NET_WM_PID"], capture_output=True,
                          text=True, timeout=10).stdout
    return int(line.split("=")[-1]) if "=" in line else None


class Applications(unittest.TestCase):
    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="quelt-apps-")
        self.addCleanup(shutil.rmtree, self.home, True)
        entries = os.path.join(self.home, "applications")
        os.makedirs(entries)
        for entry, name, extra in (("dev.quelt.Alpha", "Quelt Alpha", ""),
                                   ("dev.quelt.Beta", "Quelt Beta", " --two-windows")):
            with open(os.path.join(entries, entry + ".desktop"), "w") as out:
                out.write("[Desktop Entry]\nType=Application\n"
                          f"Name={name}\n"
                          f"Exec={harness.SYSTEM_PYTHON} {APP} \"{name}\" "
                          f"{self.reports_of(name)}{extra}\n")
        env = dict(os.environ, XDG_DATA_HOME=self.home)
        self.helper = harness.Helper(env=env)
        self.addCleanup(self.helper.close_cleanly)
        self.assertEqual(self.helper.result("request-permissions")["state"], "ready")
        self.addCleanup(self.stop_launched)

    def reports_of(self, name):
        return os.path.join(self.home, name.replace(" ", "_") + ".jsonl")

    def reports(self, name):
        try:
            with open(self.reports_of(name)) as reports:
                return [json.loads(line) for line in reports if line.strip()]
        except FileNotFoundError:
            return []

    def wait_report(self, name, predicate, what):
        return harness.deadline_poll(
            lambda: next((r for r in self.reports(name) if predicate(r)), None), 15.0,
            what=f"{name} to report {what}")

    def stop_launched(self):
        for name in ("Quelt Alpha", "Quelt Beta"):
            for report in self.reports(name):
                if "ready" in report:
                    try:
                        os.kill(report["ready"], 15)
                    except ProcessLookupError:
                        pass

    def launch(self, query, name):
        result = self.helper.result("launch", {"application": query}, timeout=30)
        pid = self.wait_report(name, lambda r: "ready" in r, "ready")["ready"]
        self.assertEqual(result["processId"], pid, result)
        self.assertTrue(result["running"], result)
        return pid, result

    def test_launch_list_and_activate_between_two_applications(self):
        alpha, launched = self.launch("dev.quelt.Alpha", "Quelt Alpha")
        beta, _ = self.launch("Quelt Beta", "Quelt Beta")  # by the entry's name
        harness.deadline_poll(lambda: active_window_pid() == beta, 15.0, what="Beta in front")

        listed = self.helper.result("list-applications")["applications"]
        by_pid = {a["processId"]: a for a in listed}
        self.assertIn(alpha, by_pid, listed)
        self.assertIn(beta, by_pid, listed)
        self.assertEqual(by_pid[alpha]["name"], "Quelt Alpha")
        self.assertTrue(by_pid[beta]["frontmost"], listed)
        self.assertFalse(by_pid[alpha]["frontmost"], listed)

        windows = self.helper.result("list-windows", {"processId": beta})["windows"]
        self.assertEqual(sorted(w.get("title") for w in windows),
                         ["Quelt Beta", "Quelt Beta Notes"], windows)

        before = len(self.reports("Quelt Alpha"))
        result = self.helper.result("activate", {"processId": alpha}, timeout=30)
        self.assertTrue(result["activated"], result)
        self.assertEqual(result["foreground"]["processId"], alpha, result)
        self.assertEqual(result["foreground"]["windowTitle"], "Quelt Alpha", result)
        self.assertEqual(active_window_pid(), alpha)
        harness.deadline_poll(
            lambda: any(r.get("active") == "Quelt Alpha"
                        for r in self.reports("Quelt Alpha")[before:]), 15.0,
            what="Alpha's window active")

        # A named window of the other application: the one not in front of its own.
        behind = next(w for w in windows if not w["focused"])
        result = self.helper.result("activate", {"processId": beta, "windowTitle": behind["title"]},
                                    timeout=30)
        self.assertTrue(result["activated"], result)
        self.assertEqual(result["foreground"]["windowTitle"], behind["title"], result)
        self.assertEqual(active_window_pid(), beta)
        self.wait_report("Quelt Beta", lambda r: r.get("active") == behind["title"],
                         f"{behind['title']} active")

        observation = self.helper.observe()
        self.assertEqual(observation["foregroundProcessId"], beta)
        self.assertEqual(observation["windowTitle"], behind["title"])

    def test_an_unknown_application_is_not_found(self):
        response = self.helper.request("launch", {"application": "dev.quelt.Nowhere"})
        self.assertEqual(response["error"], "action rejected: application not found")


if __name__ == "__main__":
    unittest.main()
