"""Capture-only observe on a real 4K X desktop: helpers side by side in one run, each request
{"maxNodes": 1, "includeScreenCapture": true} timed from writing it to reading its response,
and the same without the capture, so the capture's own share shows. The screen shows the
capture benchmark's UI-like picture full-screen (a window of this script's own).

Helpers are taken in turn within each round (paired runs); the figures are medians.
Run: bench/linux/run-capture-bench.sh HELPER [HELPER...]
"""
import json
import os
import select
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "linux"))
import harness  # noqa: E402

SHOW = r'''
import sys, gi
gi.require_version("Gtk", "3.0")
from gi.repository import Gtk, GLib
window = Gtk.Window(title="picture")
window.add(Gtk.Image.new_from_file(sys.argv[1]))
window.set_decorated(False)
window.connect("destroy", Gtk.main_quit)
window.show_all()
window.fullscreen()
GLib.timeout_add(500, lambda: (print('{"shown": true}', flush=True), False)[1])
Gtk.main()
'''


def read_line(helper):
    """One response line, read in the pipe's chunks and joined once: a capture's line runs to
    megabytes, and joining as it comes would cost the client more than the helper takes."""
    assert not helper._buffer
    fd = helper.proc.stdout.fileno()
    chunks = []
    while True:
        select.select([fd], [], [], 60)
        chunk = os.read(fd, 1 << 20)
        assert chunk, "the helper closed its output"
        end = chunk.find(b"\n")
        if end >= 0:
            chunks.append(chunk[:end])
            helper._buffer = chunk[end + 1:]
            return b"".join(chunks)
        chunks.append(chunk)


def time_request(helper, request):
    """Milliseconds from writing the request to having read its whole response line; the
    client's parse of the line comes after."""
    helper.next_id += 1
    line = json.dumps({"id": str(helper.next_id), "method": "observe", "request": request})
    start = time.perf_counter()
    helper.proc.stdin.write((line + "\n").encode())
    helper.proc.stdin.flush()
    response = read_line(helper)
    elapsed = (time.perf_counter() - start) * 1000
    assert json.loads(response)["ok"], response[:200]
    return elapsed


def main():
    helpers = sys.argv[2:]
    rounds = int(sys.argv[1])
    width, height = os.environ.get("QUELT_DESKTOP_SIZE", "3840x2160x24").split("x")[:2]
    picture = os.path.join(tempfile.mkdtemp(), "ui.png")
    subprocess.run([os.environ["QUELT_WRITE_UI_SCREEN"], width, height, picture], check=True)
    bus = harness.Bus()
    shown = harness.App([harness.SYSTEM_PYTHON, "-c", SHOW, picture])
    running = []
    try:
        shown.wait_report(lambda report: report.get("shown"), timeout=30, what="the picture")
        harness.wait_active(bus, shown)
        for path in helpers:
            os.environ["QUELT_HELPER"] = path
            running.append(harness.Helper())
            assert running[-1].result("request-permissions")["state"] == "ready"
        with_capture = {"maxNodes": 1, "includeScreenCapture": True}
        without = {"maxNodes": 1}
        for helper in running:  # warm up: connections, first allocation
            helper.result("observe", with_capture, timeout=60)
        samples = [([], []) for _ in running]
        for _ in range(rounds):
            for helper, (captured, plain) in zip(running, samples):
                captured.append(time_request(helper, with_capture))
                plain.append(time_request(helper, without))
        print(f"{width}x{height}, {rounds} rounds, {os.cpu_count()} cores, medians:")
        for path, (captured, plain) in zip(helpers, samples):
            c, p = statistics.median(captured), statistics.median(plain)
            print(f"  {path}: observe with capture {c:.1f} ms, without {p:.1f} ms, "
                  f"capture {c - p:.1f} ms")
    finally:
        for helper in running:
            helper.close()
        shown.close()


if __name__ == "__main__":
    main()
