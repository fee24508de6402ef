"""What the Linux end-to-end cases and the benchmark share: the helper over pipes, the
fixture application and its state reports, and independent reads of the accessibility bus.

Everything runs inside the private desktop of run-desktop.sh (DISPLAY and the session bus
are set). Every wait is bounded; none sleeps for a fixed time to let something happen.
"""
import json
import os
import queue
import select
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURE = os.path.join(HERE, "fixture_app.py")
SYSTEM_PYTHON = "/usr/bin/python3"  # Debian's, with python3-gi and pyatspi
SKIP = 77

ROOT_PATH = "/org/a11y/atspi/accessible/root"
STATE_ACTIVE = 1
STATE_ENABLED = 8
STATE_SHOWING = 25
STATE_CHECKED = 4
STATE_FOCUSED = 12


def helper_path():
    path = os.environ.get("QUELT_HELPER")
    if not path or not os.access(path, os.X_OK):
        sys.stderr.write("QUELT_HELPER does not name the built quelt-desktop-control\n")
        sys.exit(SKIP)
    return path


def deadline_poll(check, timeout, interval=0.02, what="condition"):
    """Polls check() until it returns something truthy, for at most timeout seconds."""
    end = time.monotonic() + timeout
    while True:
        value = check()
        if value:
            return value
        if time.monotonic() >= end:
            raise AssertionError(f"timed out after {timeout} s waiting for {what}")
        time.sleep(interval)


class Helper:
    """quelt-desktop-control as a client drives it: one request line, one response line."""

    def __init__(self, env=None):
        self.proc = subprocess.Popen([helper_path()], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, env=env)
        self.next_id = 0
        self._buffer = b""

    def request(self, method, request=None, timeout=30.0):
        self.next_id += 1
        message = {"id": str(self.next_id), "method": method}
        if request is not None:
            message["request"] = request
        self.proc.stdin.write((json.dumps(message) + "\n").encode())
        self.proc.stdin.flush()
        line = self._read_line(timeout)
        response = json.loads(line)
        assert response["id"] == str(self.next_id), response
        return response

    def result(self, method, request=None, timeout=30.0):
        response = self.request(method, request, timeout)
        assert response["ok"], response
        return response["result"]

    def _read_line(self, timeout):
        end = time.monotonic() + timeout
        fd = self.proc.stdout.fileno()
        while b"\n" not in self._buffer:
            left = end - time.monotonic()
            if left <= 0:
                raise AssertionError(f"no response within {timeout} s")
            ready, _, _ = select.select([fd], [], [], left)
            if ready:
                chunk = os.read(fd, 1 << 20)
                if not chunk:
                    raise AssertionError("the helper closed its output: " +
                                         self.proc.stderr.read().decode(errors="replace"))
                self._buffer += chunk
        line, self._buffer = self._buffer.split(b"\n", 1)
        return line

    def observe(self, **request):
        return self.result("observe", request)

    def act(self, observation, action, timeout=30.0):
        foreground = {"processId": observation["foregroundProcessId"]}
        if "windowTitle" in observation:
            foreground["windowTitle"] = observation["windowTitle"]
        return self.request("act", {"actionId": "a", "observationId": observation["observationId"],
                                    "observedForeground": foreground, "action": action}, timeout)

    def close(self):
        """Ends the input; the exit status, after checking that nothing went to stderr."""
        status, errors = self.close_reading_stderr()
        assert not errors, "the helper wrote to stderr: " + errors
        return status

    def close_reading_stderr(self):
        """Ends the input; the exit status and what the helper wrote to stderr."""
        if self.proc.poll() is None:
            self.proc.stdin.close()
            try:
                self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        errors = self.proc.stderr.read()
        self.proc.stdout.close()
        self.proc.stderr.close()
        return self.proc.returncode, errors.decode(errors="replace")

    def close_cleanly(self):
        status = self.close()
        assert status == 0, f"the helper exited with status {status}"


def nodes(tree):
    yield tree
    for child in tree["children"]:
        yield from nodes(child)


def find_node(observation, role=None, title=None):
    for node in nodes(observation["accessibilityTree"]):
        if (role is None or node["role"] == role) and (title is None or node.get("title") == title):
            return node
    raise AssertionError(f"no {role} {title!r} in the observation")


def target(node):
    result = {"elementId": node["id"], "role": node["role"]}
    if "title" in node:
        result["title"] = node["title"]
    return result


def centre(node):
    b = node["bounds"]
    return b["x"] + b["width"] / 2, b["y"] + b["height"] / 2


class App:
    """A child application; for the fixture, its state reports as they come."""

    def __init__(self, argv, env=None):
        self.proc = subprocess.Popen(argv, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, env=env)
        self.reports = queue.Queue()
        self.seen = []
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            try:
                self.reports.put(json.loads(line))
            except ValueError:
                pass

    def wait_report(self, predicate, timeout=10.0, what="a report"):
        """The first report (from now on, or already seen) for which predicate holds."""
        for report in self.seen:
            if predicate(report):
                return report
        end = time.monotonic() + timeout
        while True:
            left = end - time.monotonic()
            if left <= 0:
                raise AssertionError(f"the application did not report {what} within {timeout} s; "
                                     f"it reported {self.seen}")
            try:
                report = self.reports.get(timeout=left)
            except queue.Empty:
                continue
            self.seen.append(report)
            if predicate(report):
                return report

    def command(self, **command):
        """One command line to an application that reads them (the fixture)."""
        self.proc.stdin.write((json.dumps(command) + "\n").encode())
        self.proc.stdin.flush()

    def drain(self):
        while True:
            try:
                self.seen.append(self.reports.get_nowait())
            except queue.Empty:
                return self.seen

    def close(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.proc.stdout.close()
        self.proc.stdin.close()


def start_fixture():
    return App([SYSTEM_PYTHON, FIXTURE])


class Bus:
    """Independent reads of the accessibility bus (Gio, not the helper's code)."""

    def __init__(self):
        from gi.repository import Gio, GLib
        self.GLib = GLib
        session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        address = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress",
                                    None, None, 0, 5000, None).unpack()[0]
        flags = (Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT |
                 Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION)
        self.conn = Gio.DBusConnection.new_for_address_sync(address, flags, None, None)
        self.session = session

    def call(self, bus, path, interface, method, args=None):
        return self.conn.call_sync(bus, path, interface, method, args, None, 0, 3000,
                                   None).unpack()

    def prop(self, bus, path, interface, name):
        return self.call(bus, path, "org.freedesktop.DBus.Properties", "Get",
                         self.GLib.Variant("(ss)", (interface, name)))[0]

    def children(self, bus, path):
        return self.call(bus, path, "org.a11y.atspi.Accessible", "GetChildren")[0]

    def states(self, bus, path):
        words = self.call(bus, path, "org.a11y.atspi.Accessible", "GetState")[0]
        return {n for n in range(64) if words[n // 32] >> (n % 32) & 1}

    def role_name(self, bus, path):
        return self.call(bus, path, "org.a11y.atspi.Accessible", "GetRoleName")[0]

    def name(self, bus, path):
        return self.prop(bus, path, "org.a11y.atspi.Accessible", "Name")

    def text(self, bus, path):
        return self.call(bus, path, "org.a11y.atspi.Text", "GetText",
                         self.GLib.Variant("(ii)", (0, -1)))[0]

    def application_of(self, pid):
        for bus, _ in self.children("org.a11y.atspi.Registry", ROOT_PATH):
            try:
                owner = self.conn.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                            "org.freedesktop.DBus", "GetConnectionUnixProcessID",
                                            self.GLib.Variant("(s)", (bus,)), None, 0, 3000,
                                            None).unpack()[0]
            except Exception:  # an application that just left the bus
                continue
            if owner == pid:
                return bus
        return None

    def active_frame(self, pid):
        """The application's showing and active top-level, once it has one."""
        bus = self.application_of(pid)
        if bus is None:
            return None
        for child_bus, path in self.children(bus, ROOT_PATH):
            try:
                states = self.states(child_bus, path)
            except Exception:
                continue
            if STATE_SHOWING in states and STATE_ACTIVE in states:
                return child_bus, path
        return None

    def find(self, bus, path, role_name=None, name=None, limit=5000):
        """The first element below path (pre-order) with that role name and name."""
        stack = [(bus, path)]
        seen = 0
        while stack and seen < limit:
            b, p = stack.pop()
            seen += 1
            if ((role_name is None or self.role_name(b, p) == role_name) and
                    (name is None or self.name(b, p) == name)):
                return b, p
            stack.extend(reversed(self.children(b, p)))
        return None

    def toolkit_accessibility(self):
        return self.session.call_sync(
            "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Get",
            self.GLib.Variant("(ss)", ("org.a11y.Status", "IsEnabled")), None, 0, 3000,
            None).unpack()[0]


class ForeignWindow:
    """A plain X window of the test's own process (a process with no accessible interface),
    kept above normal windows and mapped so that the window manager gives it the focus: every
    application's window is then inactive, and the frontmost normal window is still theirs."""

    def __init__(self):
        import ctypes
        xlib = ctypes.CDLL("libX11.so.6")
        xlib.XOpenDisplay.restype = ctypes.c_void_p
        xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        xlib.XDefaultRootWindow.restype = ctypes.c_ulong
        xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        xlib.XCreateSimpleWindow.restype = ctypes.c_ulong
        xlib.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                             ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                                             ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
        xlib.XMapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        xlib.XInternAtom.restype = ctypes.c_ulong
        xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        xlib.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong,
                                         ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                         ctypes.c_void_p, ctypes.c_int]
        self.xlib = xlib
        self.display = xlib.XOpenDisplay(None)
        assert self.display, "no X display"
        root = xlib.XDefaultRootWindow(self.display)
        window = xlib.XCreateSimpleWindow(self.display, root, 700, 500, 200, 100, 0, 0, 0)
        # The X server names the window's process: kept above (layer 3), it is not the
        # frontmost normal window.
        atom = lambda name: xlib.XInternAtom(self.display, name, 0)  # noqa: E731
        xlib.XChangeProperty(self.display, window, atom(b"_NET_WM_STATE"), atom(b"ATOM"), 32, 0,
                             ctypes.cast((ctypes.c_long * 1)(atom(b"_NET_WM_STATE_ABOVE")),
                                         ctypes.c_void_p), 1)
        xlib.XMapWindow(self.display, window)
        xlib.XSync(self.display, 0)

    def close(self):
        if self.display:
            self.xlib.XCloseDisplay(self.display)
            self.display = None


def wait_active(bus, app, timeout=15.0):
    """Blocks until the application's window is showing and active in AT-SPI (a mapped X
    window is not enough: the toolkit registers a little later)."""
    return deadline_poll(lambda: bus.active_frame(app.proc.pid), timeout,
                         what=f"process {app.proc.pid} to show an active window")
