"""Runs one suite of Linux end-to-end cases with unittest; exits 77 (a CTest skip) when the
GTK3 runtime or PyGObject are not installed (scripts/install-linux-desktop.sh)."""
import importlib
import os
import sys
import unittest

SKIP = 77


def main():
    suite = sys.argv[1]
    try:
        import gi
        gi.require_version("Gtk", "3.0")
        from gi.repository import Gio, Gtk  # noqa: F401
    except (ImportError, ValueError) as error:
        print(f"skipped: {error} (install with scripts/install-linux-desktop.sh)")
        return SKIP
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    module = importlib.import_module(suite)
    result = unittest.TextTestRunner(verbosity=2).run(
        unittest.defaultTestLoader.loadTestsFromModule(module))
    if result.testsRun == 0 or len(result.skipped) == result.testsRun:
        return SKIP
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
