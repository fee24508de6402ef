#!/usr/bin/env bash
# Installs what the Linux desktop backend builds on and what its tests run against: the
# accessibility, X11, XTest and XShm libraries, a virtual X server, a window manager, the
# session bus, the GTK3 fixture's runtime and Debian's pyatspi. Idempotent; run as root.
set -euo pipefail
packages=(
  pkg-config libglib2.0-dev libatspi2.0-dev                 # accessibility client; GIO launches desktop entries
  libx11-dev libxtst-dev libxext-dev libxrandr-dev         # Xlib, XTest, XShm, RandR
  libxres-dev                                              # X-Resource: a window's real process
  xvfb openbox x11-utils                                   # private desktop for the tests
  dbus dbus-bin libglib2.0-bin at-spi2-core                # session bus, accessibility bus
  python3 python3-gi gir1.2-gtk-3.0 gir1.2-atspi-2.0       # the GTK3 fixture application
  python3-dbus                                             # the fake accessibility applications
  python3-pyatspi                                          # independent reads; benchmark baseline
  gtk-3-examples                                           # gtk3-widget-factory
  fonts-dejavu-core                                        # text rendering in the fixture
  python3-pyqt5                                            # the Qt 5 fixture application
  chromium firefox-esr                                     # the browser fixtures
)
bash "$(dirname "$0")/apt-install-missing.sh" --no-install-recommends "${packages[@]}"
