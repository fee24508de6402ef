"""The same small form in several toolkits: what the Linux end-to-end cases of Qt, Chromium and
Firefox share. Each application reports its own state (the Qt form on its standard output, the
browser page to a local server of the test's own), so every effect is checked through the
application, never through the helper's answer.

The form: a Name field, a Password field holding SECRET, a Subscribe check box and a Send
button that writes "Status: sent NAME" into a status line.
"""
import http.server
import json
import os
import queue
import shutil
import socketserver
import tempfile
import threading
import time

import harness
from harness import find_node, nodes, target

HERE = os.path.dirname(os.path.abspath(__file__))
SECRET = "hunter2-secret"
PAGE = "form_page.html"


class Reports:
    """State reports as they come, with the waits of harness.App."""

    def __init__(self):
        self.reports = queue.Queue()
        self.seen = []

    def wait_report(self, predicate, timeout=10.0, what="a report"):
        return harness.App.wait_report(self, predicate, timeout, what)

    def drain(self):
        return harness.App.drain(self)


class PageServer(Reports):
    """Serves the form page on the loopback interface and collects what the page reports."""

    def __init__(self):
        super().__init__()
        reports = self.reports

        class Handler(http.server.SimpleHTTPRequestHandler):
            def __init__(self, *args, **kwargs):
                super().__init__(*args, directory=HERE, **kwargs)

            def do_POST(self):
                body = self.rfile.read(int(self.headers.get("Content-Length", 0)))
                try:
                    reports.put(json.loads(body))
                except ValueError:
                    pass
                self.send_response(204)
                self.end_headers()

            def log_message(self, *args):
                pass

        self.server = socketserver.ThreadingTCPServer(("127.0.0.1", 0), Handler)
        self.server.daemon_threads = True
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        self.url = f"http://127.0.0.1:{self.server.server_address[1]}/{PAGE}"

    def close(self):
        self.server.shutdown()
        self.server.server_close()


class Browser:
    """A browser process showing the form page; reports come from the page server."""

    def __init__(self, argv, profile):
        self.profile = profile
        self.proc = harness.subprocess.Popen(argv, stdout=harness.subprocess.DEVNULL,
                                             stderr=harness.subprocess.DEVNULL)

    def close(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=10)
            except harness.subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        shutil.rmtree(self.profile, ignore_errors=True)


def chromium_argv(executable, url, profile):
    argv = [executable,
            "--force-renderer-accessibility",  # the page's interface, not only the browser's
            f"--user-data-dir={profile}",
            # Nothing of its own on this closed network: no first-run pages, updates, sync,
            # metrics or background fetches.
            "--no-first-run", "--no-default-browser-check", "--disable-background-networking",
            "--disable-component-update", "--disable-sync", "--disable-default-apps",
            "--disable-extensions", "--disable-breakpad", "--disable-domain-reliability",
            "--disable-client-side-phishing-detection", "--no-pings", "--password-store=basic",
            "--disable-features=Translate,MediaRouter,OptimizationHints",
            "--window-position=0,0", "--window-size=900,700"]
    # Its sandbox cannot start as root; only then is it turned off.
    if os.geteuid() == 0:
        argv.append("--no-sandbox")
    return argv + [url]


FIREFOX_PREFERENCES = {
    "browser.shell.checkDefaultBrowser": False,
    "browser.startup.homepage_override.mstone": "ignore",
    "startup.homepage_welcome_url": "",
    "startup.homepage_welcome_url.additional": "",
    "browser.aboutwelcome.enabled": False,
    "browser.startup.firstrunSkipsHomepage": True,
    "datareporting.policy.dataSubmissionEnabled": False,
    "datareporting.healthreport.uploadEnabled": False,
    "toolkit.telemetry.reportingpolicy.firstRun": False,
    "toolkit.telemetry.enabled": False,
    "app.update.auto": False,
    "app.update.disabledForTesting": True,
    "app.normandy.enabled": False,
    "extensions.update.enabled": False,
    "extensions.getAddons.cache.enabled": False,
    "browser.discovery.enabled": False,
    "browser.safebrowsing.malware.enabled": False,
    "browser.safebrowsing.phishing.enabled": False,
    "browser.safebrowsing.downloads.enabled": False,
    "network.captive-portal-service.enabled": False,
    "network.connectivity-service.enabled": False,
    "network.dns.disablePrefetch": True,
    "network.prefetch-next": False,
    "browser.newtabpage.enabled": False,
    "identity.fxaccounts.enabled": False,
    "browser.sessionstore.resume_from_crash": False,
    "browser.tabs.warnOnClose": False,
    # No login or form-history pop-up over the form: it would move the page's element ids.
    "signon.rememberSignons": False,
    "signon.autofillForms": False,
    "signon.generation.enabled": False,
    "browser.formfill.enable": False,
}


def firefox_argv(executable, url, profile):
    with open(os.path.join(profile, "user.js"), "w") as prefs:
        for name, value in FIREFOX_PREFERENCES.items():
            prefs.write(f"user_pref({json.dumps(name)}, {json.dumps(value)});\n")
    return [executable, "--no-remote", "--profile", profile, "--width", "900", "--height", "700",
            url]


def start_browser(make_argv, executable, url):
    profile = tempfile.mkdtemp(prefix="quelt-browser.")
    return Browser(make_argv(executable, url, profile), profile)


def text_of(node):
    return node.get("value") if isinstance(node.get("value"), str) else node.get("title")


class FormChecks:
    """The cases every toolkit's form passes. A subclass's setUp sets self.helper, self.app
    (its process), self.reports (its state reports) and self.title (its window title)."""

    MAX_NODES = 2000

    def observe(self):
        observation = self.helper.observe(maxNodes=self.MAX_NODES)
        self.assertEqual(observation["foregroundProcessId"], self.app.proc.pid)
        return observation

    def act(self, observation, action):
        response = self.helper.act(observation, action)
        self.assertTrue(response["ok"], response)
        return response["result"]

    def field(self, observation, title):
        return find_node(observation, "AXTextField", title)

    def settled_observation(self):
        """An observation once the tree has stopped changing: browsers rebuild parts of a page's
        tree a little after an edit, which moves the element ids."""
        def shape(observation):
            return [(n["id"], n["role"]) for n in nodes(observation["accessibilityTree"])]
        previous = [self.observe()]

        def same_twice():
            observation = self.observe()
            stable = shape(observation) == shape(previous[0])
            previous[0] = observation
            return observation if stable else None
        return harness.deadline_poll(same_twice, 10, what="the tree to stop changing")

    def status_shown(self, text):
        def seen():
            observation = self.observe()
            return any(text_of(n) == text for n in nodes(observation["accessibilityTree"]))
        return harness.deadline_poll(seen, 10, what=f"{text!r} in an observation")

    def test_observe_shows_the_title_and_the_fields_and_never_the_secret(self):
        observation = self.observe()
        self.assertEqual(observation["windowTitle"], self.title)
        self.assertEqual(self.field(observation, "Name").get("value"), "")
        password = self.field(observation, "Password")
        self.assertTrue(password["sensitive"])
        self.assertNotIn("value", password)
        find_node(observation, "AXCheckBox", "Subscribe")
        find_node(observation, "AXButton", "Send")
        self.assertTrue(any(text_of(n) == "Status: idle"
                            for n in nodes(observation["accessibilityTree"])))
        self.assertNotIn(SECRET, json.dumps(observation))

    def test_type_the_name_then_send_shows_the_status(self):
        observation = self.observe()
        self.act(observation, {"kind": "type", "text": "Ada",
                               "target": target(self.field(observation, "Name"))})
        observation = self.settled_observation()
        self.assertEqual(self.field(observation, "Name").get("value"), "Ada")
        self.act(observation, {"kind": "click",
                               "target": target(find_node(observation, "AXButton", "Send"))})
        self.reports.wait_report(lambda r: r.get("status") == "Status: sent Ada",
                                 what="the status after Send")
        self.status_shown("Status: sent Ada")

    def test_click_checks_subscribe(self):
        observation = self.observe()
        self.act(observation, {"kind": "click",
                               "target": target(find_node(observation, "AXCheckBox", "Subscribe"))})
        self.reports.wait_report(lambda r: r.get("checked") is True, what="Subscribe checked")

    def subscribe_states(self):
        observation = self.helper.observe(maxNodes=self.MAX_NODES, includeStates=True)
        return find_node(observation, "AXCheckBox", "Subscribe").get("states")

    def test_subscribe_reads_as_checked_after_a_click(self):
        self.assertEqual(self.subscribe_states(), {"checked": False})
        # Without the flag the node says nothing of its state.
        self.assertNotIn("states", find_node(self.observe(), "AXCheckBox", "Subscribe"))
        observation = self.observe()
        self.act(observation, {"kind": "click",
                               "target": target(find_node(observation, "AXCheckBox", "Subscribe"))})
        self.reports.wait_report(lambda r: r.get("checked") is True, what="Subscribe checked")
        harness.deadline_poll(lambda: self.subscribe_states() == {"checked": True}, 10,
                              interval=0.1, what="Subscribe read as checked")

    def test_type_keys_fills_the_password_in_one_action(self):
        typed = "Pw-9!x"
        observation = self.observe()
        response = self.helper.act(observation, {
            "kind": "type-keys", "text": typed,
            "target": target(self.field(observation, "Password"))})
        self.assertTrue(response["ok"], response)
        self.assertNotIn(typed, json.dumps(response))
        # The field held the secret; the page counts what it holds now.
        self.reports.wait_report(lambda r: r.get("passwordLength") == len(SECRET) + len(typed),
                                 what="the typed password")
        self.assertNotIn(typed, json.dumps(self.observe()))

    def test_type_into_the_password_is_refused(self):
        observation = self.observe()
        response = self.helper.act(observation, {"kind": "type", "text": "guess", "target":
                                                 target(self.field(observation, "Password"))})
        self.assertEqual(response.get("error"),
                         "action rejected: text target is missing or sensitive")
        self.assertNotIn("passwordLength", str(self.reports.drain()))

    def test_frontmost_stays_right_across_observes(self):
        for _ in range(5):
            observation = self.observe()
            self.assertEqual(observation["windowTitle"], self.title)
            self.assertNotEqual(observation["accessibilityTree"]["role"], "AXApplication")
