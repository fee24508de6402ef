#!/usr/bin/python3
"""A small GTK3 application that the Linux end-to-end tests drive.

It reports every change of its own state as one JSON object per line on standard output, so
that a test checks what the application saw, never what the helper said it did:

  {"ready": true}                      the main window is mapped
  {"clicks": N}                        the "Press me" button was activated
  {"entry": TEXT}                      the name entry's text changed
  {"submitted": TEXT}                  Enter was pressed in the name entry
  {"passwordLength": N}                the password entry changed (its text is never printed)
  {"checked": BOOL}                    the "Remember me" check box toggled
  {"scroll": VALUE}                    the scrolled text's vertical offset, in pixels
  {"selection": [START, END]}          the selected stretch of the notes text view
  {"menu": LABEL}                      a context menu item was chosen
  {"doubleClicks": N}                  the "Double-click me" area got a double click
  {"volume": VALUE}                    the "Volume" slider moved
  {"window": TITLE}                    a second window was opened
  {"appeared": true}                   the delayed label was added
  {"focus": NAME}                      the keyboard focus moved to a named widget
  {"disabled": TEXT}                   the disabled entry's text changed
  {"readOnly": TEXT}                   the read-only entry's text changed
  {"email": TEXT}                      the entry labelled "Email" (by a label after it) changed
  {"palette": true}                    the palette window asked for is mapped
  {"palettePressed": [X, Y]}           a pointer button went down on the palette

It reads commands from standard input, one JSON object per line:

  {"palette": [X, Y, W, H]}            opens a palette of its own, kept above every window and
                                       never focused, at X Y with size W H
"""

import json
import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gtk, Gdk  # noqa: E402

NOTES = "\n".join(f"Line {n} of the scrolled notes" for n in range(1, 201))


def report(**state):
    sys.stdout.write(json.dumps(state) + "\n")
    sys.stdout.flush()


def named(widget, name):
    widget.get_accessible().set_name(name)
    widget.set_name(name)
    widget.connect("focus-in-event", lambda *_: report(focus=name) or False)
    return widget


class Fixture(Gtk.Application):
    def __init__(self):
        super().__init__(application_id="dev.quelt.Fixture")
        GLib.set_prgname("quelt-fixture")
        GLib.set_application_name("Quelt Fixture")
        self.clicks = 0
        self.double_clicks = 0
        self.window = None

    def do_activate(self):
        if self.window:
            return
        win = Gtk.ApplicationWindow(application=self, title="Quelt Fixture")
        win.set_default_size(520, 700)
        self.window = win
        box = Gtk.Box(orientation=Gtk.Orientation.VERTICAL, spacing=6, margin=12)
        win.add(box)
        self.box = box

        button = named(Gtk.Button(label="Press me"), "Press me")
        button.connect("clicked", self.on_clicked)
        box.add(button)
        self.counter = Gtk.Label(label="Clicks: 0")
        box.add(self.counter)

        entry = named(Gtk.Entry(), "Name")
        entry.connect("changed", lambda e: report(entry=e.get_text()))
        entry.connect("activate", lambda e: report(submitted=e.get_text()))
        box.add(entry)

        password = named(Gtk.Entry(visibility=False), "Password")
        password.connect("changed", lambda e: report(passwordLength=len(e.get_text())))
        box.add(password)

        # Entries no user could type into: one disabled, one read-only.
        locked_row = Gtk.Box(orientation=Gtk.Orientation.HORIZONTAL, spacing=6)
        disabled = named(Gtk.Entry(text="fixed"), "Disabled")
        disabled.set_sensitive(False)
        disabled.connect("changed", lambda e: report(disabled=e.get_text()))
        read_only = named(Gtk.Entry(text="fixed", editable=False), "Read-only")
        read_only.connect("changed", lambda e: report(readOnly=e.get_text()))
        locked_row.add(disabled)
        locked_row.add(read_only)
        box.add(locked_row)

        # A field named only by its label (LABELLED_BY), which comes after it in the tree.
        email_row = Gtk.Box(orientation=Gtk.Orientation.HORIZONTAL, spacing=6)
        email = Gtk.Entry()
        email.connect("changed", lambda e: report(email=e.get_text()))
        email_label = Gtk.Label(label="Email")
        email_label.set_mnemonic_widget(email)
        email_row.add(email)
        email_row.add(email_label)
        box.add(email_row)

        check = named(Gtk.CheckButton(label="Remember me"), "Remember me")
        check.connect("toggled", lambda c: report(checked=c.get_active()))
        box.add(check)

        scale = named(Gtk.Scale.new_with_range(Gtk.Orientation.HORIZONTAL, 0, 100, 1), "Volume")
        scale.set_value(50)
        scale.set_draw_value(False)
        scale.connect("value-changed", lambda s: report(volume=s.get_value()))
        box.add(scale)

        scrolled = Gtk.ScrolledWindow()
        scrolled.set_size_request(-1, 160)
        scrolled.set_policy(Gtk.PolicyType.NEVER, Gtk.PolicyType.ALWAYS)
        notes = named(Gtk.TextView(), "Notes")
        notes.get_buffer().set_text(NOTES)
        notes.get_buffer().connect("notify::has-selection", self.on_selection)
        notes.get_buffer().connect("mark-set", self.on_mark)
        scrolled.add(notes)
        scrolled.get_vadjustment().connect(
            "value-changed", lambda a: report(scroll=a.get_value()))
        box.add(scrolled)

        menu_area = Gtk.EventBox()
        menu_area.add(Gtk.Label(label="Right-click for menu"))
        menu_area.connect("button-press-event", self.on_menu_area)
        box.add(menu_area)

        double_area = Gtk.EventBox()
        double_area.add(Gtk.Label(label="Double-click me"))
        double_area.connect("button-press-event", self.on_double_area)
        box.add(double_area)

        second = named(Gtk.Button(label="Open second window"), "Open second window")
        second.connect("clicked", self.on_second)
        box.add(second)

        later = named(Gtk.Button(label="Show later"), "Show later")
        later.connect("clicked", self.on_later)
        box.add(later)

        win.connect("map-event", lambda *_: report(ready=True) or False)
        win.show_all()
        GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()),
                          GLib.IO_IN | GLib.IO_HUP, self.on_command)

    def on_command(self, channel, condition):
        line = channel.readline()
        if not line:
            return False
        command = json.loads(line)
        if "palette" in command:
            self.open_palette(*command["palette"])
        return True

    def open_palette(self, x, y, width, height):
        palette = Gtk.Window(title="Quelt Palette")
        palette.set_decorated(False)
        palette.set_keep_above(True)
        palette.set_accept_focus(False)
        palette.set_focus_on_map(False)
        palette.set_default_size(width, height)
        palette.move(x, y)
        area = Gtk.EventBox()
        area.add(Gtk.Label(label="Palette"))
        area.add_events(Gdk.EventMask.BUTTON_PRESS_MASK)
        area.connect("button-press-event",
                     lambda _w, e: report(palettePressed=[round(e.x), round(e.y)]) or True)
        palette.add(area)
        palette.connect("map-event", lambda *_: report(palette=True) or False)
        self.add_window(palette)
        palette.show_all()
        self.palette = palette

    def on_clicked(self, _button):
        self.clicks += 1
        self.counter.set_text(f"Clicks: {self.clicks}")
        report(clicks=self.clicks)

    def on_selection(self, buffer, _param):
        self.on_mark(buffer, None, None)

    def on_mark(self, buffer, _iter, _mark):
        bounds = buffer.get_selection_bounds()
        if bounds:
            report(selection=[bounds[0].get_offset(), bounds[1].get_offset()])

    def on_menu_area(self, widget, event):
        if event.button != Gdk.BUTTON_SECONDARY:
            return False
        menu = Gtk.Menu()
        for label in ("Copy", "Paste", "Delete"):
            item = Gtk.MenuItem(label=label)
            item.connect("activate", lambda _i, text=label: report(menu=text))
            menu.append(item)
        menu.show_all()
        menu.popup_at_pointer(event)
        self.menu = menu  # keeps it alive while it is open
        return True

    def on_double_area(self, _widget, event):
        if event.type == Gdk.EventType._2BUTTON_PRESS:
            self.double_clicks += 1
            report(doubleClicks=self.double_clicks)
        return False

    def on_second(self, _button):
        win = Gtk.Window(title="Second Window")
        win.set_default_size(300, 200)
        box = Gtk.Box(orientation=Gtk.Orientation.VERTICAL, spacing=6, margin=12)
        box.add(Gtk.Label(label="Second window body"))
        close = named(Gtk.Button(label="Close"), "Close")
        close.connect("clicked", lambda _b: win.destroy())
        box.add(close)
        win.add(box)
        win.set_transient_for(None)
        self.add_window(win)
        win.show_all()
        report(window="Second Window")

    def on_later(self, _button):
        def add():
            self.box.add(Gtk.Label(label="Appeared"))
            self.box.show_all()
            report(appeared=True)
            return False

        GLib.timeout_add(300, add)


if __name__ == "__main__":
    sys.exit(Fixture().run([sys.argv[0]]))
