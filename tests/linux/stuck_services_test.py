"""The helper against display servers and buses that accept a connection and never answer, or
whose listen queue is full, and against an X server stopped while the helper is connected:
every request is still answered in bounded time, as if the service were missing, and a server
that answers again is used again."""
import os
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

# A set-up and a call get about a second each; a request makes a few of them.
ANSWER_WITHIN = 8


class SilentServer:
    """A listening socket whose connections are accepted and never read nor answered."""

    def __init__(self, address):
        self.socket = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.socket.bind(address)
        self.socket.listen(16)
        self.accepted = []
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        try:
            while True:
                self.accepted.append(self.socket.accept()[0])
        except OSError:
            pass  # closed

    def close(self):
        self.socket.close()
        for connection in self.accepted:
            connection.close()


class FullServer:
    """A listening socket whose listen queue is full and never drains: a connect() to it waits
    for room there, for good unless the connecting side gives up."""

    def __init__(self, address):
        self.socket = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.socket.bind(address)
        self.socket.listen(0)
        self.fillers = []
        while True:
            client = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            client.setblocking(False)
            try:
                client.connect(address)
            except BlockingIOError:
                client.close()
                break
            self.fillers.append(client)

    def close(self):
        self.socket.close()
        for client in self.fillers:
            client.close()


def free_abstract_display():
    """A display number with no X server, as an abstract socket bound for it (Xlib tries the
    abstract name first): nothing on the file system, nothing shared with real displays."""
    for number in range(4200, 4300):
        server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            server.bind(f"\0/tmp/.X11-unix/X{number}")
        except OSError:
            server.close()
            continue
        server.close()
        if not os.path.exists(f"/tmp/.X11-unix/X{number}"):
            return number
    raise unittest.SkipTest("no free display number")


class StuckServices(unittest.TestCase):
    def answered_in_time(self, helper):
        started = time.monotonic()
        readiness = helper.result("readiness", timeout=ANSWER_WITHIN + 5)
        self.assertLess(time.monotonic() - started, ANSWER_WITHIN)
        return readiness

    def test_a_display_that_never_answers_is_no_display(self):
        number = free_abstract_display()
        server = SilentServer(f"\0/tmp/.X11-unix/X{number}")
        self.addCleanup(server.close)
        helper = harness.Helper(env={"PATH": "/usr/bin:/bin", "DISPLAY": f":{number}"})
        try:
            for _ in range(2):
                readiness = self.answered_in_time(helper)
                self.assertEqual(readiness["permissions"],
                                 {"accessibility": "denied", "screenCapture": "denied"})
        finally:
            self.assertEqual(helper.close(), 0)
        self.assertTrue(server.accepted, "the helper never tried the display")

    def test_buses_that_never_authenticate_are_no_buses(self):
        directory = tempfile.mkdtemp(prefix="quelt-stuck-bus-")
        self.addCleanup(os.rmdir, directory)
        path = os.path.join(directory, "bus")
        server = SilentServer(path)
        self.addCleanup(os.unlink, path)
        self.addCleanup(server.close)
        address = f"unix:path={path}"
        helper = harness.Helper(env={"PATH": "/usr/bin:/bin", "AT_SPI_BUS_ADDRESS": address,
                                     "DBUS_SESSION_BUS_ADDRESS": address})
        try:
            readiness = self.answered_in_time(helper)
            self.assertEqual(readiness["permissions"]["accessibility"], "denied")
            started = time.monotonic()
            response = helper.request("observe", {}, timeout=ANSWER_WITHIN + 5)
            self.assertLess(time.monotonic() - started, ANSWER_WITHIN)
            self.assertEqual(response["error"], "permission required: accessibility")
        finally:
            self.assertEqual(helper.close(), 0)
        self.assertTrue(server.accepted, "the helper never tried the bus")

    def test_a_display_whose_listen_queue_is_full_is_no_display(self):
        number = free_abstract_display()
        server = FullServer(f"\0/tmp/.X11-unix/X{number}")
        self.addCleanup(server.close)
        helper = harness.Helper(env={"PATH": "/usr/bin:/bin", "DISPLAY": f":{number}"})
        try:
            for _ in range(2):
                readiness = self.answered_in_time(helper)
                self.assertEqual(readiness["permissions"],
                                 {"accessibility": "denied", "screenCapture": "denied"})
        finally:
            self.assertEqual(helper.close(), 0)

    def test_buses_whose_listen_queue_is_full_are_no_buses(self):
        directory = tempfile.mkdtemp(prefix="quelt-full-bus-")
        self.addCleanup(os.rmdir, directory)
        path = os.path.join(directory, "bus")
        server = FullServer(path)
        self.addCleanup(os.unlink, path)
        self.addCleanup(server.close)
        address = f"unix:path={path}"
        for variable in ("AT_SPI_BUS_ADDRESS", "DBUS_SESSION_BUS_ADDRESS"):
            with self.subTest(variable):
                helper = harness.Helper(env={"PATH": "/usr/bin:/bin", variable: address})
                try:
                    readiness = self.answered_in_time(helper)
                    self.assertEqual(readiness["permissions"]["accessibility"], "denied")
                    started = time.monotonic()
                    response = helper.request("observe", {}, timeout=ANSWER_WITHIN + 5)
                    self.assertLess(time.monotonic() - started, ANSWER_WITHIN)
                    self.assertEqual(response["error"], "permission required: accessibility")
                finally:
                    self.assertEqual(helper.close(), 0)

    def test_an_x_server_stopped_mid_session_counts_as_missing_until_it_resumes(self):
        if not os.access("/usr/bin/Xvfb", os.X_OK):
            self.skipTest("Xvfb is not installed (scripts/install-linux-desktop.sh)")
        read_end, write_end = os.pipe()
        xvfb = subprocess.Popen(["/usr/bin/Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp",
                                 "-screen", "0", "640x480x24"], pass_fds=[write_end],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)

        def stop_xvfb():
            xvfb.send_signal(signal.SIGCONT)
            xvfb.terminate()
            xvfb.wait(timeout=10)
        self.addCleanup(stop_xvfb)
        with os.fdopen(read_end) as announced:
            number = announced.readline().strip()
        if not number:
            self.skipTest("Xvfb did not start")
        helper = harness.Helper(env={"PATH": "/usr/bin:/bin", "DISPLAY": f":{number}"})
        try:
            self.assertEqual(self.answered_in_time(helper)["permissions"]["screenCapture"],
                             "granted")
            # Stopped, its socket still accepts connections: the helper's next round trip
            # and its next set-up both wait for an answer that does not come.
            xvfb.send_signal(signal.SIGSTOP)
            self.assertEqual(self.answered_in_time(helper)["permissions"]["screenCapture"],
                             "denied")
            xvfb.send_signal(signal.SIGCONT)
            harness.deadline_poll(
                lambda: helper.result("readiness")["permissions"]["screenCapture"] == "granted",
                timeout=15, interval=0.2, what="the resumed X server to be used again")
        finally:
            self.assertEqual(helper.close(), 0)


if __name__ == "__main__":
    unittest.main()
