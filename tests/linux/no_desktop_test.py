"""The helper on a machine without a display and without any bus: it starts, answers every
request with the permissions denied, never hangs, and exits 0 at the end of its input."""
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402


class NoDesktop(unittest.TestCase):
    def test_every_request_is_answered_with_permissions_denied(self):
        helper = harness.Helper(env={"PATH": "/usr/bin:/bin"})
        try:
            started = time.monotonic()
            for method in ("readiness", "request-permissions"):
                readiness = helper.result(method, timeout=5)
                self.assertEqual((readiness["platform"], readiness["backend"], readiness["state"]),
                                 ("linux", "linux-atspi", "blocked"))
                self.assertEqual(readiness["permissions"],
                                 {"accessibility": "denied", "screenCapture": "denied"})
                self.assertEqual(readiness["capabilities"], [])
                self.assertIn("request-permissions", readiness["detail"])
            for method, request in (("observe", {"includeScreenCapture": True}),
                                    ("act", {"action": {"kind": "click"}})):
                response = helper.request(method, request, timeout=5)
                self.assertEqual(response["error"], "permission required: accessibility")
            self.assertEqual(helper.result("stop", timeout=5), {"stopped": True})
            self.assertLess(time.monotonic() - started, 5)
        finally:
            status = helper.close()
        self.assertEqual(status, 0)


if __name__ == "__main__":
    unittest.main()
