#!/usr/bin/python3
"""A small Qt 5 form that the Linux end-to-end tests drive: a Name field, a Password field
holding a secret, a Subscribe check box and a Send button that writes "Status: sent NAME"
into a status line. "--main-window" builds it in a QMainWindow, otherwise in a plain
top-level QWidget.

It reports every change of its own state as one JSON object per line on standard output:

  {"ready": true}              the window is shown
  {"name": TEXT}               the Name field's text changed
  {"passwordLength": N}        the Password field changed (its text is never printed)
  {"checked": BOOL}            the Subscribe check box toggled
  {"font": TEXT}               the Font combo box chose another font
  {"status": TEXT}             Send was pressed; TEXT is the new status line
"""

import json
import os
import sys

os.environ.setdefault("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1")
os.environ.setdefault("QT_QPA_PLATFORM", "xcb")

from PyQt5.QtCore import QTimer  # noqa: E402
from PyQt5.QtWidgets import (QApplication, QCheckBox, QComboBox, QLabel,  # noqa: E402
                             QLineEdit, QMainWindow, QPushButton, QVBoxLayout, QWidget)

SECRET = "hunter2-secret"
TITLE = "Quelt Qt Form"
FONTS = ["Arial", "Courier", "Helvetica", "Times"]


def report(**state):
    sys.stdout.write(json.dumps(state) + "\n")
    sys.stdout.flush()


def build_form(parent):
    layout = QVBoxLayout(parent)
    name = QLineEdit(parent)
    name.setAccessibleName("Name")
    name.textChanged.connect(lambda text: report(name=text))
    password = QLineEdit(parent)
    password.setAccessibleName("Password")
    password.setEchoMode(QLineEdit.Password)
    password.setText(SECRET)
    password.textChanged.connect(lambda text: report(passwordLength=len(text)))
    subscribe = QCheckBox("Subscribe", parent)
    subscribe.toggled.connect(lambda on: report(checked=on))
    # A closed combo box's list stays in the accessibility tree, hidden.
    font = QComboBox(parent)
    font.setAccessibleName("Font")
    font.addItems(FONTS)
    font.currentTextChanged.connect(lambda text: report(font=text))
    send = QPushButton("Send", parent)
    status = QLabel("Status: idle", parent)

    def on_send():
        status.setText(f"Status: sent {name.text()}")
        report(status=status.text())

    send.clicked.connect(on_send)
    for widget in (QLabel("Name", parent), name, QLabel("Password", parent), password, subscribe,
                   font, send, status):
        layout.addWidget(widget)
    return parent


def main():
    app = QApplication([sys.argv[0]])
    app.setApplicationName("quelt-qt-form")
    if "--main-window" in sys.argv:
        window = QMainWindow()
        window.setCentralWidget(build_form(QWidget(window)))
    else:
        window = build_form(QWidget())
    window.setWindowTitle(TITLE)
    window.resize(420, 360)
    window.show()
    QTimer.singleShot(0, lambda: report(ready=True))
    return app.exec_()


if __name__ == "__main__":
    sys.exit(main())
