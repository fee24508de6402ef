"""A hostile application (tests/linux/crowded_app.py) whose window lists 20,000 children that
never answer costs only its own request: an observe of it sends a bounded number of calls and
answers in bounded time, the next one sends almost nothing new while it still owes answers, and
the helper keeps serving (readiness, observes) as before. Counted by the application itself.
"""
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

CROWDED_APP = os.path.join(harness.HERE, "crowded_app.py")
# Far above what a bounded walk sends (about 200 to the first timeout, then almost nothing),
# far below what reading every child costs (three or more calls each: the bus then runs out of
# room for replies, and every request after is refused as if Accessibility were denied).
CALLS_BOUND = 2000
OBSERVE_BOUND_S = 10.0


class CrowdedWindow(unittest.TestCase):
    ARGUMENTS = []
    CALLS_BOUND = CALLS_BOUND

    def setUp(self):
        self.bus = harness.Bus()
        env = dict(os.environ, NO_AT_BRIDGE="1")  # its only tree is the one it registers
        self.app = harness.App([harness.SYSTEM_PYTHON, CROWDED_APP, "20000"] + self.ARGUMENTS,
                               env=env)
        self.addCleanup(self.app.close)
        self.app.wait_report(lambda r: r.get("ready"), timeout=30, what="ready")
        self.helper = harness.Helper()
        self.addCleanup(self.helper.close_cleanly)
        self.assertEqual(self.helper.result("request-permissions")["state"], "ready")
        harness.deadline_poll(self.frontmost, 15, what="the crowded window in front")

    def frontmost(self):
        observation = self.helper.observe(maxNodes=1)
        return observation.get("foregroundProcessId") == self.app.proc.pid

    def count(self):
        self.asked += 1
        asked = self.asked
        self.app.command(count=asked)
        return self.app.wait_report(lambda r: r.get("asked") == asked,
                                    what="the count of calls")["calls"]

    def calls(self):
        """The calls the application has received, once they stop coming in: a flood sent at
        once reaches it over a while."""
        previous = [self.count()]

        def settled():
            now = self.count()
            stable = now == previous[0]
            previous[0] = now
            return stable
        harness.deadline_poll(settled, 60, interval=0.5, what="the calls to stop coming")
        return previous[0]

    def test_each_observe_costs_a_bounded_number_of_calls(self):
        self.asked = 0
        before = self.calls()
        for _ in range(3):
            started = time.monotonic()
            observation = self.helper.observe(maxNodes=2000)
            self.assertLess(time.monotonic() - started, OBSERVE_BOUND_S)
            self.assertEqual(observation["foregroundProcessId"], self.app.proc.pid)
            self.assertEqual(observation.get("windowTitle"), "Quelt Crowded")
            after = self.calls()
            self.assertLess(after - before, self.CALLS_BOUND)
            before = after
        # The helper still serves: the bus did not run out of room for its replies.
        readiness = self.helper.result("readiness")
        self.assertEqual(readiness["permissions"]["accessibility"], "granted")


class CrowdedWindowThatCountsItsChildren(CrowdedWindow):
    ARGUMENTS = ["--count-in-properties"]


class CrowdedWindowWhoseChildrenAnswer(CrowdedWindow):
    """Children that answer are read as far as the 2000 nodes go, never all 20,000 (three or
    more calls each), though the window gives no count and lists them all at once."""
    ARGUMENTS = ["--answering"]
    CALLS_BOUND = 12000

    def test_the_walk_takes_the_children_in_order(self):
        observation = self.helper.observe(maxNodes=2000)
        children = observation["accessibilityTree"]["children"]
        self.assertEqual(len(children), 1999)
        self.assertEqual([c.get("title") for c in children[:3]], ["Cell 0", "Cell 1", "Cell 2"])
        self.assertEqual(children[1998].get("title"), "Cell 1998")


if __name__ == "__main__":
    unittest.main()
