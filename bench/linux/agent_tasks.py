#!/usr/bin/env python3
"""Tool calls an agent needs for three tasks, as a table: tests/linux/agent_tasks.mjs (a GTK
form, a browser login page, a Qt combo box, done through quelt-desktop-mcp under the MCP SDK
client) run on a private desktop --rounds times per server given, side by side.

Each cell is the task's MCP tool calls (the median of the rounds, with their range when they
differ), with "+N shell" for what the shell did where the server had no tool for it (starting
or raising an application), and the calls spent waiting for an application to come up in
brackets. The issue's own first counts are the first column.

Run: bench/linux/agent_tasks.py [--server LABEL=PATH]... [--rounds N] [--browser firefox]
Without --server it runs build/tools/mcp/quelt-desktop-mcp. Needs the Linux desktop packages
(scripts/install-linux-desktop.sh) and tests/mcp/node_modules (npm ci).
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
RUN_DESKTOP = os.path.join(ROOT, "tests", "linux", "run-desktop.sh")
AGENT = os.path.join(ROOT, "tests", "linux", "agent_tasks.mjs")

TASKS = [("session", "session start (readiness)", ""),
         ("gtk", "GTK form: name, check box, submit", "5"),
         ("login", "browser login (password of 11 characters)", "20 (11 key presses)"),
         ("qt", 'Qt combo box: choose "Courier"', "21 (by pixel only)")]


def run_once(server, browser):
    with tempfile.TemporaryDirectory(prefix="quelt-agent-bench-") as scratch:
        out = os.path.join(scratch, "result.json")
        env = dict(os.environ, QUELT_MCP_SERVER=server, QUELT_AGENT_BROWSER=browser)
        done = subprocess.run([RUN_DESKTOP, "node", AGENT, "--json", out], env=env,
                              capture_output=True, text=True, timeout=300)
        if not os.path.exists(out):
            sys.stderr.write(done.stdout + done.stderr)
            raise SystemExit(f"{server}: the agent tasks did not run (status {done.returncode})")
        with open(out) as results:
            return json.load(results)


def cell(runs):
    """The median of a task's counts over the rounds, with their range when they differ."""
    runs = [task for task in runs if task is not None]
    if not runs:
        return "-"
    failed = sum(1 for task in runs if task.get("ok") is False)
    done = [task for task in runs if task.get("ok") is not False]
    if not done:
        return "failed"
    calls = sorted(task["calls"] for task in done)
    text = str(int(statistics.median(calls)))
    if calls[0] != calls[-1]:
        text += f" ({calls[0]}-{calls[-1]})"
    outside = max(task.get("outside", 0) for task in done)
    if outside:
        text += f" +{outside} shell"
    waiting = int(statistics.median(task.get("waiting", 0) for task in done))
    if waiting:
        text += f" [{waiting} waiting]"
    if failed:
        text += f", {failed} of {len(runs)} failed"
    return text


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--server", action="append", default=[],
                        help="LABEL=PATH of a quelt-desktop-mcp (repeatable)")
    parser.add_argument("--rounds", type=int, default=1)
    parser.add_argument("--browser", default="firefox", choices=["firefox", "chromium"])
    args = parser.parse_args()
    servers = []
    for given in args.server or [f"this build={ROOT}/build/tools/mcp/quelt-desktop-mcp"]:
        label, _, path = given.partition("=")
        servers.append((label, path) if path else (os.path.basename(given), given))

    columns = []
    for label, path in servers:
        results = [run_once(os.path.abspath(path), args.browser) for _ in range(args.rounds)]
        columns.append((label, results))

    rounds = f" (median of {args.rounds} runs)" if args.rounds > 1 else ""
    header = ["task", "issue's first count"] + [name + rounds for name, _ in columns]
    rows = []
    for key, title, before in TASKS:
        row = [title, before]
        for _, results in columns:
            row.append(cell([next((t for t in result["tasks"] if t["name"] == key), None)
                             for result in results]))
        rows.append(row)
    widths = [max(len(r[i]) for r in [header] + rows) for i in range(len(header))]
    line = lambda r: "| " + " | ".join(v.ljust(w) for v, w in zip(r, widths)) + " |"  # noqa: E731
    print(line(header))
    print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
    for row in rows:
        print(line(row))
    print()
    for name, results in columns:
        result = results[-1]
        new = [t for t in ("launch", "list_applications", "activate", "type_keys")
               if t in result["tools"]]
        if result.get("settles"):
            new.append("observe wait_for_settle")
        print(f"{name}: new tools listed: {', '.join(new) or 'none'}; its last run:")
        for task in result["tasks"]:
            print(f"  {task['name']}: {task['sequence']} "
                  f"({task.get('textRead', 0)} characters read)")
            for why in task.get("fallbacks") or []:
                print(f"    fallback: {why}")
            for note in task.get("notes") or []:
                print(f"    note: {note}")
            for seen in task.get("verified") or []:
                print(f"    the model could see: {seen}")
            if task.get("error"):
                print(f"    error: {task['error'].splitlines()[0]}")


if __name__ == "__main__":
    main()
