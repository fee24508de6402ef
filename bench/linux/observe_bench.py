"""Observe of gtk3-widget-factory's first page: the helper against a pyatspi walk that reads
the same attributes, side by side in one run, in one private desktop.

Each helper sample is one "observe" request over the pipes (default maxNodes, no capture),
timed from writing the request to reading its response. Each pyatspi sample walks the whole
application tree after clearing libatspi's cache of it, reading per element the role, name,
description, states, screen extents and children, and the text of text roles and the value
of value roles. Neither side keeps anything from one sample to the next.

Run: bench/linux/run-observe-bench.sh [path/to/quelt-desktop-control] [rounds]
"""
import os
import shutil
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "linux"))
import harness  # noqa: E402

GOAL_MS = 50.0
GOAL_RATIO = 4.0


def pyatspi_walker(pid):
    import pyatspi

    text_roles = {pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY, pyatspi.ROLE_SPIN_BUTTON,
                  pyatspi.ROLE_TERMINAL, pyatspi.ROLE_DOCUMENT_TEXT, pyatspi.ROLE_EDITBAR}
    value_roles = {pyatspi.ROLE_SCROLL_BAR, pyatspi.ROLE_SLIDER, pyatspi.ROLE_PROGRESS_BAR,
                   pyatspi.ROLE_LEVEL_BAR, pyatspi.ROLE_DIAL}

    def walk(element):
        count = 1
        role = element.getRole()
        element.name, element.description, element.getState()
        try:
            element.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        except NotImplementedError:
            pass
        if role in text_roles:
            try:
                element.queryText().getText(0, -1)
            except NotImplementedError:
                pass
        if role in value_roles:
            try:
                element.queryValue().currentValue
            except NotImplementedError:
                pass
        for i in range(element.childCount):
            child = element.getChildAtIndex(i)
            if child is not None:
                count += walk(child)
        return count

    desktop = pyatspi.Registry.getDesktop(0)
    app = harness.deadline_poll(
        lambda: next((a for a in desktop if a is not None and a.get_process_id() == pid), None),
        15, what="gtk3-widget-factory in pyatspi's desktop")

    def sample():
        app.clear_cache()
        started = time.perf_counter()
        count = walk(app)
        return (time.perf_counter() - started) * 1000, count

    return sample


def helper_sampler(helper):
    def sample():
        started = time.perf_counter()
        observation = helper.observe()
        elapsed = (time.perf_counter() - started) * 1000
        return elapsed, sum(1 for _ in harness.nodes(observation["accessibilityTree"]))

    return sample


def describe(name, samples):
    times = sorted(t for t, _ in samples)
    p90 = times[min(len(times) - 1, int(len(times) * 0.9))]
    return (f"{name:<22} {samples[0][1]:>6} {statistics.median(times):>9.1f} {times[0]:>9.1f} "
            f"{p90:>9.1f}")


def main():
    rounds = int(sys.argv[1]) if len(sys.argv) > 1 else 30
    factory = shutil.which("gtk3-widget-factory")
    if not factory:
        print("gtk3-widget-factory is not installed (gtk-3-examples)")
        return harness.SKIP
    bus = harness.Bus()
    app = harness.App([factory])
    helper = None
    try:
        harness.wait_active(bus, app)
        helper = harness.Helper()
        assert helper.result("request-permissions")["state"] == "ready"
        observe = helper_sampler(helper)
        walk = pyatspi_walker(app.proc.pid)
        for _ in range(3):  # the applications' own first-time costs
            observe()
            walk()
        ours, theirs = [], []
        for _ in range(rounds):
            ours.append(observe())
            theirs.append(walk())
        print(f"{rounds} rounds, alternating, gtk3-widget-factory first page")
        print(f"{'':<22} {'nodes':>6} {'median ms':>9} {'min ms':>9} {'p90 ms':>9}")
        print(describe("helper observe", ours))
        print(describe("pyatspi walk", theirs))
        median_ours = statistics.median(t for t, _ in ours)
        ratio = statistics.median(t for t, _ in theirs) / median_ours
        print(f"helper is {ratio:.1f}x faster (goal: under {GOAL_MS:.0f} ms and at least "
              f"{GOAL_RATIO:.0f}x): {'met' if median_ours < GOAL_MS and ratio >= GOAL_RATIO else 'NOT met'}")
        return 0
    finally:
        if helper:
            helper.close()
        app.close()


if __name__ == "__main__":
    sys.exit(main())
