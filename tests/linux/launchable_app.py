#!/usr/bin/python3
"""A GTK3 application that the Linux application cases start from a desktop entry.

Usage: launchable_app.py NAME REPORTS. It shows one window titled NAME (two with --two-windows:
NAME and "NAME Notes") and appends its own reports, one JSON object per line, to the file
REPORTS, since a launched application's standard output is the null device:

  {"ready": PID}                 its windows are mapped
  {"active": TITLE}              the window with that title became the active one
"""

import json
import os
import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gtk  # noqa: E402


def main():
    name, reports = sys.argv[1], sys.argv[2]
    GLib.set_prgname(name)
    GLib.set_application_name(name)

    def report(**state):
        with open(reports, "a") as out:
            out.write(json.dumps(state) + "\n")

    titles = [name, f"{name} Notes"] if "--two-windows" in sys.argv else [name]
    windows = []
    for offset, title in enumerate(titles):
        window = Gtk.Window(title=title)
        window.set_default_size(320, 200)
        window.move(60 + 200 * offset, 60 + 80 * offset)
        window.add(Gtk.Button(label=f"{title} button"))
        window.connect("destroy", Gtk.main_quit)
        window.connect("notify::is-active",
                       lambda w, _: w.is_active() and report(active=w.get_title()))
        window.show_all()
        windows.append(window)
    GLib.idle_add(lambda: report(ready=os.getpid()) and False)
    Gtk.main()


if __name__ == "__main__":
    main()
