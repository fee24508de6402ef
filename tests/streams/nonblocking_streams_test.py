#!/usr/bin/env python3
"""Both executables on non-blocking standard streams, as an event-loop parent hands them over:
input that is not there yet is waited for, not taken as its end, and output that does not fit
the pipe yet is waited out, not dropped.

usage: nonblocking_streams_test.py SIMULATOR HELPER
"""
import array
import fcntl
import json
import os
import subprocess
import sys
import tempfile
import termios
import time
import unittest

EXECUTABLES = {}
PIPE_BYTES = 4096  # the smallest pipe: a few responses fill it


def nonblocking_pipe():
    read_end, write_end = os.pipe()
    fcntl.fcntl(write_end, fcntl.F_SETPIPE_SZ, PIPE_BYTES)
    return read_end, write_end


def set_nonblocking(fd):
    fcntl.fcntl(fd, fcntl.F_SETFL, fcntl.fcntl(fd, fcntl.F_GETFL) | os.O_NONBLOCK)


def state(pid):
    """The process state letter from /proc; "Z" or "X" once it has ended."""
    try:
        with open(f"/proc/{pid}/stat") as stat:
            return stat.read().rsplit(")", 1)[1].split()[0]
    except FileNotFoundError:
        return "X"


def wait_for(condition, what, seconds=10):
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out waiting for {what}")
        time.sleep(0.005)


class Child:
    """An executable whose stdin and stdout are non-blocking pipes (the flag lives on the child's
    ends; the test's own ends block)."""

    def __init__(self, argv):
        in_read, self.stdin = os.pipe()
        self.stdout, out_write = nonblocking_pipe()
        set_nonblocking(in_read)
        set_nonblocking(out_write)
        self.process = subprocess.Popen(argv, stdin=in_read, stdout=out_write,
                                        env={"PATH": "/usr/bin:/bin"})
        os.close(in_read)
        os.close(out_write)
        self.pending = b""

    def send(self, text):
        os.write(self.stdin, text.encode())

    def read_line(self):
        while b"\n" not in self.pending:
            chunk = os.read(self.stdout, 1 << 16)
            if not chunk:
                raise AssertionError(f"output ended early: {self.pending[:200]!r}")
            self.pending += chunk
        line, self.pending = self.pending.split(b"\n", 1)
        return json.loads(line)

    def unread_bytes(self):
        count = array.array("i", [0])
        fcntl.ioctl(self.stdout, termios.FIONREAD, count)
        return count[0]

    def close(self):
        os.close(self.stdin)
        rest = b""
        while chunk := os.read(self.stdout, 1 << 16):
            rest += chunk
        os.close(self.stdout)
        return self.pending + rest, self.process.wait(timeout=10)


class NonBlockingStreams(unittest.TestCase):
    def executables(self):
        desktop = tempfile.NamedTemporaryFile("w", suffix=".json", delete=False)
        desktop.write("{}")
        desktop.close()
        self.addCleanup(os.unlink, desktop.name)
        return (("simulator", [EXECUTABLES["sim"], desktop.name]),
                ("helper", [EXECUTABLES["helper"]]))

    def test_input_not_yet_written_is_waited_for(self):
        for name, argv in self.executables():
            with self.subTest(name):
                child = Child(argv)
                child.send('{"id":"1","method":"stop"}\n')
                self.assertEqual(child.read_line()["id"], "1")
                # Now it reads again and finds nothing there yet: it must wait, not end.
                wait_for(lambda: state(child.process.pid) in "SZX", "the next read")
                self.assertNotIn(state(child.process.pid), "ZX", "ended on an empty pipe")
                child.send('{"id":"2","method":"stop"}\n')
                self.assertEqual(child.read_line()["id"], "2")
                rest, status = child.close()
                self.assertEqual((rest, status), (b"", 0))

    def test_output_that_does_not_fit_yet_is_waited_out(self):
        count = 200  # far more than the pipe holds
        for name, argv in self.executables():
            with self.subTest(name):
                child = Child(argv)
                child.send("".join(f'{{"id":"{i}","method":"readiness"}}\n' for i in range(count)))
                # Let the pipe fill before reading anything: it has no room for another
                # response (each is well under 1 KB), so every later write finds it full.
                wait_for(lambda: child.unread_bytes() > PIPE_BYTES - 1024
                         or state(child.process.pid) in "ZX", "a full pipe")
                rest, status = child.close()
                lines = rest.decode().splitlines()
                self.assertEqual(status, 0)
                self.assertEqual([json.loads(line)["id"] for line in lines],
                                 [str(i) for i in range(count)])


if __name__ == "__main__":
    EXECUTABLES["sim"], EXECUTABLES["helper"] = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1])
