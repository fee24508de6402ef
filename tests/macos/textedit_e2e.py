#!/usr/bin/env python3
"""Live case on a Mac: the helper types into a TextEdit document and reads the effect back.

Opens an empty file in TextEdit with `open` (Launch Services: no Apple Events, so no
Automation consent, which nobody can give on a runner), observes it through the helper,
types into its text area with the "type" action, and observes again to find the text in the
area's value. Exits 0 with a "skipped" line when the helper lacks the Accessibility
permission (a hosted runner cannot be granted it), 1 on any failure.

Usage: textedit_e2e.py PATH/TO/QueltDesktopControl.app/Contents/MacOS/QueltDesktopControl
"""
import json
import os
import subprocess
import sys
import tempfile
import time

TEXT = "Quelt was here"


class Helper:
    def __init__(self, path):
        self.proc = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     text=True, bufsize=1)
        self.next_id = 0

    def call(self, method, request=None):
        self.next_id += 1
        line = {"id": str(self.next_id), "method": method}
        if request is not None:
            line["request"] = request
        self.proc.stdin.write(json.dumps(line) + "\n")
        self.proc.stdin.flush()
        response = json.loads(self.proc.stdout.readline())
        if not response.get("ok"):
            raise RuntimeError(f"{method} failed: {response.get('error')}")
        return response["result"]

    def close(self):
        self.proc.stdin.close()
        return self.proc.wait(timeout=30)


def find(node, role):
    if node.get("role") == role:
        return node
    for child in node.get("children", []):
        found = find(child, role)
        if found:
            return found
    return None


def main():
    helper = Helper(sys.argv[1])
    readiness = helper.call("readiness")
    print("readiness:", json.dumps(readiness))
    if readiness["permissions"]["accessibility"] != "granted":
        print("skipped: the helper has no Accessibility permission on this machine")
        helper.close()
        return 0

    document = os.path.join(tempfile.mkdtemp(), "quelt-textedit.txt")
    open(document, "w").close()
    subprocess.run(["open", "-a", "TextEdit", document], check=True, timeout=30)
    observation = None
    for _ in range(50):  # TextEdit takes a moment to come to the front with its window
        observation = helper.call("observe", {"maxNodes": 400})
        if observation.get("foregroundApplication") == "TextEdit" and \
                find(observation.get("accessibilityTree", {}), "AXTextArea"):
            break
        time.sleep(0.2)
    else:
        print("TextEdit did not come to the front with a text area:", json.dumps(observation))
        return 1

    area = find(observation["accessibilityTree"], "AXTextArea")
    foreground = {"processId": observation["foregroundProcessId"]}
    if "windowTitle" in observation:
        foreground["windowTitle"] = observation["windowTitle"]
    target = {"elementId": area["id"], "role": area["role"]}
    if "title" in area:
        target["title"] = area["title"]
    result = helper.call("act", {
        "actionId": "type-1",
        "observationId": observation["observationId"],
        "observedForeground": foreground,
        "action": {"kind": "type", "target": target, "text": TEXT},
    })
    print("act:", json.dumps(result))
    text = None
    for _ in range(25):  # the application takes the keys in a moment
        time.sleep(0.2)
        after = helper.call("observe", {"maxNodes": 400})
        typed = find(after.get("accessibilityTree", {}), "AXTextArea")
        text = typed.get("value") if typed else None
        if text == TEXT:
            break
    status = helper.close()
    if text != TEXT:
        print(f"TextEdit's text area holds {text!r}, expected {TEXT!r}")
        return 1
    if status != 0:
        print(f"the helper exited with status {status}")
        return 1
    print("ok: TextEdit holds the typed text")
    return 0


if __name__ == "__main__":
    sys.exit(main())
