#!/usr/bin/env python3
"""Runs the README's commands as a reader would, as written: the blocks marked
`<!-- readme-test: NAME -->`, taken from the README itself, in the order it shows them.

They run in a fresh directory laid out like a checkout after a build (this build, linked in as
`build`, so nothing is compiled again; the client and the schema copied, so that building the
wheel writes nothing into the source tree), with a home of its own, no variable of the caller's
environment and a PATH of Debian's directories only: a `python3` or `cmake` that some other
installation put first on the caller's PATH is not seen, as on a fresh machine. Ahead of those
directories stand decoys of `python3`, `python`, `pip` and `pip3` that only fail, as a Python
that cannot see Debian's packages does: the commands must name the interpreter they need. Shell blocks
run with bash -euo pipefail; Python blocks with the interpreter of the virtual environment the
README's install block made.

The block marked "deb" is not run here: it installs a package on this machine. Its package
file pattern is checked against what cpack makes by the packaging test.

usage: readme_commands_test.py --source DIR --build DIR --version VERSION
"""
import argparse
import json
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

from readme_blocks import readme_blocks

DEBIAN_PATH = "/usr/sbin:/usr/bin:/sbin:/bin"
DECOYS = ("python3", "python", "pip", "pip3")
NOT_RUN = {"deb"}
# What each block must leave behind or print, beyond succeeding.
REQUIRED = ["demo", "mcp-demo", "install", "python-install", "python-client"]


class Failure(Exception):
    pass


def expect(condition, message):
    if not condition:
        raise Failure(message)


def json_lines(text):
    return [json.loads(line) for line in text.splitlines() if line.strip()]


def check_demo(output, checkout, args):
    result = json_lines(output)[0]
    expect(result["ok"] is True and result["result"]["foregroundApplication"] == "Notes",
           f"the demo's observation: {output}")


def check_mcp_demo(output, checkout, args):
    outline = json_lines(output)[0]["result"]["content"][0]["text"]
    expect(outline.startswith('Notes, window "Shopping list"') and "[3] AXTextField" in outline,
           f"the MCP demo's outline: {outline}")


def check_install(output, checkout, args):
    for program in ("quelt-desktop-control", "quelt-desktop-sim", "quelt-desktop-mcp"):
        expect((args.home / ".local/bin" / program).is_file(), f"~/.local/bin lacks {program}")
    printed = run_checked([args.home / ".local/bin/quelt-desktop-mcp", "--version"], checkout,
                          args)
    expect(printed == f"quelt-desktop-mcp {args.version}\n", f"--version printed {printed!r}")


def check_python_install(output, checkout, args):
    where = run_checked([checkout / ".venv/bin/python", "-c",
                         "import quelt_desktop_control as q; print(q.__file__)"], checkout, args)
    expect(where.startswith(str(checkout / ".venv")), f"the client was imported from {where}")


CHECKS = {"demo": check_demo, "mcp-demo": check_mcp_demo, "install": check_install,
          "python-install": check_python_install}


def environment(args):
    return {"PATH": f"{args.decoys}:{DEBIAN_PATH}", "HOME": str(args.home), "LANG": "C.UTF-8",
            "TMPDIR": str(args.tmp)}


def make_decoys(directory):
    directory.mkdir()
    for name in DECOYS:
        decoy = directory / name
        decoy.write_text(f"#!/bin/sh\necho 'a {name} from PATH that sees no Debian package' >&2\n"
                         "exit 1\n")
        decoy.chmod(0o755)


def run_checked(command, checkout, args):
    proc = subprocess.run([str(c) for c in command], cwd=checkout, env=environment(args),
                          capture_output=True, text=True, timeout=240)
    if proc.returncode != 0:
        raise Failure(f"{command}: exit status {proc.returncode}\n{proc.stdout}{proc.stderr}")
    return proc.stdout


def lay_out_checkout(args, checkout):
    checkout.mkdir()
    (checkout / "build").symlink_to(args.build.resolve())
    (checkout / "examples").symlink_to((args.source / "examples").resolve())
    ignore = shutil.ignore_patterns("__pycache__", "build", "*.egg-info", "dist")
    shutil.copytree(args.source / "clients/python", checkout / "clients/python", ignore=ignore)
    shutil.copytree(args.source / "schema", checkout / "schema", ignore=ignore)
    shutil.copy(args.source / "CMakeLists.txt", checkout / "CMakeLists.txt")


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--source", type=Path, required=True)
    parser.add_argument("--build", type=Path, required=True)
    parser.add_argument("--version", required=True)
    args = parser.parse_args()

    work = Path(tempfile.mkdtemp(prefix="quelt-readme-")).resolve()
    args.home, args.tmp, args.decoys = work / "home", work / "tmp", work / "decoys"
    make_decoys(args.decoys)
    args.home.mkdir()
    args.tmp.mkdir()
    checkout = work / "checkout"
    try:
        blocks = readme_blocks(args.source / "README.md")
        names = [b.name for b in blocks]
        missing = [n for n in REQUIRED if n not in names]
        expect(not missing, f"README.md has no block marked readme-test: {missing}")
        lay_out_checkout(args, checkout)
        for block in blocks:
            if block.name in NOT_RUN:
                continue
            if block.language == "sh":
                command = ["bash", "-euo", "pipefail", "-c", block.text]
            elif block.language == "python":
                command = [checkout / ".venv/bin/python", "-c", block.text]
            else:
                raise Failure(f"README.md:{block.line}: no way to run a {block.language!r} block")
            print(f"README.md:{block.line} ({block.name}):\n{block.text}", end="")
            try:
                output = run_checked(command, checkout, args)
            except Failure as failure:
                raise Failure(f"README.md:{block.line} ({block.name}) failed: {failure}")
            CHECKS.get(block.name, lambda *_: None)(output, checkout, args)
    except Failure as failure:
        print(f"FAIL: {failure}")
        return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("ok: every marked README block ran as written")
    return 0


if __name__ == "__main__":
    sys.exit(main())
