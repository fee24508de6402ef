#!/usr/bin/env python3
"""The ledger's self-test: the framework double's quelt-desktop-sim must refuse a seeded leak
(exit status 3, naming the request) and a seeded over-release (an abort naming it), and must
pass the same session unseeded.

Usage: ledger_selftest.py QUELT_DESKTOP_SIM EXAMPLES_DIR
"""
import os
import subprocess
import sys


def run(sim, examples, seed):
    env = dict(os.environ)
    env.pop("QUELT_FRAMEWORK_DOUBLE_SEED", None)
    if seed:
        env["QUELT_FRAMEWORK_DOUBLE_SEED"] = seed
    # AddressSanitizer would report the seeded leak again at exit; the ledger is what is tested.
    env["ASAN_OPTIONS"] = "detect_leaks=0:" + env.get("ASAN_OPTIONS", "")
    with open(os.path.join(examples, "session.jsonl"), "rb") as requests:
        return subprocess.run([sim, os.path.join(examples, "desktop.json")], stdin=requests,
                              capture_output=True, timeout=60, env=env)


def main():
    sim, examples = sys.argv[1], sys.argv[2]
    failures = []
    clean = run(sim, examples, None)
    if clean.returncode != 0 or clean.stderr:
        failures.append(f"unseeded: status {clean.returncode}, stderr {clean.stderr!r}")
    leak = run(sim, examples, "leak")
    if leak.returncode != 3 or b"left" not in leak.stderr or b"request " not in leak.stderr:
        failures.append(f"seeded leak not caught: status {leak.returncode}, {leak.stderr!r}")
    over = run(sim, examples, "over-release")
    if over.returncode >= 0 or b"over-release" not in over.stderr or b"request " not in over.stderr:
        failures.append(f"seeded over-release not caught: status {over.returncode}, {over.stderr!r}")
    for failure in failures:
        print("FAIL", failure)
    if not failures:
        print("ok   the ledger refuses a seeded leak and a seeded over-release")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
