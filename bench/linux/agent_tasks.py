#!/usr/bin/env python3
"""Tool calls an agent needs for three tasks, as a table: tests/linux/agent_tasks.mjs (a GTK
form, a browser login page, a Qt combo box, done through quelt-desktop-mcp under the MCP SDK
client) run on a private desktop once per server given, side by side.

Each cell is the task's MCP tool calls, with "+N shell" for what the shell did where the server
had no tool for it (starting or raising an application), and the calls spent waiting for an
application to come up in brackets. The issue's own first counts are the first column.

Run: bench/linux/agent_tasks.py [--server LABEL=PATH]... [--rounds N] [--browser firefox]
Without --server it runs build/tools/mcp/quelt-desktop-mcp. Needs the Linux desktop packages
(scripts/install-linux-desktop.sh) and tests/mcp/node_modules (npm ci).
"""
import argparse
import json
import os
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


def cell(task):
    if task is None:
        return "-"
    if task.get("ok") is False:
        return "failed"
    text = str(task["calls"])
    if task.get("outside"):
        text += f" +{task['outside']} shell"
    if task.get("waiting"):
        text += f" [{task['waiting']} waiting]"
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
        for round_number in range(args.rounds):
            result = run_once(os.path.abspath(path), args.browser)
            name = label if args.rounds == 1 else f"{label} #{round_number + 1}"
            columns.append((name, result))

    header = ["task", "issue's first count"] + [name for name, _ in columns]
    rows = []
    for key, title, before in TASKS:
        row = [title, before]
        for _, result in columns:
            row.append(cell(next((t for t in result["tasks"] if t["name"] == key), None)))
        rows.append(row)
    widths = [max(len(r[i]) for r in [header] + rows) for i in range(len(header))]
    line = lambda r: "| " + " | ".join(v.ljust(w) for v, w in zip(r, widths)) + " |"  # noqa: E731
    print(line(header))
    print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
    for row in rows:
        print(line(row))
    print()
    for name, result in columns:
        new = [t for t in ("launch", "list_applications", "activate", "type_keys")
               if t in result["tools"]]
        print(f"{name}: new tools listed: {', '.join(new) or 'none'}")
        for task in result["tasks"]:
            print(f"  {task['name']}: {task['sequence']} "
                  f"({task.get('textRead', 0)} characters read)")
            for why in task.get("fallbacks") or []:
                print(f"    fallback: {why}")
            for seen in task.get("verified") or []:
                print(f"    the model could see: {seen}")
            if task.get("error"):
                print(f"    error: {task['error'].splitlines()[0]}")


if __name__ == "__main__":
    main()
