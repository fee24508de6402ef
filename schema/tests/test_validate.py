"""The schema accepts what the helper writes and refuses near misses of it."""

import copy
import json
import os
import re
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

SCHEMA_DIR = Path(__file__).resolve().parents[1]
ROOT = SCHEMA_DIR.parent
sys.path.insert(0, str(SCHEMA_DIR))

from validate import ProtocolMismatch, validate_request, validate_response  # noqa: E402

ACCESSIBILITY_SENTENCE = (
    "Accessibility is checked for the signed QueltDesktopControl.app Bundle. Add Quelt Desktop "
    "Control to System Settings > Privacy & Security > Accessibility during local development, "
    "then relaunch the helper.")
AX = ["accessibility-tree", "input-injection", "action-verification"]
SCREEN = ["screen-capture", "vision-fallback"]


def readiness(accessibility, screen, platform="macos", backend="macos-ax"):
    detail = (ACCESSIBILITY_SENTENCE if not accessibility
              else "Accessibility and Screen Recording are available." if screen
              else "Screen Recording is required for screenshots and vision fallback.")
    return {"id": "1", "ok": True, "result": {
        "schema": "quelt.desktop-control.v1", "platform": platform, "backend": backend,
        "adapterVersion": "0.2.8", "bundleIdentifier": "",
        "state": "blocked" if not accessibility else "ready" if screen else "degraded",
        "permissions": {"accessibility": "granted" if accessibility else "denied",
                        "screenCapture": "granted" if screen else "denied"},
        "capabilities": (AX if accessibility else []) + (SCREEN if screen else []),
        "detail": detail}}


OBSERVATION = {"id": "2", "ok": True, "result": {
    "schema": "quelt.desktop-control.v1",
    "observationId": "0F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F9",
    "capturedAt": "2026-01-01T09:00:00Z",
    "foregroundApplication": "Notes", "foregroundProcessId": 731,
    "foregroundBundleIdentifier": "com.example.notes", "windowTitle": "Shopping list",
    "capabilities": AX,
    "accessibilityTree": {
        "id": "ax:731:focused-window", "role": "AXWindow", "title": "Shopping list",
        "enabled": True, "focused": False, "sensitive": False,
        "bounds": {"x": 40, "y": 30, "width": 560, "height": 340},
        "children": [
            {"id": "ax:731:focused-window/0", "role": "AXButton", "title": "Save",
             "enabled": True, "focused": False, "sensitive": False, "children": []},
            {"id": "ax:731:focused-window/1", "role": "AXTextField", "title": "Sync password",
             "enabled": True, "focused": True, "sensitive": True,
             "bounds": {"x": 400, "y": 100, "width": 0, "height": -1.5}, "children": []}]},
    "screenCapture": {"mimeType": "image/png", "width": 64, "height": 40,
                      "data": "iVBORw0KGgoAAAANSUhEUgAA", "redacted": False}}}

DISPATCHED = "Action dispatched. Request a fresh observation to verify the result."
MATCHED = "Wait-until condition matched. Request a fresh observation to verify the result."


def action_result(state="applied", detail=DISPATCHED):
    return {"id": "3", "ok": True, "result": {
        "schema": "quelt.desktop-control.v1", "actionId": "a3", "observationId": "anything",
        "state": state, "verificationRequired": True, "detail": detail}}


def error(text, request_id="4"):
    return {"id": request_id, "ok": False, "error": text}


def changed(response, path, value=None, delete=False):
    """A copy of `response` with the value at `path` (keys and indexes) replaced or removed."""
    response = copy.deepcopy(response)
    *parents, last = path
    holder = response
    for key in parents:
        holder = holder[key]
    if delete:
        del holder[last]
    else:
        holder[last] = value
    return response


def ready(accessibility, screen, key, value):
    return changed(readiness(accessibility, screen), ("result", key), value)


def observed(*path, value=None, delete=False):
    return changed(OBSERVATION, ("result",) + path, value, delete)


def timed_out(ms):
    return f"Wait-until timed out after {ms} ms without the condition matching."


TREE = ("accessibilityTree",)


class ValidResponses(unittest.TestCase):
    def test_accepted(self):
        cases = [readiness(a, s) for a in (True, False) for s in (True, False)] + [
            changed(readiness(True, True, "linux", "linux-atspi"), ("result", "detail"),
                    "The accessibility bus and the X display are available."),
            {"id": "x", "ok": True, "result": {"stopped": True}},
            OBSERVATION,
            observed("accessibilityTree", delete=True),
            observed("windowTitle", value=""),
            action_result(), action_result("applied", MATCHED),
            action_result("rejected", timed_out(10000)),
            action_result("rejected", timed_out(-5)),
            error("[json.exception.parse_error.101] parse error", "unknown"),
            error("invalid request: request envelope", "unknown"),
            error("invalid request: unsupported method Readiness"),
            error("invalid request: unsupported key F13"),
            error("unavailable: screen capture: The display is asleep."),
            error("action rejected: element has no bounds for right-click and offers no menu "
                  "action"),
            error("permission required: screen-recording"),
            error("invalid request: character is not on the keyboard layout U+1F600 (character 12 "
                  "of the text)"),
            observed(*TREE, "children", 0, "states", value={"checked": True}),
            observed(*TREE, "children", 0, "states", value={"expanded": False, "selected": True}),
        ]
        for response in cases:
            with self.subTest(response=response):
                validate_response(response)

    def test_method_picks_the_record(self):
        validate_response(OBSERVATION, method="observe")
        validate_response(readiness(True, False), method="request-permissions")
        validate_response(error("permission required: accessibility"), method="observe")
        with self.assertRaises(ProtocolMismatch):
            validate_response({"id": "1", "ok": True, "result": {"stopped": True}},
                              method="observe")


class RefusedResponses(unittest.TestCase):
    # (response, a piece of the message: usually the JSON path of the fault)
    CASES = [
        (ready(True, True, "schema", "quelt.desktop-control.v2"), "$.result.schema"),
        (ready(True, True, "adapterVersion", "0.2.9"), "adapterVersion"),
        (ready(True, False, "state", "ready"), "$.result.state"),
        (ready(True, True, "capabilities", AX[::-1] + SCREEN), "capabilities"),
        (ready(False, True, "capabilities", []), "capabilities"),
        (ready(False, False, "detail", "Accessibility is missing."), "detail"),
        (readiness(True, True, "linux", "macos-ax"), "backend"),
        (readiness(True, True, "linux", "linux-atspi"), "detail"),
        (readiness(True, True, "windows", "uia"), "platform"),
        (ready(True, True, "bundleIdentifier", None), "bundleIdentifier"),
        (ready(True, True, "extra", 1), "extra"),
        (observed("observationId", value="0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f9"), "observationId"),
        (observed("observationId", value="0F1E2D3C-4B5A-1978-8695-A4B3C2D1E0F9"), "observationId"),
        (observed("capturedAt", value="2026-01-01T09:00:00.000Z"), "capturedAt"),
        (observed("capturedAt", value="2026-01-01T09:00:00+00:00"), "capturedAt"),
        (observed("capabilities", value=AX + SCREEN), "capabilities"),
        (observed("foregroundProcessId", value=2 ** 31), "foregroundProcessId"),
        (observed("windowTitle", value=None), "windowTitle"),
        (observed("foregroundProcessId", value=732), "should be 'ax:732:focused-window'"),
        (observed(*TREE, "children", 0, "id", value="ax:731:focused-window/01"), "children[0].id"),
        (observed(*TREE, "children", 1, "id", value="ax:731:focused-window/2"), "children[1].id"),
        (observed(*TREE, "children", 1, "value", value="hunter2"), "children[1]"),
        (observed(*TREE, "children", 0, "children", delete=True), "children"),
        (observed(*TREE, "role", delete=True), "role"),
        (observed(*TREE, "title", value=None), "title"),
        (observed(*TREE, "bounds", "depth", value=1), "bounds"),
        (observed(*TREE, "states", value={}), "states"),
        (observed(*TREE, "states", value={"checked": 1}), "checked"),
        (observed(*TREE, "states", value={"on": True}), "states"),
        (observed("screenCapture", "data", value="R0lGODlh"), "data"),
        (observed("screenCapture", "data", value="iVBORw0KGgoAAAAN\nSUhEUgAA"), "data"),
        (observed("screenCapture", "redacted", value=True), "redacted"),
        (observed("screenCapture", "mimeType", value="image/jpeg"), "mimeType"),
        (changed(action_result(), ("result", "verificationRequired"), False),
         "verificationRequired"),
        (action_result("rejected"), "detail"),
        (action_result("applied", "Done."), "detail"),
        (action_result("rejected", timed_out("1,000")), "detail"),
        (changed(action_result(), ("result", "actionId"), 3), "actionId"),
        (error("action rejected: focused window changd"), "error"),
        (error("unavailable: not built yet"), "error"),
        (error("invalid request: keys\n"), "error"),
        (changed(error("invalid request: keys"), ("result",), {"stopped": True}), "result"),
        ({"id": 5, "ok": False, "error": "invalid request: request envelope"}, "$.id"),
        ({"id": "1", "ok": True, "result": {"stopped": False}}, "stopped"),
        ({"id": "1", "ok": True, "result": {}}, "stopped"),
    ]

    def test_refused(self):
        for response, where in self.CASES:
            with self.subTest(response=response):
                with self.assertRaises(ProtocolMismatch) as caught:
                    validate_response(response)
                self.assertIn(where, str(caught.exception))

    def test_node_limit(self):
        wide = observed(*TREE, "children", value=[
            {"id": f"ax:731:focused-window/{i}", "role": "AXRow", "enabled": True,
             "focused": False, "sensitive": False, "children": []} for i in range(2000)])
        with self.assertRaisesRegex(ProtocolMismatch, "2001 nodes"):
            validate_response(wide)


class HelperMessages(unittest.TestCase):
    PREFIXES = {"invalid": "invalid request: ", "permission": "permission required: ",
                "unavailable": "unavailable: ", "rejected": "action rejected: "}
    THROWN = re.compile(
        r'HelperError::(invalid|permission|unavailable|rejected)\("([^"]*)"(\s*\+)?')

    def test_every_message_the_helper_composes_is_known(self):
        found = set()
        for source in (ROOT / "src").rglob("*.cpp"):
            if not source.name.endswith("_test.cpp"):
                for kind, message, appended in self.THROWN.findall(source.read_text("utf-8")):
                    found.add(self.PREFIXES[kind] + message + ("what was sent" if appended else ""))
        # Reaches the client only inside "unavailable: screen capture: ".
        found.discard("unavailable: screen display")
        self.assertGreater(len(found), 40)
        for text in sorted(found):
            with self.subTest(text=text):
                validate_response(error(text))


class Requests(unittest.TestCase):
    def test_example_session_is_well_formed(self):
        with open(ROOT / "examples" / "session.jsonl", encoding="utf-8") as f:
            for line in filter(str.strip, f):
                with self.subTest(line=line):
                    validate_request(json.loads(line))

    def test_refused(self):
        act = {"actionId": "a", "observationId": "o", "observedForeground": {"processId": 731},
               "action": {"kind": "click", "target": {"elementId": "ax:731:focused-window/0"}}}
        root = {"elementId": "ax:731:focused-window"}

        def acting(path, value=None, delete=False):
            return {"id": "1", "method": "act", "request": changed(act, path, value, delete)}

        cases = [
            ({"id": 1, "method": "readiness"}, "id"),
            ({"id": "1", "method": "Readiness"}, "method"),
            ({"id": "1", "method": "observe", "request": {"maxNodes": 12.5}}, "maxNodes"),
            ({"id": "1", "method": "act"}, "request"),
            (acting(("observedForeground",), delete=True), "observedForeground"),
            (acting(("action", "kind"), "Click"), "kind"),
            (acting(("action", "target", "elementId"), "ax:731:window/0"), "elementId"),
            (acting(("action",), {"kind": "key-press", "keys": []}), "keys"),
            (acting(("action",), {"kind": "vision-click", "x": 1, "y": 2, "reason": " \n "}),
             "reason"),
            (acting(("action",), {"kind": "select", "target": root, "range": {"start": 0}}),
             "action"),
            (acting(("action",), {"kind": "drag", "target": root,
                                  "destination": {"kind": "Element"}}), "destination"),
        ]
        for request, where in cases:
            with self.subTest(request=request):
                with self.assertRaises(ProtocolMismatch) as caught:
                    validate_request(request)
                self.assertIn(where, str(caught.exception))


class Extensions(unittest.TestCase):
    """list-applications, list-windows, activate and launch: records as the simulator gives
    them, each picked by its method, and near misses refused."""
    FRONT = {"processId": 812, "application": "Mail", "bundleIdentifier": "com.example.mail",
             "windowTitle": "Inbox"}
    RECORDS = {
        "list-applications": {"applications": [
            {"processId": 731, "name": "Notes", "bundleIdentifier": "com.example.notes",
             "frontmost": True},
            {"processId": 812, "frontmost": False}]},
        "list-windows": {"processId": 731, "application": "Notes", "windows": [
            {"index": 0, "title": "Shopping list",
             "bounds": {"x": 40, "y": 30, "width": 560, "height": 340},
             "minimized": False, "focused": True},
            {"index": 1, "minimized": True, "focused": False}]},
        "activate": {"activated": True, "foreground": FRONT,
                     "detail": "Mail is in front with \"Inbox\" focused."},
        "launch": {"running": True, "processId": 812, "name": "Mail", "frontmost": True,
                   "foreground": FRONT, "detail": "Mail is running and in front."},
    }

    def test_accepted(self):
        for method, record in self.RECORDS.items():
            with self.subTest(method=method):
                validate_response({"id": "1", "ok": True, "result": record}, method=method)
        for request in ({"id": "1", "method": "list-applications"},
                        {"id": "1", "method": "list-windows", "request": {"application": "Mail"}},
                        {"id": "1", "method": "activate",
                         "request": {"processId": 731, "windowIndex": 1}},
                        {"id": "1", "method": "launch", "request": {"application": "Mail"}}):
            with self.subTest(request=request):
                validate_request(request)

    def test_refused(self):
        responses = [
            ("activate", changed(self.RECORDS["activate"], ("foreground", "pid"), 1)),
            ("launch", changed(self.RECORDS["launch"], ("frontmost",), delete=True)),
            ("list-windows", changed(self.RECORDS["list-windows"], ("windows", 0, "index"), -1)),
            ("list-applications", self.RECORDS["list-windows"]),
        ]
        for method, record in responses:
            with self.subTest(method=method, record=record):
                with self.assertRaises(ProtocolMismatch):
                    validate_response({"id": "1", "ok": True, "result": record}, method=method)
        for request in ({"id": "1", "method": "activate", "request": {"windowIndex": 0}},
                        {"id": "1", "method": "activate"},
                        {"id": "1", "method": "launch", "request": {"application": ""}},
                        {"id": "1", "method": "list-windows", "request": {"processId": "731"}}):
            with self.subTest(request=request):
                with self.assertRaises(ProtocolMismatch):
                    validate_request(request)


class CommandLine(unittest.TestCase):
    def run_cli(self, *lines):
        with tempfile.NamedTemporaryFile("w", suffix=".jsonl", delete=False) as f:
            f.write("\n".join(json.dumps(line) for line in lines) + "\n")
        try:
            return subprocess.run([sys.executable, str(SCHEMA_DIR / "validate.py"), f.name],
                                  capture_output=True, text=True)
        finally:
            os.unlink(f.name)

    def test_exit_status_and_line_numbers(self):
        good = self.run_cli(readiness(True, True), action_result())
        self.assertEqual((good.returncode, good.stderr), (0, ""))
        bad = self.run_cli(readiness(True, True), error("action rejected: nope"))
        self.assertEqual(bad.returncode, 1)
        self.assertIn(".jsonl:2: $.error", bad.stderr)


if __name__ == "__main__":
    unittest.main()
