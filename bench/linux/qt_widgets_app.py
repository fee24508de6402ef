#!/usr/bin/python3
"""A Qt 5 window of COUNT (default 300) widgets: labels, line edits and buttons in turn, in a
grid. Reports {"ready": true} once the window is shown."""

import json
import os
import sys

os.environ.setdefault("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1")
os.environ.setdefault("QT_QPA_PLATFORM", "xcb")

from PyQt5.QtCore import QTimer  # noqa: E402
from PyQt5.QtWidgets import (QApplication, QGridLayout, QLabel, QLineEdit,  # noqa: E402
                             QPushButton, QWidget)


def main():
    count = int(sys.argv[1]) if len(sys.argv) > 1 else 300
    app = QApplication(sys.argv[:1])
    window = QWidget()
    window.setWindowTitle("Quelt Qt Widgets")
    grid = QGridLayout(window)
    makers = (lambda i: QLabel(f"Label {i}"), lambda i: QLineEdit(f"Text {i}"),
              lambda i: QPushButton(f"Button {i}"))
    for i in range(count):
        grid.addWidget(makers[i % 3](i), i // 15, i % 15)
    window.resize(1200, 700)
    window.show()
    QTimer.singleShot(0, lambda: (sys.stdout.write(json.dumps({"ready": True}) + "\n"),
                                  sys.stdout.flush()))
    sys.exit(app.exec_())


if __name__ == "__main__":
    main()
