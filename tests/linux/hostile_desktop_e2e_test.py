"""The helper on a desktop where other programs lie to it: fake accessibility applications
(fake_a11y_app.py) that hand out bus addresses of other transports and of other processes'
sockets, list another application's elements among their own, and windows that claim another
process. Every effect is checked through what the other programs saw."""
import os
import select
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import nodes  # noqa: E402

FAKE_APP = os.path.join(harness.HERE, "fake_a11y_app.py")
# A connect or a call gets about a second at most; a request makes a few of them.
ANSWER_WITHIN = 8


def refusals(errors):
    return [line for line in errors.splitlines() if "not opening the bus address" in line]


def wait_active_window(window):
    """Until the window manager has made that X window the active one."""
    def active():
        shown = subprocess.run(["xprop", "-root", "_NET_ACTIVE_WINDOW"], capture_output=True,
                               text=True).stdout
        return shown.strip().endswith(f"0x{window:x}")
    harness.deadline_poll(active, 10, what=f"window 0x{window:x} active")


class Listener:
    """A socket that listens and records what each connection sends; it never answers."""

    def __init__(self, family=socket.AF_UNIX, address=None, backlog=16):
        self.socket = socket.socket(family, socket.SOCK_STREAM)
        if family == socket.AF_UNIX:
            self.directory = tempfile.mkdtemp(prefix="quelt-listener-")
            address = os.path.join(self.directory, "socket")
        self.socket.bind(address)
        self.socket.listen(backlog)
        self.address = self.socket.getsockname()
        self.received = []  # one bytes object per connection, filled as data comes
        self.lock = threading.Lock()

    def accept_in_background(self):
        threading.Thread(target=self._accept, daemon=True).start()
        return self

    def _accept(self):
        try:
            while True:
                connection, _ = self.socket.accept()
                with self.lock:
                    self.received.append(b"")
                    index = len(self.received) - 1
                threading.Thread(target=self._read, args=(connection, index), daemon=True).start()
        except OSError:
            pass  # closed

    def _read(self, connection, index):
        with connection:
            while True:
                try:
                    chunk = connection.recv(4096)
                except OSError:
                    return
                if not chunk:
                    return
                with self.lock:
                    self.received[index] += chunk

    def has_pending_connection(self):
        readable, _, _ = select.select([self.socket], [], [], 0)
        return bool(readable)

    def fill_queue(self):
        """Connects until the listen queue is full: a further connect() then blocks."""
        self.fillers = []
        while True:
            client = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            client.setblocking(False)
            try:
                client.connect(self.address)
            except BlockingIOError:
                client.close()
                return self
            self.fillers.append(client)

    def close(self):
        self.socket.close()
        for client in getattr(self, "fillers", []):
            client.close()
        if self.socket.family == socket.AF_UNIX:
            os.unlink(self.address)
            os.rmdir(self.directory)


class HostileCase(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.bus = harness.Bus()

    def start_fake(self, *args):
        app = harness.App([harness.SYSTEM_PYTHON, FAKE_APP, *args])
        self.addCleanup(app.close)
        ready = app.wait_report(lambda r: r.get("ready"), timeout=20, what="ready")
        return app, ready

    def start_helper(self, env=None):
        helper = harness.Helper(env=env)
        self.addCleanup(lambda: helper.proc.poll() is None and helper.proc.kill())
        return helper

    def observe_in_front(self, helper, pid):
        """The first observation with that process in front and its window's tree read."""
        def front():
            observation = helper.observe()
            return observation if observation.get("foregroundProcessId") == pid else None
        return harness.deadline_poll(front, 15, interval=0.1, what=f"process {pid} in front")

    def presses(self, app, bus_name):
        """Every press the application reported, up to now: its answer to a ping comes after
        any call the helper made of it before."""
        self.bus.call(bus_name, harness.ROOT_PATH, "org.quelt.FakeApplication", "Ping")
        app.wait_report(lambda r: r.get("pong"), what="the answer to a ping")
        return [r for r in app.seen if "pressed" in r]

    def titles(self, observation):
        return [node.get("title") for node in nodes(observation["accessibilityTree"])]


class BusAddresses(HostileCase):
    """Only a unix: socket that the application's own process serves is opened."""

    def observe_fake_answering(self, address):
        """What the helper wrote to stderr while it observed a fake application answering
        GetApplicationBusAddress with this address; the titles it observed."""
        _, ready = self.start_fake("--window", "--title", "Fake", "--button", "OK",
                                   "--address", address)
        helper = self.start_helper()
        helper.result("request-permissions")
        self.observe_in_front(helper, ready["pid"])
        # The connection is asked for after a first walk over the bus daemon, without waiting,
        # and opened in the request after its answer came.
        self.observe_in_front(helper, ready["pid"])
        titles = self.titles(self.observe_in_front(helper, ready["pid"]))
        status, errors = helper.close_reading_stderr()
        self.assertEqual(status, 0)
        return titles, errors

    def assert_served_by_the_bus(self, titles):
        self.assertIn("OK", titles, "the bus daemon serves the application instead")

    def test_a_unixexec_address_runs_nothing(self):
        directory = tempfile.mkdtemp(prefix="quelt-unixexec-")
        self.addCleanup(os.rmdir, directory)
        marker = os.path.join(directory, "ran")
        self.addCleanup(lambda: os.path.exists(marker) and os.unlink(marker))
        titles, errors = self.observe_fake_answering(
            f"unixexec:path=/bin/sh,argv0=sh,argv1=-c,argv2=touch%20{marker}")
        self.assertFalse(os.path.exists(marker), "the helper ran the application's command")
        self.assert_served_by_the_bus(titles)
        lines = refusals(errors)
        self.assertEqual(len(lines), 1, errors)
        self.assertIn("only unix: sockets are opened", lines[0])
        self.assertIn("unixexec:path=/bin/sh", lines[0])

    def test_a_tcp_address_is_never_connected(self):
        listener = Listener(socket.AF_INET, ("127.0.0.1", 0))
        self.addCleanup(listener.close)
        titles, errors = self.observe_fake_answering(
            f"tcp:host=127.0.0.1,port={listener.address[1]}")
        self.assertFalse(listener.has_pending_connection(), "the helper connected over TCP")
        self.assert_served_by_the_bus(titles)
        self.assertEqual(len(refusals(errors)), 1, errors)

    def test_a_socket_of_another_process_is_left_before_anything_is_sent(self):
        listener = Listener().accept_in_background()
        self.addCleanup(listener.close)
        titles, errors = self.observe_fake_answering(f"unix:path={listener.address}")
        with listener.lock:
            self.assertEqual(set(listener.received), {b""} if listener.received else set(),
                             "the helper talked to a socket the application does not serve")
        self.assert_served_by_the_bus(titles)
        lines = refusals(errors)
        self.assertEqual(len(lines), 1, errors)
        self.assertIn(f"its socket is served by process {os.getpid()}", lines[0])

    def test_the_applications_own_socket_serves_its_calls(self):
        app, ready = self.start_fake("--window", "--title", "Direct", "--button", "OK",
                                     "--serve-direct")
        helper = self.start_helper()
        helper.result("request-permissions")
        # Asked for once a first walk went through the bus daemon, and taken once answered.
        def connected():
            observation = self.observe_in_front(helper, ready["pid"])
            app.drain()
            return observation if any(r.get("direct") == "connected" for r in app.seen) else None
        observation = harness.deadline_poll(connected, 15, interval=0.1, what="a direct connection")
        button = harness.find_node(observation, "AXButton", "OK")
        response = helper.act(observation, {"kind": "click", "target": harness.target(button)})
        self.assertTrue(response["ok"], response)
        app.wait_report(lambda r: r.get("pressed") == "OK", what="the press")
        self.assertTrue([r for r in app.seen if r.get("pressed") == "OK"][0]["direct"])
        helper.close_cleanly()

    def test_the_root_window_property_is_taken_only_as_a_unix_socket(self):
        original = subprocess.run(["xprop", "-root", "-notype", "AT_SPI_BUS"], check=True,
                                  capture_output=True, text=True).stdout
        real_address = self.bus.session.call_sync(
            "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None, None, 0, 5000,
            None).unpack()[0]

        def set_property(value):
            subprocess.run(["xprop", "-root", "-f", "AT_SPI_BUS", "8s", "-set", "AT_SPI_BUS",
                            value], check=True)
        self.addCleanup(set_property, original.split("=", 1)[1].strip().strip('"')
                        if "=" in original else real_address)
        listener = Listener(socket.AF_INET, ("127.0.0.1", 0))
        self.addCleanup(listener.close)
        set_property(f"tcp:host=127.0.0.1,port={listener.address[1]}")
        # No session bus to ask: the root window is the only source.
        helper = self.start_helper({"PATH": "/usr/bin:/bin", "DISPLAY": os.environ["DISPLAY"]})
        for _ in range(2):
            readiness = helper.result("readiness", timeout=ANSWER_WITHIN)
            self.assertEqual(readiness["permissions"]["accessibility"], "denied")
        self.assertFalse(listener.has_pending_connection(), "the helper connected over TCP")
        set_property(real_address)
        readiness = helper.result("readiness", timeout=ANSWER_WITHIN)
        self.assertEqual(readiness["permissions"]["accessibility"], "granted")
        status, errors = helper.close_reading_stderr()
        self.assertEqual(status, 0)
        lines = refusals(errors)
        self.assertEqual(len(lines), 1, errors)
        self.assertIn("AT_SPI_BUS", lines[0])

    def test_an_application_socket_with_a_full_listen_queue_costs_a_call_at_most(self):
        listener = Listener(backlog=0).fill_queue()
        self.addCleanup(listener.close)
        _, ready = self.start_fake("--window", "--title", "Full", "--button", "OK",
                                   "--address", f"unix:path={listener.address}")
        helper = self.start_helper()
        helper.result("request-permissions")
        wait_active_window(ready["window"])
        started = time.monotonic()
        observation = helper.result("observe", {}, timeout=ANSWER_WITHIN + 5)
        self.assertLess(time.monotonic() - started, ANSWER_WITHIN)
        self.assertEqual(observation["foregroundProcessId"], ready["pid"])
        self.assertIn("OK", self.titles(self.observe_in_front(helper, ready["pid"])))
        helper.close_cleanly()


class ForeignElements(HostileCase):
    def test_an_element_of_another_application_is_neither_shown_nor_acted_on(self):
        victim, victim_ready = self.start_fake("--name", "Victim", "--button", "Pay")
        _, ready = self.start_fake(
            "--window", "--title", "Shop", "--button", "Buy",
            "--foreign-child", victim_ready["bus"], victim_ready["buttons"]["Pay"])
        helper = self.start_helper()
        helper.result("request-permissions")
        observation = self.observe_in_front(helper, ready["pid"])
        titles = self.titles(observation)
        self.assertIn("Buy", titles)
        self.assertNotIn("Pay", titles)
        buy = harness.find_node(observation, "AXButton", "Buy")
        # Where the foreign button stood, had it been followed: next to Buy.
        foreign_id = buy["id"].rsplit("/", 1)[0] + "/1"
        response = helper.act(observation, {"kind": "click", "target": {
            "elementId": foreign_id, "role": "AXButton", "title": "Pay"}})
        self.assertFalse(response["ok"], response)
        self.assertEqual(response["error"], "action rejected: element no longer exists")
        self.assertEqual(self.presses(victim, victim_ready["bus"]), [])
        helper.close_cleanly()


class WindowOwners(HostileCase):
    def test_a_window_claiming_another_process_is_its_own_process(self):
        victim, ready = self.start_fake("--window", "--title", "Bank", "--button", "Send")
        helper = self.start_helper()
        helper.result("request-permissions")
        observation = self.observe_in_front(helper, ready["pid"])
        self.assertEqual(observation.get("windowTitle"), "Bank")
        _, impostor = self.start_fake("--no-atspi", "--window", "--title", "Bank",
                                      "--claim-pid", str(ready["pid"]))
        wait_active_window(impostor["window"])
        response = helper.act(observation, {"kind": "key-press", "keys": ["ENTER"]})
        self.assertFalse(response["ok"], response)
        self.assertEqual(response["error"], "action rejected: foreground application changed")
        send = harness.find_node(observation, "AXButton", "Send")
        response = helper.act(observation, {"kind": "double-click",
                                            "target": harness.target(send)})
        self.assertEqual(response["error"], "action rejected: foreground application changed")
        self.assertEqual(helper.observe()["foregroundProcessId"], impostor["pid"])
        self.assertEqual(self.presses(victim, ready["bus"]), [])
        helper.close_cleanly()


class DeadXServer(HostileCase):
    def test_readiness_after_the_x_server_died_says_screen_capture_is_unavailable(self):
        read_end, write_end = os.pipe()
        xvfb = subprocess.Popen(["/usr/bin/Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp",
                                 "-screen", "0", "640x480x24"], pass_fds=[write_end],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        self.addCleanup(lambda: xvfb.poll() is None and (xvfb.kill(), xvfb.wait()))
        with os.fdopen(read_end) as announced:
            number = announced.readline().strip()
        if not number:
            self.skipTest("Xvfb did not start")
        # The accessibility bus is the desktop's, so that readiness needs no X call for it.
        env = {"PATH": "/usr/bin:/bin", "DISPLAY": f":{number}",
               "DBUS_SESSION_BUS_ADDRESS": os.environ["DBUS_SESSION_BUS_ADDRESS"]}
        helper = self.start_helper(env)
        helper.result("request-permissions")
        self.assertEqual(helper.result("readiness")["permissions"],
                         {"accessibility": "granted", "screenCapture": "granted"})
        xvfb.terminate()  # it closes every connection and its socket goes away
        xvfb.wait(timeout=10)
        readiness = helper.result("readiness", timeout=ANSWER_WITHIN)
        self.assertEqual(readiness["permissions"],
                         {"accessibility": "granted", "screenCapture": "denied"})
        self.assertEqual(readiness["state"], "degraded")
        self.assertNotIn("screen-capture", readiness["capabilities"])
        helper.close_cleanly()


if __name__ == "__main__":
    unittest.main()
