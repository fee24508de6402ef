#!/usr/bin/env python3
"""Prints requests beside their responses, long strings (such as a capture) shortened."""
import json
import sys


def shorten(value):
    if isinstance(value, str) and len(value) > 96:
        return value[:64] + f"... ({len(value)} characters)"
    if isinstance(value, dict):
        return {k: shorten(v) for k, v in value.items()}
    if isinstance(value, list):
        return [shorten(v) for v in value]
    return value


def lines(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return [line.rstrip("\r\n") for line in f if line.strip()]


requests, responses, events = (lines(p) for p in sys.argv[1:4])
for request, response in zip(requests, responses):
    print("-> " + request)
    try:
        print("<- " + json.dumps(shorten(json.loads(response)), ensure_ascii=False))
    except ValueError:
        print("<- " + response)
    print()
if events:
    print("What the helper did to the desktop (simulated milliseconds):")
    for event in events:
        print("   " + event)
