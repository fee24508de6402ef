#!/usr/bin/python3
"""A fake accessibility application: it registers a small tree with the accessibility bus by
hand (no toolkit), so that a test can make it say what no real toolkit would, and it reports
what was done to it, one JSON object per line on standard output:

  {"ready": true, "bus": NAME, "pid": PID, "window": XID, "buttons": {LABEL: PATH}}
                                       registered (window: its X window, or null)
  {"pressed": LABEL, "direct": BOOL}   a button's action ran (direct: over its own connection)
  {"direct": "connected"}              a peer connected to the socket it serves
  {"pong": true}                       org.quelt.FakeApplication.Ping was called on its root

Its tree: the application, one frame (SHOWING and ACTIVE) titled --title, and a push button
for each --button, then each --foreign-child reference (BUS PATH, an element of another
application) as further children of the frame. --address ADDRESS is its answer to
GetApplicationBusAddress; --serve-direct serves a socket of its own and answers with its
address; without either it answers with an empty string (no direct connection). --window maps
an X window with that title, whose _NET_WM_PID is --claim-pid (default: its own process).
"""
import argparse
import ctypes
import json
import os
import sys
import tempfile

import dbus
import dbus.lowlevel
import dbus.mainloop.glib
import dbus.server
from gi.repository import GLib

ROOT = "/org/a11y/atspi/accessible/root"
FRAME = "/org/a11y/atspi/accessible/frame"
REGISTRY = "org.a11y.atspi.Registry"
ROLE_APPLICATION, ROLE_FRAME, ROLE_PUSH_BUTTON = 75, 23, 43
STATE_ACTIVE, STATE_ENABLED, STATE_FOCUSABLE = 1, 8, 11
STATE_SENSITIVE, STATE_SHOWING, STATE_VISIBLE = 24, 25, 30
FRAME_RECT = (100, 100, 400, 300)
# A test's own call: answered after everything asked before it, so that a report it makes
# follows every report of those.
PING_INTERFACE = "org.quelt.FakeApplication"


def report(**state):
    sys.stdout.write(json.dumps(state) + "\n")
    sys.stdout.flush()


def state_words(*states):
    mask = 0
    for state in states:
        mask |= 1 << state
    return dbus.Array([dbus.UInt32(mask & 0xFFFFFFFF), dbus.UInt32(mask >> 32)], signature="u")


def ref(bus, path):
    return dbus.Struct((dbus.String(bus), dbus.ObjectPath(path)), signature="so")


class Tree:
    def __init__(self, args, unique_name):
        self.args = args
        self.bus_name = unique_name
        self.buttons = {}  # path -> label
        for index, label in enumerate(args.button):
            self.buttons[f"{FRAME}/button{index}"] = label
        self.foreign = [tuple(item) for item in args.foreign_child]
        self.direct_address = args.address or ""

    def children(self, path):
        if path == ROOT:
            return [ref(self.bus_name, FRAME)]
        if path == FRAME:
            return ([ref(self.bus_name, p) for p in self.buttons] +
                    [ref(bus, p) for bus, p in self.foreign])
        return []

    def known(self, path):
        return path in (ROOT, FRAME) or path in self.buttons

    def role(self, path):
        return {ROOT: ROLE_APPLICATION, FRAME: ROLE_FRAME}.get(path, ROLE_PUSH_BUTTON)

    def name(self, path):
        if path == ROOT:
            return self.args.name
        if path == FRAME:
            return self.args.title
        return self.buttons[path]

    def parent(self, path):
        if path == ROOT:
            return ref(REGISTRY, ROOT)
        if path == FRAME:
            return ref(self.bus_name, ROOT)
        return ref(self.bus_name, FRAME)

    def states(self, path):
        if path == ROOT:
            return state_words()
        if path == FRAME:
            return state_words(STATE_ACTIVE, STATE_ENABLED, STATE_SENSITIVE, STATE_SHOWING,
                               STATE_VISIBLE)
        return state_words(STATE_ENABLED, STATE_SENSITIVE, STATE_SHOWING, STATE_VISIBLE,
                           STATE_FOCUSABLE)

    def extents(self, path):
        x, y, width, height = FRAME_RECT
        if path in self.buttons:
            index = list(self.buttons).index(path)
            return (x + 20, y + 40 + index * 50, 160, 40)
        return FRAME_RECT

    def interfaces(self, path):
        names = ["org.a11y.atspi.Accessible", "org.a11y.atspi.Component"]
        if path == ROOT:
            names.append("org.a11y.atspi.Application")
        if path in self.buttons:
            names.append("org.a11y.atspi.Action")
        return dbus.Array(names, signature="s")

    def properties(self, path, interface):
        if interface == "org.a11y.atspi.Accessible":
            return {"Name": dbus.String(self.name(path)), "Description": dbus.String(""),
                    "Parent": self.parent(path),
                    "ChildCount": dbus.Int32(len(self.children(path))),
                    "Locale": dbus.String("C"), "AccessibleId": dbus.String("")}
        if interface == "org.a11y.atspi.Application" and path == ROOT:
            return {"ToolkitName": dbus.String("fake"), "Version": dbus.String("1"),
                    "AtspiVersion": dbus.String("2.1"), "Id": dbus.Int32(0)}
        if interface == "org.a11y.atspi.Action" and path in self.buttons:
            return {"NActions": dbus.Int32(1)}
        return None


def handle(tree, connection, message, direct):
    if message.get_type() != dbus.lowlevel.MESSAGE_TYPE_METHOD_CALL:
        return dbus.lowlevel.HANDLER_RESULT_NOT_YET_HANDLED
    path, interface, member = message.get_path(), message.get_interface(), message.get_member()
    args = message.get_args_list()
    if interface == "org.freedesktop.DBus.Peer" or not tree.known(path):
        return dbus.lowlevel.HANDLER_RESULT_NOT_YET_HANDLED
    reply = dbus.lowlevel.MethodReturnMessage(message)
    if interface == PING_INTERFACE and member == "Ping":
        report(pong=True)
        connection.send_message(reply)
        return dbus.lowlevel.HANDLER_RESULT_HANDLED

    def fail(name="org.freedesktop.DBus.Error.UnknownMethod"):
        connection.send_message(dbus.lowlevel.ErrorMessage(message, name, member))
        return dbus.lowlevel.HANDLER_RESULT_HANDLED

    if interface == "org.freedesktop.DBus.Properties":
        if member == "Get":
            values = tree.properties(path, args[0])
            if values is None or args[1] not in values:
                return fail("org.freedesktop.DBus.Error.UnknownProperty")
            reply.append(values[args[1]], signature="v")
        elif member == "GetAll":
            values = tree.properties(path, args[0]) or {}
            reply.append(dbus.Dictionary(values, signature="sv"), signature="a{sv}")
        else:
            return fail()
    elif interface == "org.a11y.atspi.Accessible":
        if member == "GetRole":
            reply.append(dbus.UInt32(tree.role(path)), signature="u")
        elif member == "GetRoleName":
            reply.append({ROLE_APPLICATION: "application", ROLE_FRAME: "frame"}.get(
                tree.role(path), "push button"), signature="s")
        elif member == "GetState":
            reply.append(tree.states(path), signature="au")
        elif member == "GetChildren":
            reply.append(dbus.Array(tree.children(path), signature="(so)"), signature="a(so)")
        elif member == "GetChildAtIndex":
            children = tree.children(path)
            if not 0 <= args[0] < len(children):
                return fail("org.freedesktop.DBus.Error.InvalidArgs")
            reply.append(children[args[0]], signature="(so)")
        elif member == "GetInterfaces":
            reply.append(tree.interfaces(path), signature="as")
        elif member == "GetAttributes":
            reply.append(dbus.Dictionary({}, signature="ss"), signature="a{ss}")
        elif member == "GetIndexInParent":
            reply.append(dbus.Int32(0), signature="i")
        else:
            return fail()
    elif interface == "org.a11y.atspi.Component" and member == "GetExtents":
        reply.append(dbus.Struct(tree.extents(path), signature="iiii"), signature="(iiii)")
    elif interface == "org.a11y.atspi.Application" and member == "GetApplicationBusAddress":
        reply.append(dbus.String(tree.direct_address), signature="s")
    elif interface == "org.a11y.atspi.Action" and path in tree.buttons:
        if member == "GetName":
            reply.append("click", signature="s")
        elif member in ("GetLocalizedName", "GetDescription", "GetKeyBinding"):
            reply.append("", signature="s")
        elif member == "DoAction":
            report(pressed=tree.buttons[path], direct=direct)
            reply.append(True, signature="b")
        else:
            return fail()
    else:
        return fail()
    connection.send_message(reply)
    return dbus.lowlevel.HANDLER_RESULT_HANDLED


def map_window(title, claimed_pid):
    """An X window of this title whose _NET_WM_PID says claimed_pid; the connection stays open
    for the life of the process."""
    xlib = ctypes.CDLL("libX11.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XDefaultRootWindow.restype = ctypes.c_ulong
    xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    xlib.XCreateSimpleWindow.restype = ctypes.c_ulong
    xlib.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                         ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                                         ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
    xlib.XInternAtom.restype = ctypes.c_ulong
    xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    xlib.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong,
                                     ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                     ctypes.c_void_p, ctypes.c_int]
    xlib.XMapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    display = xlib.XOpenDisplay(None)
    assert display, "no X display"
    x, y, width, height = FRAME_RECT
    window = xlib.XCreateSimpleWindow(display, xlib.XDefaultRootWindow(display), x, y, width,
                                      height, 0, 0, 0xFFFFFF)
    atom = lambda name: xlib.XInternAtom(display, name.encode(), 0)  # noqa: E731
    pid = (ctypes.c_long * 1)(claimed_pid)
    xlib.XChangeProperty(display, window, atom("_NET_WM_PID"), atom("CARDINAL"), 32, 0,
                         ctypes.cast(pid, ctypes.c_void_p), 1)
    encoded = title.encode()
    for name, kind in (("_NET_WM_NAME", "UTF8_STRING"), ("WM_NAME", "STRING")):
        xlib.XChangeProperty(display, window, atom(name), atom(kind), 8, 0,
                             ctypes.cast(ctypes.c_char_p(encoded), ctypes.c_void_p),
                             len(encoded))
    xlib.XMapWindow(display, window)
    xlib.XSync(display, 0)
    return xlib, display, window


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--name", default="Fake")
    parser.add_argument("--title", default="Fake Window")
    parser.add_argument("--button", action="append", default=[])
    parser.add_argument("--foreign-child", nargs=2, action="append", default=[],
                        metavar=("BUS", "PATH"))
    parser.add_argument("--address")
    parser.add_argument("--serve-direct", action="store_true")
    parser.add_argument("--window", action="store_true")
    parser.add_argument("--claim-pid", type=int)
    parser.add_argument("--no-atspi", action="store_true", help="only the X window")
    args = parser.parse_args()

    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    kept = []
    window = None
    if args.window:
        kept.append(map_window(args.title, args.claim_pid or os.getpid()))
        window = kept[-1][2]
    if args.no_atspi:
        report(ready=True, pid=os.getpid(), window=window)
        GLib.MainLoop().run()
        return

    session = dbus.SessionBus()
    address = session.call_blocking("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus",
                                    "GetAddress", "", [])
    bus = dbus.bus.BusConnection(address)
    tree = Tree(args, bus.get_unique_name())
    bus.add_message_filter(lambda c, m: handle(tree, c, m, False))

    if args.serve_direct:
        directory = tempfile.mkdtemp(prefix="fake-a11y-")
        server = dbus.server.Server(f"unix:path={directory}/socket")

        def connected(connection):
            report(direct="connected")
            connection.add_message_filter(lambda c, m: handle(tree, c, m, True))
            kept.append(connection)
        server.on_connection_added.append(connected)
        tree.direct_address = server.address
        kept.append(server)

    bus.call_blocking(REGISTRY, ROOT, "org.a11y.atspi.Socket", "Embed", "(so)",
                      [(tree.bus_name, dbus.ObjectPath(ROOT))])
    report(ready=True, bus=tree.bus_name, pid=os.getpid(), window=window,
           buttons={label: path for path, label in tree.buttons.items()})
    GLib.MainLoop().run()


if __name__ == "__main__":
    main()
