#!/usr/bin/env python3
"""Observe in a long pipelined stream: the helper against a plain Python helper and the floor,
side by side in one run, on a simulated desktop whose snapshot holds 2000 nodes.

Each sample starts its program, answers one observe to warm it up (start-up and loading the
desktop are not timed), then writes REQUESTS observe requests at once ({"maxNodes": 2000}, no
capture) and times from the first write to the last response line read. A figure is the wall
time per observe; the medians of ROUNDS rounds are printed, each round running every program
once, one after the other (paired runs).

- helper: quelt-desktop-sim, the helper's request loop on the simulated desktop.
- python: this file with --peer: reads the same desktop file and answers each observe by
  walking it and writing the result with json.dumps (the same key order, escaping and number
  forms, so the same bytes but for the observation id).
- floor: this file with --floor: answers each request with the helper's response bytes,
  appended as text to a fresh buffer and written to the pipe.
- floor-wide: the floor with its stdout pipe enlarged to 1 MiB, as the helper enlarges its
  own, so that writing a response returns while the reader still reads it.

The peak resident memory of one 2000-node observe is the helper's maximum RSS over a run that
answers a single observe, beside that of a run that answers a single readiness request.

Build the helper for it in Release:
  cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUELT_TESTS=OFF \\
    -DQUELT_BENCHMARKS=OFF && cmake --build build-release -j 3 --target quelt-desktop-sim
Run: bench/observe_stream.py [--sim build-release/quelt-desktop-sim] [--baseline OTHER-SIM]
     [--requests 200] [--rounds 7]
"""
import argparse
import datetime
import fcntl
import json
import os
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import uuid

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
GOAL_FLOOR_RATIO = 2.0
GOAL_PYTHON_RATIO = 5.0
REQUEST = {"maxNodes": 2000}
WIDE_PIPE_BYTES = 1 << 20  # what the helper asks for on its stdout


def large_desktop():
    """A mail window: a toolbar with a search and a password field, and a table of 60 rows of
    10 cells, each a text, an image and a button (2400 and more elements)."""
    rows = []
    for r in range(60):
        cells = []
        for c in range(10):
            x, y = 20 + c * 90, 80 + r * 24
            cells.append({"role": "AXCell", "frame": [x, y, 90, 24], "children": [
                {"role": "AXStaticText", "value": "Row %d / column %d" % (r, c),
                 "frame": [x + 2, y + 2, 60, 20]},
                {"role": "AXImage", "description": "Status icon", "frame": [x + 70, y + 4, 16, 16]},
                {"role": "AXButton", "title": "Open \"item\" \u2192", "actions": ["AXPress"],
                 "frame": [x + 60.5, y + 4, 8, 16]}]})
        rows.append({"role": "AXRow", "frame": [20, 80 + r * 24, 900, 24], "children": cells})
    window = {"label": "window", "role": "AXWindow", "title": "Inbox \u2014 1,204 messages",
              "frame": [0, 25, 1440, 875], "children": [
                  {"role": "AXToolbar", "children": [
                      {"role": "AXTextField", "subrole": "AXSearchField",
                       "value": "from:someone@example.com"},
                      {"role": "AXTextField", "subrole": "AXSecureTextField", "value": "x"}]},
                  {"role": "AXTable", "children": rows}]}
    return {"clock": {"start": "2026-01-01T09:00:00Z"},
            "applications": [{"pid": 731, "name": "Mail", "bundleIdentifier": "com.example.mail",
                              "element": {"attributes": {"AXFocusedWindow": {"ref": "window"}},
                                          "children": [window]}}]}


# --- the Python peer ---------------------------------------------------------------------

def peer(desktop_path):
    """A plain Python helper for the observe method on a desktop file."""
    with open(desktop_path, encoding="utf-8") as f:
        desktop = json.load(f)
    app = desktop["applications"][0]
    pid = app["pid"]
    labels = {}

    def index(element):
        if "label" in element:
            labels[element["label"]] = element
        for child in element.get("children", []):
            index(child)

    index(app["element"])
    root = labels[app["element"]["attributes"]["AXFocusedWindow"]["ref"]]
    start = datetime.datetime.fromisoformat(desktop["clock"]["start"].replace("Z", "+00:00"))

    def secret(text):
        text = text.lower()
        return "secure" in text or "password" in text

    def node(element, path, counter, limit):
        counter[0] += 1
        role = element.get("role")
        sensitive = secret(role or "") or secret(element.get("subrole", ""))
        record = {"id": "ax:%d:%s" % (pid, path), "role": role or "unknown",
                  "enabled": element.get("enabled", True), "focused": element.get("focused", False),
                  "sensitive": sensitive, "children": []}
        title = element.get("title", element.get("description"))
        if isinstance(title, str):
            record["title"] = title
        value = element.get("value")
        if not sensitive and isinstance(value, str):
            record["value"] = value
        frame = element.get("frame")
        if frame:
            record["bounds"] = {"x": frame[0], "y": frame[1], "width": frame[2], "height": frame[3]}
        if counter[0] >= limit:
            return record
        for i, child in enumerate(element.get("children", [])):
            record["children"].append(node(child, "%s/%d" % (path, i), counter, limit))
            if counter[0] >= limit:
                break
        return record

    out = sys.stdout.buffer
    for line in sys.stdin.buffer:
        envelope = json.loads(line)
        request = envelope.get("request", {})
        limit = request.get("maxNodes", 400)
        limit = min(max(limit if isinstance(limit, int) else 400, 1), 2000)
        result = {"schema": "quelt.desktop-control.v1",
                  "observationId": str(uuid.uuid4()).upper(),
                  "capturedAt": start.strftime("%Y-%m-%dT%H:%M:%SZ"),
                  "foregroundApplication": app.get("name") or app.get("bundleIdentifier")
                  or "Unknown application",
                  "foregroundProcessId": pid,
                  "capabilities": ["accessibility-tree", "input-injection", "action-verification"]}
        if "bundleIdentifier" in app:
            result["foregroundBundleIdentifier"] = app["bundleIdentifier"]
        if isinstance(root.get("title"), str):
            result["windowTitle"] = root["title"]
        result["accessibilityTree"] = node(root, "focused-window", [0], limit)
        response = {"id": envelope["id"], "ok": True, "result": result}
        text = json.dumps(response, ensure_ascii=False, separators=(",", ":"), sort_keys=True)
        out.write(text.replace("/", "\\/").encode("utf-8") + b"\n")
        out.flush()


def floor(response_path, wide_pipe):
    """Answers every request line with the same prepared response bytes, copied anew; with
    wide_pipe, through a stdout pipe enlarged as the helper enlarges its own."""
    with open(response_path, "rb") as f:
        response = f.read()
    out = sys.stdout.buffer
    if wide_pipe:
        try:
            fcntl.fcntl(sys.stdout.fileno(), fcntl.F_SETPIPE_SZ, WIDE_PIPE_BYTES)
        except OSError:
            pass
    for _ in sys.stdin.buffer:
        line = bytearray()
        line += response
        out.write(line)
        out.flush()


# --- the driver --------------------------------------------------------------------------

def request_line(i):
    return json.dumps({"id": str(i), "method": "observe", "request": REQUEST}) + "\n"


def peak_rss_kib(pid):
    """The process's peak resident set (VmHWM); read from /proc because the rusage of a child
    counts the memory of the process it was forked from."""
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def stream(command, requests):
    """Seconds per observe over the pipelined stream, the last response line, and the
    child's peak RSS in KiB."""
    child = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE, bufsize=0)
    reader = os.fdopen(child.stdout.fileno(), "rb", buffering=1 << 20, closefd=False)
    child.stdin.write(request_line(0).encode())
    warm = reader.readline()
    assert b'"ok":true' in warm[:40], warm[:200]
    payload = "".join(request_line(i) for i in range(1, requests + 1)).encode()
    writer = threading.Thread(target=child.stdin.write, args=(payload,))
    began = time.perf_counter()
    writer.start()
    last = b""
    for _ in range(requests):
        last = reader.readline()
    elapsed = time.perf_counter() - began
    writer.join()
    peak = peak_rss_kib(child.pid)
    child.stdin.close()
    assert child.wait() == 0
    return elapsed / requests, last, peak


def peak_rss(command, line):
    """The peak RSS in KiB of a fresh process that has answered one request line."""
    child = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE, bufsize=0)
    child.stdin.write(line.encode())
    reader = os.fdopen(child.stdout.fileno(), "rb", closefd=False)
    reader.readline()
    peak = peak_rss_kib(child.pid)
    child.stdin.close()
    assert child.wait() == 0
    return peak


def without_id(line):
    response = json.loads(line)
    response["id"] = ""
    response["result"]["observationId"] = ""
    return response


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--sim", default=os.path.join(ROOT, "build-release", "quelt-desktop-sim"))
    parser.add_argument("--baseline", help="another quelt-desktop-sim to measure beside it")
    parser.add_argument("--requests", type=int, default=200)
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--peer", help=argparse.SUPPRESS)
    parser.add_argument("--floor", help=argparse.SUPPRESS)
    parser.add_argument("--wide-pipe", action="store_true", help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.peer:
        return peer(args.peer)
    if args.floor:
        return floor(args.floor, args.wide_pipe)

    with tempfile.TemporaryDirectory() as tmp:
        desktop_path = os.path.join(tmp, "desktop.json")
        with open(desktop_path, "w", encoding="utf-8") as f:
            json.dump(large_desktop(), f)
        programs = {"helper": [args.sim, desktop_path]}
        if args.baseline:
            programs["baseline"] = [args.baseline, desktop_path]
        programs["python"] = [sys.executable, os.path.abspath(__file__), "--peer", desktop_path]

        # The floor answers with the helper's own bytes; the peer must give the same ones.
        _, helper_line, _ = stream(programs["helper"], 1)
        _, peer_line, _ = stream(programs["python"], 1)
        if without_id(helper_line) != without_id(peer_line) or len(helper_line) != len(peer_line):
            sys.exit("the Python peer's response differs from the helper's")
        nodes = helper_line.count(b'"id":"ax:')
        response_path = os.path.join(tmp, "response.jsonl")
        with open(response_path, "wb") as f:
            f.write(helper_line)
        programs["floor"] = [sys.executable, os.path.abspath(__file__), "--floor", response_path]
        programs["floor-wide"] = programs["floor"] + ["--wide-pipe"]

        samples = {name: [] for name in programs}
        rss = {name: [] for name in programs}
        for _ in range(args.rounds):
            for name, command in programs.items():
                per_observe, _, peak = stream(command, args.requests)
                samples[name].append(per_observe * 1000)
                rss[name].append(peak)
        ms = {name: statistics.median(values) for name, values in samples.items()}

        print("observe, %d nodes, %d bytes per response, %d pipelined requests, median of %d"
              % (nodes, len(helper_line), args.requests, args.rounds))
        print("%-10s %12s %10s %10s %14s" % ("", "ms/observe", "vs floor", "vs helper",
                                            "peak RSS KiB"))
        for name in programs:
            print("%-10s %12.3f %9.2fx %9.2fx %14d" % (name, ms[name], ms[name] / ms["floor"],
                                                      ms[name] / ms["helper"],
                                                      statistics.median(rss[name])))
        to_floor = ms["helper"] / ms["floor"]
        to_wide_floor = ms["helper"] / ms["floor-wide"]
        to_python = ms["python"] / ms["helper"]
        print("goals: helper within %.0fx of the floor: %.2fx %s; at least %.0fx faster than "
              "Python: %.2fx %s" % (GOAL_FLOOR_RATIO, to_floor,
                                    "met" if to_floor <= GOAL_FLOOR_RATIO else "MISSED",
                                    GOAL_PYTHON_RATIO, to_python,
                                    "met" if to_python >= GOAL_PYTHON_RATIO else "MISSED"))
        print("stricter, beside the goals: helper vs the floor through a pipe as wide as the "
              "helper's (floor-wide): %.2fx (%s %.0fx)" % (
                  to_wide_floor, "within" if to_wide_floor <= GOAL_FLOOR_RATIO else "beyond",
                  GOAL_FLOOR_RATIO))

        one_observe = request_line(1)
        readiness = json.dumps({"id": "1", "method": "readiness"}) + "\n"
        print("peak RSS KiB of one 2000-node observe (of one readiness request), median of %d:"
              % args.rounds)
        for name in ("helper", "baseline"):
            if name not in programs:
                continue
            observed = [peak_rss(programs[name], one_observe) for _ in range(args.rounds)]
            idle = [peak_rss(programs[name], readiness) for _ in range(args.rounds)]
            print("%-10s %8d (%d)" % (name, statistics.median(observed), statistics.median(idle)))


if __name__ == "__main__":
    main()
