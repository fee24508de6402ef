#!/usr/bin/python3
"""A second GTK3 application for the Linux end-to-end cases: one undecorated window kept above
every other, which never takes the keyboard focus, placed at X Y with size W H (arguments).

It reports on standard output, one JSON object per line:

  {"ready": true}          the window is mapped
  {"pressed": [X, Y]}      a pointer button went down on it, at window coordinates
"""

import json
import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, Gtk  # noqa: E402


def report(**state):
    sys.stdout.write(json.dumps(state) + "\n")
    sys.stdout.flush()


def main():
    x, y, width, height = (int(v) for v in sys.argv[1:5])
    win = Gtk.Window(title="Quelt Cover")
    win.set_decorated(False)
    win.set_keep_above(True)
    win.set_accept_focus(False)
    win.set_focus_on_map(False)
    win.set_default_size(width, height)
    win.move(x, y)
    area = Gtk.EventBox()
    area.add(Gtk.Label(label="Always on top"))
    area.add_events(Gdk.EventMask.BUTTON_PRESS_MASK)
    area.connect("button-press-event",
                 lambda _w, e: report(pressed=[round(e.x), round(e.y)]) or True)
    win.add(area)
    win.connect("map-event", lambda *_: report(ready=True) or False)
    win.connect("destroy", Gtk.main_quit)
    win.show_all()
    Gtk.main()


if __name__ == "__main__":
    main()
