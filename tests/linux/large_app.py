#!/usr/bin/python3
"""A GTK3 application of COUNT (default 10,000) labels in rows of 100, with a heartbeat: its main
loop reports {"beat": N, "at": MONOTONIC_SECONDS} every 20 ms, so that a test sees how long the
application was kept from serving it. Every widget's accessible is made at start.
{"ready": true} comes once the window is mapped.

With --flat the COUNT widgets, buttons and labels in turn, are children of one box: a container
whose toolkit lists its children in time growing with the square of their number; a button
pressed reports {"clicked": LABEL}."""

import json
import sys
import time

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gtk  # noqa: E402

BEAT_MS = 20


def report(**state):
    sys.stdout.write(json.dumps(state) + "\n")
    sys.stdout.flush()


def main():
    arguments = [a for a in sys.argv[1:] if not a.startswith("--")]
    count = int(arguments[0]) if arguments else 10000
    flat = "--flat" in sys.argv
    GLib.set_prgname("quelt-large")
    window = Gtk.Window(title="Quelt Flat" if flat else "Quelt Large")
    window.set_default_size(600, 700)
    window.connect("destroy", Gtk.main_quit)
    scrolled = Gtk.ScrolledWindow()
    window.add(scrolled)
    # Rows of 100, as a long form or a big table is built; or all in one box.
    rows = Gtk.Box(orientation=Gtk.Orientation.VERTICAL)
    scrolled.add(rows)
    per_row = 100
    if flat:
        for i in range(count):
            if i % 2 == 0:
                widget = Gtk.Button(label=f"Item {i}")
                widget.connect("clicked", lambda b: report(clicked=b.get_label()))
            else:
                widget = Gtk.Label(label=f"Cell {i}")
            widget.get_accessible()
            rows.add(widget)
    for start in range(0, 0 if flat else count, per_row):
        row = Gtk.Box(orientation=Gtk.Orientation.HORIZONTAL, spacing=4)
        for i in range(start, min(count, start + per_row)):
            label = Gtk.Label(label=f"Cell {i}")
            # Every widget's accessible exists, as once any assistive tool has looked at it.
            label.get_accessible()
            row.add(label)
        rows.add(row)
    beats = [0]

    def beat():
        beats[0] += 1
        report(beat=beats[0], at=time.monotonic())
        return True

    window.connect("map-event", lambda *_: report(ready=True) or False)
    window.show_all()
    GLib.timeout_add(BEAT_MS, beat)
    Gtk.main()


if __name__ == "__main__":
    main()
