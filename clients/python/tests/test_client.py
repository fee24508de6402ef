"""The client against the simulator, the product helper and a few misbehaving children.

QUELT_SIM and QUELT_HELPER name the executables (CTest sets them). Every response that passes
through a client here is also checked against the protocol schema. With QUELT_CLIENT_INSTALLED
set, the package is imported as installed (from a wheel, say) instead of from this source tree.
"""

import json
import os
import sys
import tempfile
import unittest
from pathlib import Path

HERE = Path(__file__).resolve().parent
ROOT = HERE.parents[2]
INSTALLED = bool(os.environ.get("QUELT_CLIENT_INSTALLED"))
if not INSTALLED:
    sys.path.insert(0, str(HERE.parent))
sys.path.insert(0, str(ROOT / "schema"))

import quelt_desktop_control  # noqa: E402
from quelt_desktop_control import (ActionRejectedError, Client, HelperError,  # noqa: E402
                                   InvalidRequestError, PermissionRequiredError, ProtocolError,
                                   RequestTimeout, UnavailableError, act_request, json_schema,
                                   payloads, schema_path)
from validate import validate_request, validate_response  # noqa: E402

SIM = os.environ.get("QUELT_SIM", str(ROOT / "build" / "quelt-desktop-sim"))
HELPER = os.environ.get("QUELT_HELPER", str(ROOT / "build" / "quelt-desktop-control"))


class SchemaCheck:
    """on_message hook: every response must fit the schema, with the record of its method.
    (Requests are not checked: the tests send malformed ones on purpose.)"""

    def __init__(self):
        self.method = None

    def __call__(self, direction, message):
        if direction == "request":
            self.method = message["method"]
        else:
            validate_response(message, method=self.method)


def simulator(desktop, **options):
    return Client.simulator(desktop, path=SIM, on_message=SchemaCheck(), **options)


def fake_child(script, **options):
    return Client([sys.executable, "-c", script], **options)


#   Notes (pid 731), focused window "Shopping list"
#   ├── Save       AXButton, AXPress sets status to "Saved" 400 ms later
#   ├── New item   AXTextField, value and selection settable
#   ├── status     AXStaticText "Not saved"
#   └── Sync password  secure text field
NOTES = {
    "clock": {"start": "2026-01-01T09:00:00Z"},
    "applications": [{
        "pid": 731, "name": "Notes", "bundleIdentifier": "com.example.notes",
        "element": {
            "label": "notes", "attributes": {"AXFocusedWindow": {"ref": "window"}},
            "children": [{
                "label": "window", "role": "AXWindow", "title": "Shopping list",
                "frame": [0, 0, 600, 400], "actions": ["AXRaise"],
                "children": [
                    {"label": "save", "role": "AXButton", "title": "Save",
                     "frame": [10, 10, 80, 24], "actions": ["AXPress", "AXShowMenu"],
                     "on": {"AXPress": [{"set": {"element": "status", "attribute": "AXValue",
                                                 "value": "Saved"}, "afterMs": 400}]}},
                    {"label": "item", "role": "AXTextField", "description": "New item", "value": "",
                     "frame": [100, 10, 300, 24], "settable": ["AXValue", "AXSelectedTextRange"]},
                    {"label": "status", "role": "AXStaticText", "value": "Not saved",
                     "frame": [420, 10, 100, 24]},
                    {"label": "password", "role": "AXTextField", "subrole": "AXSecureTextField",
                     "title": "Sync password", "value": "hunter2", "frame": [10, 50, 160, 24]},
                ]}]}}],
}


class Payloads(unittest.TestCase):
    OBSERVATION = {"observationId": "0F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F9",
                   "foregroundProcessId": 731, "windowTitle": "Shopping list"}
    BUTTON = {"id": "ax:731:focused-window/0", "role": "AXButton", "title": "Save",
              "enabled": True, "focused": False, "sensitive": False, "children": []}
    UNTITLED = {"id": "ax:731:focused-window/1", "role": "AXGroup", "enabled": True,
                "focused": False, "sensitive": False, "children": []}

    def test_act_request_carries_what_was_observed(self):
        request = act_request(self.OBSERVATION, payloads.click(self.BUTTON), "a1")
        self.assertEqual(request, {
            "actionId": "a1", "observationId": self.OBSERVATION["observationId"],
            "observedForeground": {"processId": 731, "windowTitle": "Shopping list"},
            "action": {"kind": "click", "target": {"elementId": "ax:731:focused-window/0",
                                                   "role": "AXButton", "title": "Save"}}})
        # Without an observed title, neither the window nor the node's title is compared.
        untitled = dict(self.OBSERVATION)
        del untitled["windowTitle"]
        request = act_request(untitled, payloads.click(self.UNTITLED))
        self.assertEqual(request["observedForeground"], {"processId": 731})
        self.assertNotIn("title", request["action"]["target"])

    def test_every_kind_builds_a_valid_request(self):
        b, u = self.BUTTON, self.UNTITLED
        for action in [payloads.click(b), payloads.double_click(b), payloads.right_click(b),
                       payloads.type_text(b, ""), payloads.select(b, text="ve"),
                       payloads.select(b, range=(0, 2)), payloads.key_press("cmd", "Z"),
                       payloads.scroll(b, delta_y=-120), payloads.drag(b, u),
                       payloads.drag(b, (10.5, 20)), payloads.vision_click(3, 4, "icon only"),
                       payloads.wait_until(), payloads.wait_until(window_title="", timeout_ms=0),
                       payloads.type_keys("pw"), payloads.type_keys("", b)]:
            with self.subTest(action=action):
                validate_request({"id": "1", "method": "act",
                                  "request": act_request(self.OBSERVATION, action)})
        with self.assertRaises(ValueError):
            payloads.select(b)


class Package(unittest.TestCase):
    def test_the_protocol_schema_comes_with_the_package(self):
        self.assertEqual(json_schema(), json.loads((ROOT / "schema" / schema_path().name)
                                                   .read_text(encoding="utf-8")))
        package_dir = Path(quelt_desktop_control.__file__).resolve().parent
        if INSTALLED:
            self.assertNotIn(ROOT, package_dir.parents)
            self.assertEqual(schema_path().parent, package_dir)
            self.assertTrue((package_dir / "py.typed").is_file())
        else:
            self.assertEqual(package_dir, HERE.parent / "quelt_desktop_control")


class ProductHelper(unittest.TestCase):
    def test_answers_without_a_desktop(self):
        with Client.helper(HELPER, on_message=SchemaCheck()) as helper:
            ready = helper.readiness()
            self.assertEqual((ready["state"], ready["capabilities"]), ("blocked", []))
            self.assertEqual(helper.stop(), {"stopped": True})
            self.assertEqual(helper.request_permissions()["state"], "blocked")  # still running
            with self.assertRaises(InvalidRequestError) as caught:
                helper.request("Readiness")
            self.assertEqual(caught.exception.message, "unsupported method Readiness")
            self.assertEqual(caught.exception.request_id, "q4")
            with self.assertRaises(PermissionRequiredError) as caught:
                helper.act({"observationId": "o", "foregroundProcessId": 1},
                           payloads.key_press("a"))
            self.assertEqual(caught.exception.message, "accessibility")
        self.assertEqual(helper.returncode, 0)


class Lifecycle(unittest.TestCase):
    def assert_reaped(self, client):
        self.assertIsNotNone(client.returncode)
        with self.assertRaises(ChildProcessError):
            os.waitpid(client._process.pid, os.WNOHANG)

    def test_a_child_that_will_not_exit_is_killed(self):
        client = fake_child("import signal, sys, time\n"
                            "signal.signal(signal.SIGTERM, signal.SIG_IGN)\n"
                            "sys.stdin.read(); time.sleep(60)", close_timeout=0.2)
        self.assertEqual(client.close(), -9)
        self.assert_reaped(client)
        self.assertEqual(client.close(), -9)

    def test_a_late_response_is_dropped_and_the_next_matched(self):
        echo = ("import json, sys, time\n"
                "for n, line in enumerate(sys.stdin):\n"
                "    request = json.loads(line)\n"
                "    time.sleep(0.5 if n == 0 else 0)\n"
                "    print(json.dumps({'id': request['id'], 'ok': True,"
                " 'result': {'echo': request['id']}}), flush=True)\n")
        with fake_child(echo) as client:
            with self.assertRaises(RequestTimeout):
                client.request("stop", timeout=0.1)
            self.assertEqual(client.request("stop"), {"echo": "q2"})
        self.assertEqual(client.returncode, 0)

    def test_a_tree_deeper_than_the_recursion_limit_is_read_and_walked(self):
        depth = 5000
        script = ("import sys\n"
                  "depth = int(sys.argv[1])\n"
                  "tree = ('{\"id\":\"n\",\"children\":[' * depth"
                  " + '{\"id\":\"leaf\",\"children\":[]}' + ']}' * depth)\n"
                  "for line in sys.stdin:\n"
                  "    print('{\"id\": \"q1\", \"ok\": true, \"result\": "
                  "{\"accessibilityTree\": ' + tree + '}}', flush=True)\n")
        with Client([sys.executable, "-c", script, str(depth)]) as client:
            observation = client.observe()
            ids = [node["id"] for node in observation.nodes()]
        self.assertEqual(len(ids), depth + 1)
        self.assertEqual(ids[-1], "leaf")
        self.assertEqual(observation.node("leaf"), {"id": "leaf", "children": []})

    def test_protocol_breaches(self):
        cases = [
            ("import sys; sys.stdin.readline(); print('{\"id\": \"other\", \"ok\": true, "
             "\"result\": {}}', flush=True); sys.stdin.read()", "response for 'other'"),
            ("import sys; sys.stdin.readline(); print('hello', flush=True); sys.stdin.read()",
             "not a JSON response"),
            ("import sys; sys.stderr.write('no desktop here'); sys.exit(3)",
             "(exit status 3): no desktop here"),
        ]
        for script, message in cases:
            with self.subTest(message=message):
                with fake_child(script) as client:
                    with self.assertRaises(ProtocolError) as caught:
                        client.readiness()
                self.assertIn(message, str(caught.exception))
                self.assert_reaped(client)


class Simulator(unittest.TestCase):
    def test_readiness_follows_the_permissions(self):
        cases = [({}, "ready", "ready"),
                 ({"screenRecording": False}, "degraded", "degraded"),
                 ({"accessibility": False, "screenRecording": False, "grantOnRequest": True},
                  "blocked", "ready")]
        for permissions, before, after in cases:
            with self.subTest(permissions=permissions), \
                    simulator({"permissions": permissions}) as sim:
                self.assertEqual(sim.readiness()["state"], before)
                self.assertEqual(sim.request_permissions()["state"], after)

    def test_an_unreadable_desktop_file_is_reported(self):
        with tempfile.NamedTemporaryFile("w", suffix=".json", delete=False) as f:
            f.write("{not json")
        try:
            with Client.simulator(f.name, path=SIM) as sim:
                with self.assertRaises(ProtocolError) as caught:
                    sim.readiness()
            self.assertIn("exit status 2", str(caught.exception))
            self.assertIn(f.name, str(caught.exception))
        finally:
            os.unlink(f.name)

    def test_errors_by_kind(self):
        with simulator({"applications": []}) as sim:
            with self.assertRaises(UnavailableError) as caught:
                sim.observe()
            self.assertEqual(caught.exception.text, "unavailable: frontmost application")
        with simulator(NOTES) as sim:
            observation = sim.observe()
            stale = dict(observation, windowTitle="Groceries")
            with self.assertRaises(ActionRejectedError) as caught:
                sim.click(stale, observation.find(title="Save"))
            self.assertEqual(caught.exception.message, "focused window changed")
            with self.assertRaises(ActionRejectedError) as caught:
                sim.type_text(observation, observation.find(title="Sync password"), "guess")
            self.assertEqual(caught.exception.message, "text target is missing or sensitive")
            with self.assertRaises(HelperError) as caught:
                sim.act(observation, {"kind": "Click"})
            self.assertIsInstance(caught.exception, InvalidRequestError)

    def test_a_session(self):
        with tempfile.TemporaryDirectory() as tmp:
            events_path = os.path.join(tmp, "events.jsonl")
            with simulator(NOTES, events=events_path) as sim:
                observation = sim.observe(max_nodes=50)
                self.assertEqual(observation["windowTitle"], "Shopping list")
                self.assertIsNone(observation.find(title="Sync password").get("value"))
                item = observation.find(role="AXTextField", title="New item")

                sim.click(observation, observation.find(role="AXButton", title="Save"))
                self.assertFalse(sim.wait_until(observation, element_title="Saved", timeout_ms=0))
                self.assertTrue(sim.wait_until(observation, element_title="Saved", timeout_ms=1000))
                result = sim.type_text(observation, item, "eggs and milk")
                self.assertEqual((result["state"], result["verificationRequired"]),
                                 ("applied", True))
                sim.select(observation, item, text="milk")
                sim.key_press(observation, "CMD", "s")

                again = sim.observe()
                self.assertNotEqual(again["observationId"], observation["observationId"])
                self.assertEqual(again.node(item["id"])["value"], "eggs and milk")
                self.assertEqual(again.find(role="AXStaticText")["value"], "Saved")
            with open(events_path, encoding="utf-8") as f:
                events = [json.loads(line) for line in f]
        self.assertIn("save", [e.get("element") for e in events if e.get("perform") == "AXPress"])
        self.assertIn({"location": 9, "length": 4},
                      [e["value"] for e in events if e.get("set") == "AXSelectedTextRange"])
        self.assertIn((1, 0x100000),
                      [(e["keyCode"], e["flags"]) for e in events if e.get("event") == "keyDown"])

    def test_states_only_when_asked_for(self):
        desktop = {"applications": [{"pid": 7, "name": "Form", "element": {
            "attributes": {"AXFocusedWindow": {"ref": "w"}},
            "children": [{"label": "w", "role": "AXWindow", "title": "Form", "children": [
                {"role": "AXCheckBox", "title": "Subscribe", "value": 1}]}]}}]}
        with simulator(desktop) as sim:
            self.assertNotIn("states", sim.observe().find(role="AXCheckBox"))
            self.assertEqual(sim.observe(include_states=True).find(role="AXCheckBox")["states"],
                             {"checked": True})

    def test_every_convenience_method_is_dispatched(self):
        with simulator(NOTES) as sim:
            o = sim.observe()
            save, status = o.find(title="Save"), o.find(role="AXStaticText")
            calls = {
                "double_click": lambda: sim.double_click(o, save),
                "right_click": lambda: sim.right_click(o, save),
                "scroll": lambda: sim.scroll(o, status, delta_y=40),
                "drag to a node": lambda: sim.drag(o, status, save),
                "drag to a point": lambda: sim.drag(o, status, (300.5, 200)),
                "vision_click": lambda: sim.vision_click(o, 50, 20, "the Save icon"),
                "type_keys": lambda: sim.type_keys(o, "Pw!", save),
            }
            for name, call in calls.items():
                with self.subTest(name):
                    self.assertEqual(call()["state"], "applied")


#   Notes (pid 731) in front, window "Shopping list"; Mail (pid 812), window "Inbox";
#   Calculator (pid 900) not running until launched.
APPS = {
    "applications": [
        {"pid": 731, "name": "Notes", "bundleIdentifier": "com.example.notes", "element": {
            "attributes": {"AXFocusedWindow": {"ref": "list"}}, "children": [
                {"label": "list", "role": "AXWindow", "title": "Shopping list"}]}},
        {"pid": 812, "name": "Mail", "element": {"children": [
            {"label": "inbox", "role": "AXWindow", "title": "Inbox", "actions": ["AXRaise"]}]}},
        {"pid": 900, "name": "Calculator", "running": False, "launchable": True, "element": {
            "attributes": {"AXFocusedWindow": {"ref": "keys"}}, "children": [
                {"label": "keys", "role": "AXWindow", "title": "Calculator"}]}}],
    "frontmost": {"workspace": 731}}


class Applications(unittest.TestCase):
    def test_list_activate_and_launch(self):
        with simulator(APPS) as sim:
            self.assertEqual([(a["processId"], a["frontmost"])
                              for a in sim.list_applications()["applications"]],
                             [(731, True), (812, False)])
            self.assertEqual([w["title"] for w in sim.list_windows(application="Mail")["windows"]],
                             ["Inbox"])
            activated = sim.activate(process_id=812, window_index=0)
            self.assertTrue(activated["activated"])
            self.assertEqual(activated["foreground"]["windowTitle"], "Inbox")
            self.assertEqual(sim.observe()["foregroundProcessId"], 812)
            launched = sim.launch("Calculator")
            self.assertEqual((launched["processId"], launched["frontmost"]), (900, True))
            with self.assertRaises(ActionRejectedError):
                sim.activate(window_title="Inbox", application="Nowhere")
            with self.assertRaises(InvalidRequestError):
                sim.activate()


if __name__ == "__main__":
    unittest.main()
