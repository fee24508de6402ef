"""Where users feel the Linux backend's speed: one run prints every row of the performance
table, this build paired against a baseline build and a C libatspi peer, in private desktops
(tests/linux/run-desktop.sh; run it through bench/linux/run-perf-bench.sh).

Rows:
- act: a key press (Escape) on a large Firefox page (bench/linux/large_page.html): its time and
  the helper's calls to the application, and the distinct elements those calls read.
- observe: calls to the application per observed node on GTK (gtk3-widget-factory pages 1-3),
  Qt (PyQt5, 300 widgets), Firefox and Chromium (the large page), and the application's own
  CPU time as a share of the observe's wall time.
- peer: observe against the C peer (bench/linux/atspi_peer_walk.c) walking the same
  application with libatspi's cache off.
- mcp: MCP observe with a screen capture of a 4K display scaled to 1568 px (its own desktop),
  and the scaling alone from quelt_bench (BM_ScaleOnly, single thread; BM_ScaleOnPool).
- type: typing into the Firefox page's Name field.
- libdbus: the helper's CPU inside libdbus-1 over observes of GTK and Firefox, from perf.

Every figure is the median of ROUNDS rounds; within a round each side runs once, the order
alternating from round to round. Calls are counted by an LD_PRELOAD shim
(bench/linux/dbus_call_counter.c) in both helpers. Nothing here is a test: no goal fails it.
"""
import argparse
import http.server
import json
import os
import shutil
import socketserver
import statistics
import struct
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "linux"))
import form_cases  # noqa: E402
import harness  # noqa: E402

CLOCK_TICKS = os.sysconf("SC_CLK_TCK")
MAX_NODES = 2000
# libdbus entry points whose time, with what they call, the libdbus row shows.
WATCHED_SYMBOLS = ("dbus_message_new_error", "dbus_connection_send_with_reply",
                   "dbus_connection_dispatch", "dbus_pending_call_block", "dbus_message_iter_next",
                   "dbus_message_iter_recurse", "dbus_message_new_method_call")


def median(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else float("nan")


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / CLOCK_TICKS


class Counter:
    """The shim's file: calls sent, distinct objects since the last reset, generation."""

    def __init__(self, directory, name):
        self.path = os.path.join(directory, name + ".counts")
        with open(self.path, "wb") as f:
            f.write(b"\0" * 32)
        self.generation = 0

    def read(self):
        with open(self.path, "rb") as f:
            return struct.unpack("<QQQ", f.read(24))

    def logging(self, on):
        with open(self.path, "r+b") as f:
            f.seek(24)
            f.write(struct.pack("<Q", 1 if on else 0))

    def log(self):
        """The calls logged since the last look, by interface and member."""
        path = self.path + ".log"
        if not os.path.exists(path):
            return {}
        # Emptied, not removed: the shim keeps it open.
        with open(path, "r+") as f:
            lines = f.read().split()
            f.truncate(0)
        counts = {}
        for line in lines:
            counts[line] = counts.get(line, 0) + 1
        return counts

    def reset(self):
        self.generation += 1
        with open(self.path, "r+b") as f:
            f.seek(8)
            f.write(struct.pack("<QQ", 0, self.generation))
        return self.read()


class BenchHelper(harness.Helper):
    def __init__(self, name, path, shim, counter):
        env = dict(os.environ, LD_PRELOAD=shim, QUELT_BENCH_CALL_COUNTS=counter.path)
        os.environ["QUELT_HELPER"] = path
        super().__init__(env=env)
        self.name = name
        self.counter = counter

    def measured(self, method, request):
        """(milliseconds, calls, distinct objects, response)."""
        calls0, _, _ = self.counter.reset()
        started = time.perf_counter()
        response = self.request(method, request, timeout=60)
        elapsed = (time.perf_counter() - started) * 1000
        calls1, objects, _ = self.counter.read()
        return elapsed, calls1 - calls0, objects, response


class Peer:
    def __init__(self, path, pid):
        self.proc = subprocess.Popen([path, str(pid)], stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, text=True)

    def walk(self):
        self.proc.stdin.write("walk\n")
        self.proc.stdin.flush()
        ms, nodes = self.proc.stdout.readline().split()
        return float(ms), int(nodes)

    def close(self):
        self.proc.stdin.close()
        self.proc.wait(timeout=10)


class PageServer:
    """Serves bench/linux; the page's reports come into a queue."""

    def __init__(self):
        self.reports = form_cases.Reports()
        reports = self.reports

        class Handler(http.server.SimpleHTTPRequestHandler):
            def __init__(self, *args, **kwargs):
                super().__init__(*args, directory=HERE, **kwargs)

            def do_POST(self):
                body = self.rfile.read(int(self.headers.get("Content-Length", 0)))
                try:
                    reports.reports.put(json.loads(body))
                except ValueError:
                    pass
                self.send_response(204)
                self.end_headers()

            def log_message(self, *args):
                pass

        self.server = socketserver.ThreadingTCPServer(("127.0.0.1", 0), Handler)
        self.server.daemon_threads = True
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        self.base = f"http://127.0.0.1:{self.server.server_address[1]}/"

    def close(self):
        self.server.shutdown()
        self.server.server_close()


def observed_nodes(response):
    return sum(1 for _ in harness.nodes(response["result"]["accessibilityTree"]))


def wait_foreground(helper, pid, what, check=None):
    def seen():
        response = helper.request("observe", {"maxNodes": MAX_NODES})
        if not response["ok"] or response["result"].get("foregroundProcessId") != pid:
            return None
        return response["result"] if check is None or check(response["result"]) else None
    return harness.deadline_poll(seen, 60, interval=0.3, what=what)


def settle(helper, pid):
    """Waits until two observations in a row have the same shape (browsers build late)."""
    previous = [None]

    def same_twice():
        observation = helper.observe(maxNodes=MAX_NODES)
        shape = [(n["id"], n["role"]) for n in harness.nodes(observation["accessibilityTree"])]
        stable = shape == previous[0]
        previous[0] = shape
        return observation if stable and observation["foregroundProcessId"] == pid else None
    return harness.deadline_poll(same_twice, 30, interval=0.3, what="the tree to settle")


def alternate(rounds, sides):
    """Runs each side's sample once per round, the order turning by one each round."""
    results = {name: [] for name, _ in sides}
    for r in range(rounds):
        order = sides[r % len(sides):] + sides[:r % len(sides)]
        for name, sample in order:
            results[name].append(sample())
    return results


def observe_rows(app_name, pid, helpers, peer, rounds):
    def helper_sample(helper):
        def sample():
            cpu0 = cpu_seconds(pid)
            ms, calls, objects, response = helper.measured("observe", {"maxNodes": MAX_NODES})
            cpu = cpu_seconds(pid) - cpu0
            return ms, calls, observed_nodes(response), cpu * 1000 / ms
        return sample

    def peer_sample():
        cpu0 = cpu_seconds(pid)
        ms, nodes = peer.walk()
        return ms, None, nodes, (cpu_seconds(pid) - cpu0) * 1000 / ms

    sides = [(h.name, helper_sample(h)) for h in helpers] + [("peer", peer_sample)]
    for _, sample in sides:  # the application's own first-time costs
        sample()
    results = alternate(rounds, sides)
    row = {}
    for name, samples in results.items():
        row[name] = {
            "ms": median(s[0] for s in samples),
            "nodes": median(s[2] for s in samples),
            "calls_per_node": median(s[1] / s[2] for s in samples) if name != "peer" else None,
            "app_cpu": median(s[3] for s in samples),
        }
    breakdown = calls_by_method(helpers[0], pid)
    cur, base, theirs = row["this"], row["baseline"], row["peer"]
    print(f"observe  {app_name:<24} {cur['nodes']:>5.0f} "
          f"{cur['ms']:>8.1f} {base['ms']:>8.1f} {theirs['ms']:>8.1f} ({theirs['nodes']:>5.0f}) "
          f"{cur['calls_per_node']:>6.2f} {base['calls_per_node']:>6.2f} "
          f"{cur['app_cpu'] * 100:>5.0f}% {base['app_cpu'] * 100:>5.0f}% "
          f"{theirs['ms'] / cur['ms']:>5.1f}x {theirs['ms'] / base['ms']:>5.1f}x", flush=True)
    print(f"  calls per node by method (this build): {breakdown}", flush=True)


def calls_by_method(helper, pid):
    """One more observe with the shim's log on: what each node's calls are."""
    helper.counter.log()
    helper.counter.logging(True)
    response = helper.request("observe", {"maxNodes": MAX_NODES}, timeout=60)
    helper.counter.logging(False)
    nodes = observed_nodes(response)
    counts = helper.counter.log()
    short = {name.rsplit(".", 2)[-2].replace("atspi", "") + "." + name.rsplit(".", 1)[-1]
             if name.count(".") > 1 else name: n for name, n in counts.items()}
    return ", ".join(f"{name} {n / nodes:.2f}" for name, n in
                     sorted(short.items(), key=lambda item: -item[1]))


def observe_header():
    print("row      application              nodes  this ms  base ms  peer ms (nodes) "
          "call/n  base   appCPU  base  peer/this peer/base")


def start_firefox(server, items):
    url = f"{server.base}large_page.html?items={items}"
    return form_cases.start_browser(form_cases.firefox_argv, shutil.which("firefox-esr"), url)


def start_chromium(server, items):
    url = f"{server.base}large_page.html?items={items}"
    return form_cases.start_browser(form_cases.chromium_argv, shutil.which("chromium"), url)


def act_rows(helpers, pid, rounds, label):
    def sample(helper):
        def run():
            observation = helper.observe(maxNodes=MAX_NODES)
            foreground = {"processId": observation["foregroundProcessId"]}
            if "windowTitle" in observation:
                foreground["windowTitle"] = observation["windowTitle"]
            ms, calls, objects, response = helper.measured("act", {
                "actionId": "a", "observationId": observation["observationId"],
                "observedForeground": foreground,
                "action": {"kind": "key-press", "keys": ["Escape"]}})
            assert response["ok"], response
            return ms, calls, objects, observed_nodes({"result": observation})
        return run

    results = alternate(rounds, [(h.name, sample(h)) for h in helpers])
    cur, base = results["this"], results["baseline"]
    print(f"act      key-press, {label:<17} {median(s[3] for s in cur):>5.0f} "
          f"{median(s[0] for s in cur):>8.1f} {median(s[0] for s in base):>8.1f}   calls "
          f"{median(s[1] for s in cur):>6.0f} (base {median(s[1] for s in base):.0f}), elements "
          f"{median(s[2] for s in cur):>5.0f} (base {median(s[2] for s in base):.0f})", flush=True)


def type_rows(helpers, pid, rounds):
    def sample(helper):
        counter = [0]

        def run():
            counter[0] += 1

            def field_seen():
                observation = helper.observe(maxNodes=MAX_NODES)
                fields = [n for n in harness.nodes(observation["accessibilityTree"])
                          if n.get("role") == "AXTextField" and n.get("title") == "Name"]
                return (observation, fields[0]) if fields else None
            # Firefox rebuilds parts of the page's tree a little after a key press or an edit.
            observation, field = harness.deadline_poll(field_seen, 20, interval=0.2,
                                                       what="the Name field")
            foreground = {"processId": observation["foregroundProcessId"]}
            if "windowTitle" in observation:
                foreground["windowTitle"] = observation["windowTitle"]
            text = f"{helper.name} {counter[0]}"
            ms, calls, objects, response = helper.measured("act", {
                "actionId": "a", "observationId": observation["observationId"],
                "observedForeground": foreground,
                "action": {"kind": "type", "text": text, "target": harness.target(field)}})
            return ms, calls, response["ok"]
        return run

    results = alternate(rounds, [(h.name, sample(h)) for h in helpers])
    cur, base = results["this"], results["baseline"]
    print(f"type     Firefox Name field             {median(s[0] for s in cur):>8.1f} "
          f"{median(s[0] for s in base):>8.1f}   calls {median(s[1] for s in cur):.0f} "
          f"(base {median(s[1] for s in base):.0f}), succeeded "
          f"{sum(s[2] for s in cur)}/{len(cur)} (base {sum(s[2] for s in base)}/{len(base)})",
          flush=True)


def libdbus_share(helper, samples, label):
    """The helper's CPU samples inside libdbus-1 while it answers `samples` observes."""
    if not shutil.which("perf"):
        print(f"libdbus  {label}: perf is not installed (linux-perf); not measured")
        return
    data = tempfile.mktemp(prefix="quelt-perf.", suffix=".data")
    cpu0 = cpu_seconds(helper.proc.pid)
    recorder = subprocess.Popen(["perf", "record", "-q", "-F", "1000", "--call-graph", "dwarf,16384", "-o", data,
                                 "-p", str(helper.proc.pid)],
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    time.sleep(0.3)  # perf attaches
    started = time.perf_counter()
    for _ in range(samples):
        helper.observe(maxNodes=MAX_NODES)
    wall = time.perf_counter() - started
    helper_cpu = cpu_seconds(helper.proc.pid) - cpu0
    recorder.send_signal(2)
    _, errors = recorder.communicate(timeout=60)
    if recorder.returncode not in (0, -2) or not os.path.exists(data):
        print(f"libdbus  {label}: perf record failed ({errors.decode(errors='replace').strip()})")
        return
    report = subprocess.run(["perf", "report", "-i", data, "--no-children", "--sort", "dso,sym",
                             "--stdio", "-q"], capture_output=True, text=True).stdout
    inclusive = subprocess.run(["perf", "report", "-i", data, "--children", "--sort", "sym",
                                "--stdio", "-q", "-g", "none"], capture_output=True,
                               text=True).stdout
    os.unlink(data)
    watched = {}
    for line in inclusive.splitlines():
        parts = line.split()
        if len(parts) >= 4 and parts[0].endswith("%") and parts[-1] in WATCHED_SYMBOLS:
            watched[parts[-1]] = float(parts[0][:-1])
    dso = {}
    symbols = []
    for line in report.splitlines():
        parts = line.split()
        if len(parts) < 3 or not parts[0].endswith("%"):
            continue
        share = float(parts[0][:-1])
        dso[parts[1]] = dso.get(parts[1], 0.0) + share
        if parts[1].startswith("libdbus"):
            symbols.append((share, parts[-1]))
    ours = sum(v for k, v in dso.items() if k.startswith("libdbus"))
    top = ", ".join(f"{name} {share:.1f}%" for share, name in sorted(symbols, reverse=True)[:4])
    calls = ", ".join(f"{name} {share:.1f}%" for name, share in watched.items())
    print(f"libdbus  {label:<24} helper CPU {helper_cpu * 1000 / samples:.1f} ms per observe "
          f"({helper_cpu / wall * 100:.0f}% of wall); self time in libdbus-1 {ours:.1f}% "
          f"(top: {top}); with callees: {calls}", flush=True)


def desktop_part(args):
    work = args.work
    shim = os.path.join(work, "dbus_call_counter.so")
    helpers = [BenchHelper("this", args.helper, shim, Counter(work, "this")),
               BenchHelper("baseline", args.baseline, shim, Counter(work, "baseline"))]
    bus = harness.Bus()
    for helper in helpers:
        assert helper.result("request-permissions")["state"] == "ready"
    print(f"load average at start: {' '.join(f'{v:.1f}' for v in os.getloadavg())}; "
          f"{os.cpu_count()} CPUs; {args.rounds} rounds", flush=True)
    observe_header()
    try:
        factory = shutil.which("gtk3-widget-factory")
        if factory:
            app = harness.App([factory])
            try:
                harness.wait_active(bus, app)
                wait_foreground(helpers[0], app.proc.pid, "the widget factory")
                peer = Peer(args.peer, app.proc.pid)
                for page in (1, 2, 3):
                    if page > 1:
                        observation = helpers[0].observe(maxNodes=MAX_NODES)
                        switch = harness.find_node(observation, "AXRadioButton", f"Page {page}")
                        helpers[0].act(observation, {"kind": "click",
                                                     "target": harness.target(switch)})
                        time.sleep(1.0)  # the stack's own transition
                    settle(helpers[0], app.proc.pid)
                    observe_rows(f"GTK widget-factory p{page}", app.proc.pid, helpers, peer,
                                 args.rounds)
                    if page == 1:
                        libdbus_share(helpers[0], args.rounds * 3, "GTK widget-factory p1")
                peer.close()
            finally:
                app.close()
        else:
            print("observe  GTK: gtk3-widget-factory is not installed (gtk-3-examples)")

        qt = harness.App([harness.SYSTEM_PYTHON, os.path.join(HERE, "qt_widgets_app.py"), "300"])
        try:
            qt.wait_report(lambda r: r.get("ready"), timeout=30, what="ready")
            wait_foreground(helpers[0], qt.proc.pid, "the Qt window")
            settle(helpers[0], qt.proc.pid)
            peer = Peer(args.peer, qt.proc.pid)
            observe_rows("PyQt5 300 widgets", qt.proc.pid, helpers, peer, args.rounds)
            peer.close()
        finally:
            qt.close()

        server = PageServer()
        try:
            for label, start in (("Firefox large page", start_firefox),
                                 ("Chromium large page", start_chromium)):
                browser = start(server, args.items)
                try:
                    server.reports.wait_report(lambda r: r.get("ready"), timeout=90,
                                               what="the page loaded")
                    wait_foreground(helpers[0], browser.proc.pid, label,
                                    lambda o: any(n.get("title") == "Send" for n in
                                                  harness.nodes(o["accessibilityTree"])))
                    settle(helpers[0], browser.proc.pid)
                    pid = browser.proc.pid
                    peer = Peer(args.peer, pid)
                    observe_rows(label, pid, helpers, peer, args.rounds)
                    peer.close()
                    if label.startswith("Firefox"):
                        for row in (lambda: act_rows(helpers, pid, args.rounds, "Firefox page"),
                                    lambda: type_rows(helpers, pid, args.rounds),
                                    lambda: libdbus_share(helpers[0], args.rounds * 3,
                                                          "Firefox large page")):
                            try:
                                row()
                            except AssertionError as error:
                                print(f"         not measured: {error}", flush=True)
                except (AssertionError, OSError, ValueError) as error:
                    print(f"observe  {label}: not measured ({error})", flush=True)
                finally:
                    browser.close()
        finally:
            server.close()
    finally:
        for helper in helpers:
            helper.close_reading_stderr()
    print(f"load average at end: {' '.join(f'{v:.1f}' for v in os.getloadavg())}", flush=True)


class McpServer:
    def __init__(self, path):
        self.proc = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL)
        self.next_id = 0
        self.call("initialize", {"protocolVersion": "2025-06-18", "capabilities": {},
                                 "clientInfo": {"name": "perf-bench", "version": "1"}})
        self.send({"jsonrpc": "2.0", "method": "notifications/initialized"})

    def send(self, message):
        self.proc.stdin.write((json.dumps(message) + "\n").encode())
        self.proc.stdin.flush()

    def call(self, method, params):
        self.next_id += 1
        self.send({"jsonrpc": "2.0", "id": self.next_id, "method": method, "params": params})
        while True:
            line = self.proc.stdout.readline()
            if not line:
                raise AssertionError("the MCP server closed its output")
            message = json.loads(line)
            if message.get("id") == self.next_id:
                return message

    def close(self):
        self.proc.stdin.close()
        self.proc.wait(timeout=10)


def mcp_part(args):
    print(f"load average at start: {' '.join(f'{v:.1f}' for v in os.getloadavg())}", flush=True)
    factory = shutil.which("gtk3-widget-factory")
    app = harness.App([factory]) if factory else None
    servers = {"this": McpServer(args.mcp), "baseline": McpServer(args.baseline_mcp)}
    try:
        if app:
            harness.wait_active(harness.Bus(), app)
        for server in servers.values():
            server.call("tools/call", {"name": "request_permissions", "arguments": {}})
        request = {"name": "observe", "arguments": {"includeScreenCapture": True}}

        def sample(server):
            def run():
                started = time.perf_counter()
                response = server.call("tools/call", request)
                elapsed = (time.perf_counter() - started) * 1000
                capture = response["result"].get("structuredContent", {}).get("screenCapture")
                if not capture:
                    raise AssertionError(f"no screen capture: {json.dumps(response)[:400]}")
                return elapsed, capture.get("width"), capture.get("height")
            return run

        for server in servers.values():
            sample(server)()
        results = alternate(args.rounds, [(name, sample(s)) for name, s in servers.items()])
        cur, base = results["this"], results["baseline"]
        print(f"mcp      observe, 3840x2160 capture to {cur[0][1]}x{cur[0][2]}: this "
              f"{median(s[0] for s in cur):.1f} ms, baseline {median(s[0] for s in base):.1f} ms",
              flush=True)
    finally:
        for server in servers.values():
            server.close()
        if app:
            app.close()
    if args.quelt_bench and os.access(args.quelt_bench, os.X_OK):
        out = subprocess.run([args.quelt_bench, "--benchmark_filter=BM_Scale(Only|OnPool)",
                              "--benchmark_repetitions=5", "--benchmark_report_aggregates_only",
                              "--benchmark_format=json"], capture_output=True, text=True).stdout
        for bench in json.loads(out)["benchmarks"]:
            if bench.get("aggregate_name") == "median":
                print(f"mcp      scaling alone, {bench['run_name']}: {bench['real_time']:.1f} "
                      f"{bench['time_unit']} wall, {bench['cpu_time']:.1f} {bench['time_unit']} "
                      f"CPU of the calling thread (median of 5)", flush=True)
    else:
        print("mcp      scaling alone: quelt_bench not built (QUELT_BENCHMARKS)")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("part", choices=["desktop", "mcp"])
    parser.add_argument("--helper", required=True)
    parser.add_argument("--baseline", required=True)
    parser.add_argument("--mcp")
    parser.add_argument("--baseline-mcp")
    parser.add_argument("--quelt-bench")
    parser.add_argument("--peer")
    parser.add_argument("--work", required=True)
    parser.add_argument("--rounds", type=int, default=7)
    # About 1,850 observed nodes in Firefox.
    parser.add_argument("--items", type=int, default=900)
    args = parser.parse_args()
    if args.part == "desktop":
        desktop_part(args)
    else:
        mcp_part(args)
    return 0


if __name__ == "__main__":
    sys.exit(main())
