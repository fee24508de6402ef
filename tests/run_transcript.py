#!/usr/bin/env python3
"""Pipes a request file into a real executable and compares what comes back.

A transcript directory holds:
  requests.jsonl   one request line per line, sent as they stand (a final line may lack LF)
  expected.jsonl   the expected responses, one per line, in order
  desktop.json     the simulated desktop; without it the product helper is run instead
  events.jsonl     optional: the expected event log of the simulator
  files.json       optional: {"desktop", "requests"} paths relative to the repository root, used
                   in place of the files above (so the shipped example is tested as it stands)

Expected values may use placeholders: "<uuid>" (upper-case UUID v4), "<datetime>"
(YYYY-MM-DDThh:mm:ssZ), "<string>" (any string), "<png-base64>" (Base64 of a PNG file) and
"<any>". Objects compare without regard to key order. Every response is also checked against
the protocol schema when schema/validate.py and python3-jsonschema are available.
"""
import argparse
import base64
import json
import os
import re
import subprocess
import sys
import tempfile

UUID = re.compile(r"^[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}$")
DATETIME = re.compile(r"^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}Z$")


def matches(expected, actual, path, problems):
    if isinstance(expected, str) and expected.startswith("<") and expected.endswith(">"):
        ok = {
            "<any>": lambda v: True,
            "<string>": lambda v: isinstance(v, str),
            "<uuid>": lambda v: isinstance(v, str) and UUID.match(v) is not None,
            "<datetime>": lambda v: isinstance(v, str) and DATETIME.match(v) is not None,
            "<png-base64>": lambda v: isinstance(v, str)
            and base64.b64decode(v, validate=True).startswith(b"\x89PNG\r\n\x1a\n"),
        }.get(expected)
        if ok is not None:
            if not ok(actual):
                problems.append(f"{path}: {actual!r} is not {expected}")
            return
    if isinstance(expected, dict):
        if not isinstance(actual, dict):
            problems.append(f"{path}: expected an object, got {actual!r}")
            return
        for key in sorted(set(expected) | set(actual)):
            if key not in actual:
                problems.append(f"{path}.{key}: missing")
            elif key not in expected:
                problems.append(f"{path}.{key}: unexpected {actual[key]!r}")
            else:
                matches(expected[key], actual[key], f"{path}.{key}", problems)
        return
    if isinstance(expected, list):
        if not isinstance(actual, list) or len(actual) != len(expected):
            problems.append(f"{path}: expected {json.dumps(expected)}, got {json.dumps(actual)}")
            return
        for i, (e, a) in enumerate(zip(expected, actual)):
            matches(e, a, f"{path}[{i}]", problems)
        return
    if type(expected) is not type(actual) and not (
        isinstance(expected, (int, float)) and isinstance(actual, (int, float))
        and not isinstance(expected, bool) and not isinstance(actual, bool)
    ):
        problems.append(f"{path}: expected {expected!r}, got {actual!r}")
    elif expected != actual:
        problems.append(f"{path}: expected {expected!r}, got {actual!r}")


def load_validator(root):
    schema_dir = os.path.join(root, "schema")
    if not os.path.exists(os.path.join(schema_dir, "validate.py")):
        return None
    sys.path.insert(0, schema_dir)
    try:
        from validate import validate_response  # noqa: E402
    except ImportError:
        return None
    return validate_response


def read_lines(path):
    with open(path, "rb") as f:
        return [line for line in f.read().split(b"\n") if line.strip()]


def run(args):
    case = args.case
    requests_path = os.path.join(case, "requests.jsonl")
    desktop = os.path.join(case, "desktop.json")
    files = os.path.join(case, "files.json")
    if os.path.exists(files):
        with open(files) as f:
            links = json.load(f)
        desktop = os.path.join(args.root, links["desktop"])
        requests_path = os.path.join(args.root, links["requests"])
    expected = [json.loads(line) for line in read_lines(os.path.join(case, "expected.jsonl"))]
    with open(requests_path, "rb") as f:
        request_bytes = f.read()

    with tempfile.TemporaryDirectory() as tmp:
        events_path = os.path.join(tmp, "events.jsonl")
        if os.path.exists(desktop):
            command = [args.sim, desktop, "--events", events_path]
        else:
            command = [args.helper]
        # The product helper must not find a real desktop session of whoever runs the tests.
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS")}
        proc = subprocess.run(command, input=request_bytes, capture_output=True, timeout=120, env=env)
        events = read_lines(events_path) if os.path.exists(events_path) else []

    problems = []
    if proc.returncode != 0:
        problems.append(f"exit status {proc.returncode}; stderr: {proc.stderr.decode(errors='replace')}")
    if proc.stderr and proc.returncode == 0:
        problems.append(f"unexpected stderr: {proc.stderr.decode(errors='replace')}")
    if not proc.stdout.endswith(b"\n") and proc.stdout:
        problems.append("the last response line has no line feed")
    lines = [line for line in proc.stdout.split(b"\n") if line]
    responses = []
    for i, line in enumerate(lines):
        try:
            responses.append(json.loads(line))
        except ValueError as e:
            problems.append(f"response {i + 1} is not JSON ({e}): {line[:200]!r}")
            responses.append(None)
    if len(responses) != len(expected):
        problems.append(f"{len(responses)} responses, expected {len(expected)}")
    validate = load_validator(args.root)
    for i, (e, a) in enumerate(zip(expected, responses)):
        matches(e, a, f"response[{i + 1}]", problems)
        if validate is not None and a is not None:
            try:
                validate(a)
            except Exception as err:  # the validator's own error types vary
                problems.append(f"response[{i + 1}] breaks the schema: {err}")

    expected_events_path = os.path.join(case, "events.jsonl")
    if os.path.exists(expected_events_path):
        expected_events = [json.loads(line) for line in read_lines(expected_events_path)]
        actual_events = [json.loads(line) for line in events]
        if len(actual_events) != len(expected_events):
            problems.append(f"{len(actual_events)} events, expected {len(expected_events)}")
        for i, (e, a) in enumerate(zip(expected_events, actual_events)):
            matches(e, a, f"event[{i + 1}]", problems)
        if len(actual_events) != len(expected_events):
            problems.append("actual events:\n  " + "\n  ".join(l.decode() for l in events))

    if problems:
        print(f"FAIL {case}")
        for p in problems:
            print("  " + p)
        return 1
    print(f"ok {case}: {len(responses)} responses")
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--sim", required=True)
    parser.add_argument("--helper", required=True)
    parser.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser.add_argument("case")
    sys.exit(run(parser.parse_args()))


if __name__ == "__main__":
    main()
