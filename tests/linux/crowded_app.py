#!/usr/bin/python3
"""A hostile application for the Linux end-to-end cases: a window of its own (GTK, with GTK's
accessibility off) and, registered on the accessibility bus by hand, an accessible tree in
which that window lists COUNT children (default 20,000) that never answer any call.

With --count-in-properties the window also says how many children it has (ChildCount), as
GTK does; without it only its children list tells, as with Qt. With --answering the children
answer, each a label "Cell N" with no children of its own.

It reports on standard output, one JSON object per line:

  {"ready": true}          the window is mapped and the tree registered
  {"calls": N, "asked": K}  answer to the command {"count": K}: method calls received so far

and reads commands from standard input, one JSON object per line.
"""

import json
import sys
import threading

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import Gio, GLib, Gtk  # noqa: E402

TITLE = "Quelt Crowded"
ROOT = "/org/a11y/atspi/accessible/root"
WINDOW = "/org/a11y/atspi/accessible/window"
CHILD = "/org/a11y/atspi/accessible/child"
ROLE_APPLICATION, ROLE_FRAME, ROLE_LABEL = 75, 23, 29
STATES = (1 << 1) | (1 << 8) | (1 << 25) | (1 << 30)  # ACTIVE ENABLED SHOWING VISIBLE


def report(**state):
    sys.stdout.write(json.dumps(state) + "\n")
    sys.stdout.flush()


class Tree:
    def __init__(self, count, count_in_properties, answering):
        self.count = count
        self.answering = answering
        self.count_in_properties = count_in_properties
        self.calls = 0
        self.lock = threading.Lock()
        session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        address = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress",
                                    None, None, 0, 5000, None).unpack()[0]
        flags = (Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT |
                 Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION)
        self.conn = Gio.DBusConnection.new_for_address_sync(address, flags, None, None)
        self.name = self.conn.get_unique_name()
        # Made once: the list must come back well within a call's timeout.
        self.crowd = GLib.Variant("(a(so))", ([(self.name, f"{CHILD}{i}") for i in range(count)],))
        self.conn.add_filter(self.filter)

    def register(self):
        self.conn.call_sync("org.a11y.atspi.Registry", ROOT, "org.a11y.atspi.Socket", "Embed",
                            GLib.Variant("((so))", ((self.name, ROOT),)), None, 0, 5000, None)

    def ref(self, path):
        return (self.name, path)

    def answer(self, message, signature, value):
        reply = message.new_method_reply()
        if signature is not None:
            reply.set_body(GLib.Variant(signature, value))
        self.conn.send_message(reply, Gio.DBusSendMessageFlags.NONE)

    def answer_as_label(self, message, number, interface, member):
        if member == "GetRole":
            self.answer(message, "(u)", (ROLE_LABEL,))
        elif member == "GetState":
            states = (1 << 8) | (1 << 25) | (1 << 30)
            self.answer(message, "(au)", ([states, 0],))
        elif member == "GetChildren":
            self.answer(message, "(a(so))", ([],))
        elif member == "GetExtents":
            self.answer(message, "((iiii))", ((10, 10, 50, 20),))
        elif interface == "org.freedesktop.DBus.Properties":
            values = {"Name": GLib.Variant("s", f"Cell {number}"),
                      "Description": GLib.Variant("s", ""), "ChildCount": GLib.Variant("i", 0),
                      "Parent": GLib.Variant("(so)", self.ref(WINDOW))}
            if member == "GetAll":
                self.answer(message, "(a{sv})", (values,))
            elif member == "Get" and message.get_body().unpack()[1] in values:
                self.answer(message, "(v)", (values[message.get_body().unpack()[1]],))
            else:
                self.conn.send_message(message.new_method_error_literal(
                    "org.freedesktop.DBus.Error.UnknownProperty", "?"), Gio.DBusSendMessageFlags.NONE)
        else:
            self.conn.send_message(message.new_method_error_literal(
                "org.freedesktop.DBus.Error.UnknownMethod", member or ""),
                Gio.DBusSendMessageFlags.NONE)

    def properties(self, path):
        if path == ROOT:
            return {"Name": GLib.Variant("s", "quelt-crowded"), "Description": GLib.Variant("s", ""),
                    "ChildCount": GLib.Variant("i", 1),
                    "Parent": GLib.Variant("(so)", ("org.a11y.atspi.Registry", ROOT))}
        values = {"Name": GLib.Variant("s", TITLE), "Description": GLib.Variant("s", ""),
                  "Parent": GLib.Variant("(so)", self.ref(ROOT))}
        if self.count_in_properties:
            values["ChildCount"] = GLib.Variant("i", self.count)
        return values

    def filter(self, _conn, message, incoming):
        if not incoming or message.get_message_type() != Gio.DBusMessageType.METHOD_CALL:
            return message
        with self.lock:
            self.calls += 1
        path, interface, member = message.get_path(), message.get_interface(), message.get_member()
        body = message.get_body()
        if path not in (ROOT, WINDOW):
            if self.answering and path.startswith(CHILD):
                self.answer_as_label(message, path[len(CHILD):], interface, member)
            return None  # the crowd: never an answer, unless it answers as labels
        if member == "Ping":
            self.answer(message, None, None)
        elif member == "GetChildren":
            if path == ROOT:
                self.answer(message, "(a(so))", ([self.ref(WINDOW)],))
            else:
                reply = message.new_method_reply()
                reply.set_body(self.crowd)
                self.conn.send_message(reply, Gio.DBusSendMessageFlags.NONE)
        elif member == "GetChildAtIndex":
            self.answer(message, "((so))", (self.ref(f"{CHILD}{body.unpack()[0]}"),))
        elif member == "GetRole":
            self.answer(message, "(u)", (ROLE_APPLICATION if path == ROOT else ROLE_FRAME,))
        elif member == "GetState":
            states = 0 if path == ROOT else STATES
            self.answer(message, "(au)", ([states & 0xFFFFFFFF, states >> 32],))
        elif member == "GetInterfaces":
            self.answer(message, "(as)", (["org.a11y.atspi.Accessible", "org.a11y.atspi.Component"],))
        elif member == "GetExtents":
            self.answer(message, "((iiii))", ((0, 0, 400, 300),))
        elif member == "GetRelationSet":
            self.answer(message, "(a(ua(so)))", ([],))
        elif member == "GetApplicationBusAddress":
            self.answer(message, "(s)", ("",))
        elif interface == "org.freedesktop.DBus.Properties" and member == "GetAll":
            self.answer(message, "(a{sv})", (self.properties(path),))
        elif interface == "org.freedesktop.DBus.Properties" and member == "Get":
            name = body.unpack()[1]
            values = dict(self.properties(path), ToolkitName=GLib.Variant("s", "crowd"))
            if name in values:
                self.answer(message, "(v)", (values[name],))
            else:
                reply = message.new_method_error_literal("org.freedesktop.DBus.Error.UnknownProperty",
                                                         name)
                self.conn.send_message(reply, Gio.DBusSendMessageFlags.NONE)
        else:
            reply = message.new_method_error_literal("org.freedesktop.DBus.Error.UnknownMethod",
                                                     member or "")
            self.conn.send_message(reply, Gio.DBusSendMessageFlags.NONE)
        return None


def main():
    arguments = [a for a in sys.argv[1:] if not a.startswith("--")]
    tree = Tree(int(arguments[0]) if arguments else 20000, "--count-in-properties" in sys.argv,
                "--answering" in sys.argv)
    window = Gtk.Window(title=TITLE)
    window.set_default_size(400, 300)
    window.connect("destroy", Gtk.main_quit)

    def mapped(*_):
        tree.register()
        report(ready=True)
        return False
    window.connect("map-event", mapped)

    def on_command(channel, _condition):
        line = channel.readline()
        if not line:
            return False
        command = json.loads(line)
        if "count" in command:
            with tree.lock:
                report(calls=tree.calls, asked=command["count"])
        return True
    GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.IO_IN | GLib.IO_HUP,
                      on_command)
    window.show_all()
    Gtk.main()


if __name__ == "__main__":
    main()
