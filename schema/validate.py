#!/usr/bin/python3
"""Checks protocol lines against quelt-desktop-control.v1.schema.json.

Library use:
    from validate import validate_response, validate_request
    validate_response(response)                   # any response line, parsed
    validate_response(response, method="observe") # also: the result is that method's record

Command line:
    validate.py RESPONSES.jsonl [...]             # every non-blank line must be a valid response
    validate.py --requests REQUESTS.jsonl [...]

Needs jsonschema 4 (Debian's python3-jsonschema, used through /usr/bin/python3).
"""

from __future__ import annotations

import argparse
import json
import sys
from pathlib import Path
from typing import Any, Optional

import jsonschema

SCHEMA_PATH = Path(__file__).resolve().with_name("quelt-desktop-control.v1.schema.json")

# The record each method answers with; "act" covers wait-until results too.
_RESULT_OF_METHOD = {
    "readiness": "readiness",
    "request-permissions": "readiness",
    "observe": "observation",
    "act": "actionResult",
    "stop": "stopResult",
    "list-applications": "applicationList",
    "list-windows": "windowList",
    "activate": "activationResult",
    "launch": "launchResult",
}

# The tree snapshot never holds more node records than this (the clamp of maxNodes).
_MAX_NODES = 2000


class ProtocolMismatch(ValueError):
    """A line that the protocol does not allow; the message names the JSON path."""


_schema: Optional[dict] = None
_validators: dict[str, jsonschema.protocols.Validator] = {}


def _validator(definition: str) -> jsonschema.protocols.Validator:
    global _schema
    if definition not in _validators:
        if _schema is None:
            with open(SCHEMA_PATH, encoding="utf-8") as f:
                _schema = json.load(f)
            jsonschema.Draft202012Validator.check_schema(_schema)
        # The same document with another entry point, so that every $ref resolves inside it.
        entry = {k: v for k, v in _schema.items() if k != "oneOf"}
        entry["$ref"] = "#/$defs/" + definition
        _validators[definition] = jsonschema.Draft202012Validator(entry)
    return _validators[definition]


def _path(parts) -> str:
    text = "$"
    for part in parts:
        text += f"[{part}]" if isinstance(part, int) else f".{part}"
    return text


def _check(definition: str, instance: Any, base=()) -> None:
    error = jsonschema.exceptions.best_match(_validator(definition).iter_errors(instance))
    if error is not None:
        raise ProtocolMismatch(f"{_path(list(base) + list(error.absolute_path))}: {error.message}")


def _check_tree(observation: dict) -> None:
    """What the schema language cannot say: ids follow the tree, the count is bounded."""
    tree = observation.get("accessibilityTree")
    if tree is None:
        return
    root_id = f"ax:{observation['foregroundProcessId']}:focused-window"
    count = 0
    stack = [(tree, root_id, ("result", "accessibilityTree"))]
    while stack:
        node, expected, where = stack.pop()
        count += 1
        if node["id"] != expected:
            raise ProtocolMismatch(
                f"{_path(where + ('id',))}: {node['id']!r} should be {expected!r}")
        # Cuts remove only later siblings, so a child's place in the list is its index.
        for i, child in enumerate(node["children"]):
            stack.append((child, f"{expected}/{i}", where + ("children", i)))
    if count > _MAX_NODES:
        raise ProtocolMismatch(f"$.result.accessibilityTree: {count} nodes, more than {_MAX_NODES}")


def validate_response(response: dict, method: Optional[str] = None) -> None:
    """Raises ProtocolMismatch unless `response` is a response the helper may write.

    With `method`, a success must also carry that method's result record.
    """
    _check("response", response)
    if not response["ok"]:
        return
    result = response["result"]
    if method is not None:
        if method not in _RESULT_OF_METHOD:
            raise ProtocolMismatch(f"$: no method {method!r} answers with a result")
        _check(_RESULT_OF_METHOD[method], result, ("result",))
    if "capturedAt" in result:
        _check_tree(result)


def validate_request(request: dict) -> None:
    """Raises ProtocolMismatch unless `request` is a well-formed request envelope."""
    _check("request", request)


def _validate_file(path: str, check) -> int:
    failures = 0
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            if not line.strip():
                continue
            try:
                check(json.loads(line))
            except (ValueError, KeyError, TypeError) as e:
                failures += 1
                print(f"{path}:{number}: {e}", file=sys.stderr)
    return failures


def main(argv=None) -> int:
    parser = argparse.ArgumentParser(description="Validate JSONL files of protocol lines.")
    parser.add_argument("--requests", action="store_true", help="the lines are requests")
    parser.add_argument("files", nargs="+", metavar="FILE.jsonl")
    args = parser.parse_args(argv)
    check = validate_request if args.requests else validate_response
    failures = sum(_validate_file(path, check) for path in args.files)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
