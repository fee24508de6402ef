#!/usr/bin/env python3
"""Installs the project the ways its users do and runs what got installed.

  install  cmake --install into a temporary prefix
  deb      cpack -G DEB, then the package's fields and files, then dpkg -x into a temporary root
  wheel    the Python client's wheel built offline, installed with --no-index into a new venv

The installed programs then run the example session from the installed examples, in a
directory outside the source and build trees, and must link nothing from either tree.
"""
import argparse
import fnmatch
import glob
import json
import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

from readme_blocks import readme_block

SHARE = "share/quelt-desktop-control"
SHARED_FILES = [
    "quelt-desktop-control.v1.schema.json", "validate.py", "README.md", "CHANGELOG.md",
    "docs/simulator.md", "examples/desktop.json", "examples/session.jsonl",
]


class Failure(Exception):
    pass


def run(command, **options):
    proc = subprocess.run([str(c) for c in command], capture_output=True, text=True, **options)
    if proc.returncode != 0:
        raise Failure(f"{' '.join(map(str, command))}: exit status {proc.returncode}\n"
                      f"{proc.stdout}{proc.stderr}")
    return proc.stdout


def expect(condition, message):
    if not condition:
        raise Failure(message)


def installed_files(programs):
    return [f"bin/{p}" for p in programs] + [f"{SHARE}/{f}" for f in SHARED_FILES]


def check_self_contained(program, trees):
    dynamic = run(["readelf", "-d", program])
    expect("RPATH" not in dynamic and "RUNPATH" not in dynamic,
           f"{program} carries a library search path:\n{dynamic}")
    libraries = run(["ldd", program])
    for tree in trees:
        expect(str(tree) not in libraries, f"{program} links from {tree}:\n{libraries}")
    expect("not found" not in libraries, f"{program} misses a library:\n{libraries}")


def check_installed(prefix, args, work):
    """The tree under `prefix` (P/bin, P/share/...) holds every file and runs the example."""
    missing = [f for f in installed_files(args.program) if not (prefix / f).is_file()]
    expect(not missing, f"not installed under {prefix}: {missing}")
    trees = [args.source.resolve(), args.build.resolve()]
    for program in args.program:
        check_self_contained(prefix / "bin" / program, trees)
    for program in args.versioned:
        printed = run([prefix / "bin" / program, "--version"], cwd=work)
        expect(printed == f"{program} {args.version}\n",
               f"{program} --version printed {printed!r}, expected the release {args.version}")

    # The example transcript's expected responses and events, against the installed example.
    case = work / "example"
    case.mkdir()
    for name in ("expected.jsonl", "events.jsonl"):
        shutil.copy(args.source / "tests/transcripts/example" / name, case / name)
    examples = prefix / SHARE / "examples"
    (case / "files.json").write_text(json.dumps({
        "desktop": str(examples / "desktop.json"), "requests": str(examples / "session.jsonl")}))
    env = {k: v for k, v in os.environ.items() if not k.startswith("QUELT_")}
    print(run([sys.executable, args.source / "tests/run_transcript.py",
               "--sim", prefix / "bin/quelt-desktop-sim",
               "--helper", prefix / "bin/quelt-desktop-control",
               "--root", args.source, case], cwd=work, env=env), end="")


def test_install(args, work):
    prefix = work / "prefix"
    run([args.cmake, "--install", args.build, "--prefix", prefix])
    check_installed(prefix, args, work)


def deb_field(deb, name):
    return run(["dpkg-deb", "--field", deb, name]).strip()


def test_deb(args, work):
    run([args.cpack, "-G", "DEB", "-B", work / "out", "--config", args.build / "CPackConfig.cmake"])
    debs = glob.glob(str(work / "out" / "*.deb"))
    expect(len(debs) == 1, f"cpack made {debs}, expected one .deb")
    deb = debs[0]
    architecture = run(["dpkg", "--print-architecture"]).strip()
    expect(os.path.basename(deb) == f"quelt-desktop-control_{args.version}_{architecture}.deb",
           f"package file name {os.path.basename(deb)}")
    fields = {name: deb_field(deb, name) for name in (
        "Package", "Version", "Architecture", "Maintainer", "Depends", "Section", "Description")}
    expect(fields["Package"] == "quelt-desktop-control", f"Package: {fields['Package']}")
    expect(fields["Version"] == args.version, f"Version: {fields['Version']}")
    expect(fields["Architecture"] == architecture, f"Architecture: {fields['Architecture']}")
    expect("Quelt Desktop Control" in fields["Maintainer"], f"Maintainer: {fields['Maintainer']}")
    expect("\n" in fields["Description"] and "helper" in fields["Description"],
           f"Description: {fields['Description']!r}")
    # Computed from the linked libraries: the C library and PNG at least, with versions.
    depends = [d.strip() for d in fields["Depends"].split(",")]
    for library in ("libc6", "libpng16-16", "libstdc++6"):
        expect(any(d.startswith(library + " (>=") for d in depends),
               f"Depends lacks a versioned {library}: {fields['Depends']}")

    if args.linux_backend == "1":
        # The backend's X libraries come in through Depends; the accessibility bus it talks to
        # is a separate service, recommended.
        for library in ("libx11-6", "libxtst6", "libxext6", "libxrandr2"):
            expect(any(d.startswith(library) for d in depends),
                   f"Depends lacks {library}: {fields['Depends']}")
        recommends = [r.strip() for r in deb_field(deb, "Recommends").split(",")]
        expect("at-spi2-core" in recommends, f"Recommends: {recommends}")

    # The README's install command names the package by a pattern that still finds it.
    commands = readme_block(args.source / "README.md", "deb").text
    patterns = [p for p in commands.split() if p.endswith(".deb")]
    expect(len(patterns) == 1 and fnmatch.fnmatch(os.path.basename(deb),
                                                  os.path.basename(patterns[0])),
           f"the README's package command does not find {os.path.basename(deb)}:\n{commands}")

    listing = run(["dpkg-deb", "--contents", deb])
    paths = {line.split()[-1].lstrip(".") for line in listing.splitlines()}
    for f in installed_files(args.program):
        expect(f"/usr/{f}" in paths, f"the package lacks /usr/{f}:\n{listing}")
    outside = sorted(p for p in paths if p not in ("/", "/usr/") and not p.startswith("/usr/"))
    expect(not outside, f"the package puts files outside /usr: {outside}")

    root = work / "root"
    run(["dpkg", "-x", deb, root])
    check_installed(root / "usr", args, work)


def test_wheel(args, work):
    # A copy of what the build reads (the client, the schema, the version), so that building
    # leaves nothing in the source tree and parallel runs share nothing.
    source = work / "source"
    ignore = shutil.ignore_patterns("__pycache__", "build", "*.egg-info", "dist")
    shutil.copytree(args.source / "clients/python", source / "clients/python", ignore=ignore)
    shutil.copytree(args.source / "schema", source / "schema", ignore=ignore)
    shutil.copy(args.source / "CMakeLists.txt", source / "CMakeLists.txt")
    dist = work / "dist"
    run([sys.executable, "-m", "pip", "wheel", "--no-deps", "--no-build-isolation", "--no-index",
         "--wheel-dir", dist, source / "clients/python"], cwd=work)
    wheel = dist / f"quelt_desktop_control-{args.version}-py3-none-any.whl"
    expect(wheel.is_file(), f"no {wheel.name} in {os.listdir(dist)}")
    listing = run([sys.executable, "-m", "zipfile", "--list", wheel])
    for name in ("py.typed", "quelt-desktop-control.v1.schema.json", "client.py"):
        expect(f"quelt_desktop_control/{name}" in listing, f"the wheel lacks {name}:\n{listing}")

    # The system site (Debian's jsonschema, for the tests' schema checks) stays visible; the
    # client itself comes from the wheel only.
    venv = work / "venv"
    run([sys.executable, "-m", "venv", "--system-site-packages", venv])
    python = venv / "bin/python"
    run([python, "-m", "pip", "install", "--no-index", "--no-deps", wheel], cwd=work)
    tests = args.source / "clients/python/tests"
    env = dict(os.environ, QUELT_CLIENT_INSTALLED="1", PYTHONDONTWRITEBYTECODE="1",
               QUELT_SIM=str(args.sim), QUELT_HELPER=str(args.helper))
    env.pop("PYTHONPATH", None)
    where = run([python, "-c", "import quelt_desktop_control as q; print(q.__file__)"],
                cwd=work, env=env)
    expect(where.startswith(str(venv)), f"the client was imported from {where}")
    proc = subprocess.run([python, "-m", "unittest", "discover", "-s", tests, "-t", tests],
                          cwd=work, env=env, capture_output=True, text=True)
    print(proc.stderr, end="")
    expect(proc.returncode == 0, "the client tests failed against the installed package")


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("how", choices=["install", "deb", "wheel"])
    parser.add_argument("--source", type=Path, required=True)
    parser.add_argument("--build", type=Path, required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--cmake", default="cmake")
    parser.add_argument("--cpack", default="cpack")
    parser.add_argument("--sim", type=Path, help="the simulator the wheel's tests drive")
    parser.add_argument("--helper", type=Path, help="the helper the wheel's tests drive")
    parser.add_argument("--program", action="append", default=[],
                        help="a program expected in bin (repeat)")
    parser.add_argument("--versioned", action="append", default=[],
                        help="an installed program whose --version prints the release (repeat)")
    parser.add_argument("--with-mcp", choices=["0", "1"], default="0",
                        help="1: the MCP server is built and must be installed too")
    parser.add_argument("--linux-backend", choices=["0", "1"], default="0",
                        help="1: the Linux desktop backend is built; the package recommends its bus")
    args = parser.parse_args()
    if args.with_mcp == "1":
        args.program.append("quelt-desktop-mcp")
        args.versioned.append("quelt-desktop-mcp")
    work = Path(tempfile.mkdtemp(prefix=f"quelt-packaging-{args.how}-")).resolve()
    try:
        {"install": test_install, "deb": test_deb, "wheel": test_wheel}[args.how](args, work)
    except Failure as failure:
        print(f"FAIL {args.how}: {failure}")
        return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print(f"ok {args.how}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
