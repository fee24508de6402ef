#!/usr/bin/env python3
"""quelt-desktop-control started at a terminal says on stderr, in one line, what it expects,
and then serves exactly as it does for a client on pipes: standard output is the same.

usage: terminal_input_test.py HELPER
"""
import os
import subprocess
import sys
import unittest

HELPER = None
REQUESTS = b'{"id":"1","method":"stop"}\n{"id":"2","method":"nope"}\n'


def run_on_terminal():
    """The helper with a pseudo-terminal as stdin: the requests typed, then Ctrl-D."""
    leader, follower = os.openpty()
    try:
        child = subprocess.Popen([HELPER], stdin=follower, stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE)
        os.close(follower)
        os.write(leader, REQUESTS + b"\x04")
        out, err = child.communicate(timeout=60)
        return child.returncode, out, err
    finally:
        os.close(leader)


def run_on_pipe():
    child = subprocess.run([HELPER], input=REQUESTS, capture_output=True, timeout=60)
    return child.returncode, child.stdout, child.stderr


class TerminalInputTest(unittest.TestCase):
    def test_a_terminal_gets_one_line_on_stderr_and_the_same_responses(self):
        status, out, err = run_on_terminal()
        piped_status, piped_out, piped_err = run_on_pipe()
        self.assertEqual((status, piped_status), (0, 0))
        self.assertEqual(out, piped_out)
        self.assertEqual(len(out.splitlines()), 2, out)
        self.assertEqual(piped_err, b"")
        note = err.decode()
        self.assertEqual(note.count("\n"), 1, note)
        self.assertTrue(note.endswith("\n"), note)
        for words in ("JSON lines", "one request per line", "README.md"):
            self.assertIn(words, note)


if __name__ == "__main__":
    HELPER = sys.argv.pop(1)
    unittest.main()
