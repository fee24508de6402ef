"""An application of 10,000 widgets (tests/linux/large_app.py) stays responsive while observed:
observe returns the full maxNodes in bounded time, the application's own heartbeat keeps coming
during each observe, and it comes at its pace again right after the answer (nothing is left
running in the application). The same holds with the 10,000 widgets in one box, whose children
list GTK makes in time growing with the square of their number."""
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import nodes  # noqa: E402

LARGE_APP = os.path.join(harness.HERE, "large_app.py")
# Generous bounds for a shared machine: the faults they catch cost seconds to tens of seconds.
OBSERVE_BOUND_S = 10.0
BEAT_GAP_BOUND_S = 1.0


class LargeApplication(unittest.TestCase):
    ARGUMENTS = ["10000"]
    TITLE = "Quelt Large"
    OBSERVE_BOUND_S = OBSERVE_BOUND_S

    @classmethod
    def setUpClass(cls):
        cls.bus = harness.Bus()
        cls.app = harness.App([harness.SYSTEM_PYTHON, LARGE_APP] + cls.ARGUMENTS)
        cls.app.wait_report(lambda r: r.get("ready"), timeout=60, what="ready")
        harness.wait_active(cls.bus, cls.app, timeout=30)
        # Settled: its first layout of 10,000 labels is done once its heartbeat comes steadily.
        cls.app.wait_report(lambda r: r.get("beat", 0) >= 10, timeout=30, what="ten heartbeats")
        cls.helper = harness.Helper()
        assert cls.helper.result("request-permissions")["state"] == "ready"

    @classmethod
    def tearDownClass(cls):
        cls.helper.close_cleanly()
        cls.app.close()

    def beats_between(self, start, end):
        return [r["at"] for r in self.app.drain() if "beat" in r and start <= r["at"] <= end]

    def test_observe_returns_all_nodes_asked_for_while_the_application_keeps_beating(self):
        for _ in range(3):
            started = time.monotonic()
            observation = self.helper.observe(maxNodes=2000)
            answered = time.monotonic()
            self.assertEqual(observation["foregroundProcessId"], self.app.proc.pid)
            self.assertEqual(observation.get("windowTitle"), self.TITLE)
            self.assertEqual(sum(1 for _ in nodes(observation["accessibilityTree"])), 2000)
            self.assertLess(answered - started, self.OBSERVE_BOUND_S)
            # The beat after the answer shows the application free again.
            self.app.wait_report(lambda r: r.get("at", 0) > answered, timeout=BEAT_GAP_BOUND_S,
                                 what="a heartbeat after the answer")
            beats = [started] + self.beats_between(started, answered) + [answered]
            gaps = [b - a for a, b in zip(beats, beats[1:])]
            self.assertLess(max(gaps), BEAT_GAP_BOUND_S, f"longest heartbeat gap {max(gaps):.2f} s")
        # Nothing keeps it busy afterwards: the heartbeat comes at its pace.
        quiet_from = time.monotonic()
        self.app.wait_report(lambda r: r.get("at", 0) > quiet_from + 0.5, timeout=5,
                             what="heartbeats after the observes")
        beats = self.beats_between(quiet_from, quiet_from + 0.5)
        self.assertGreater(len(beats), 5)


class FlatContainer(LargeApplication):
    """One box of 10,000 buttons and labels."""
    ARGUMENTS = ["10000", "--flat"]
    TITLE = "Quelt Flat"
    # Each child asked by index costs GTK time in proportion to the box's 10,000: the observe
    # takes the application seconds of its own work on a loaded machine. The faults this
    # catches (a children list that stops the application, a cut tree) cost more or show in
    # the count and the heartbeat.
    OBSERVE_BOUND_S = 30.0

    def test_the_box_lists_its_children_in_order_with_ids_by_index(self):
        observation = self.helper.observe(maxNodes=2000)
        box = max(nodes(observation["accessibilityTree"]), key=lambda n: len(n["children"]))
        self.assertGreater(len(box["children"]), 1000)
        for i, child in enumerate(box["children"][:50]):
            self.assertEqual(child["id"], f"{box['id']}/{i}")
            self.assertEqual(child.get("title"), f"Item {i}" if i % 2 == 0 else f"Cell {i}")
        # A button far into the box, pressed by its id, is the one the application says.
        button = box["children"][600]
        self.assertEqual(button.get("title"), "Item 600")
        response = self.helper.act(observation, {"kind": "click", "target": harness.target(button)})
        self.assertTrue(response["ok"], response)
        self.app.wait_report(lambda r: r.get("clicked") == "Item 600", what="Item 600 clicked")


if __name__ == "__main__":
    unittest.main()
