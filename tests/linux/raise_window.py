#!/usr/bin/python3
"""Brings the window of a process to the front, as a user's shell does with `wmctrl -a`: the
window manager's client list (xprop) names the window, GDK asks the window manager to
activate it (_NET_ACTIVE_WINDOW). Usage: raise_window.py PID. Exits 1 when the process has no
managed window.

The agent-task check uses it where the MCP server has no tool to switch applications.
"""
import subprocess
import sys

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("GdkX11", "3.0")
from gi.repository import Gdk, GdkX11  # noqa: E402


def xprop(*arguments):
    return subprocess.run(["xprop", *arguments], capture_output=True, text=True,
                          timeout=10).stdout


def window_of(pid):
    listed = xprop("-root", "_NET_CLIENT_LIST").split("#")[-1]
    for word in listed.replace(",", " ").split():
        if not word.startswith("0x"):
            continue
        owner = xprop("-id", word, "_NET_WM_PID")
        if "=" in owner and int(owner.split("=")[-1]) == pid:
            return int(word, 16)
    return None


def main():
    window = window_of(int(sys.argv[1]))
    if window is None:
        return 1
    Gdk.init([])
    display = Gdk.Display.get_default()
    GdkX11.X11Window.foreign_new_for_display(display, window).focus(Gdk.CURRENT_TIME)
    display.flush()
    return 0


if __name__ == "__main__":
    sys.exit(main())
