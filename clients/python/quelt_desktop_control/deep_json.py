"""Reading a response whose tree is nested deeper than Python's recursion limit.

The standard decoder recurses once per object or list, so a deep accessibility tree (a few
hundred levels of elements) raises RecursionError; this reader keeps its own stack instead.
It is used only when the standard decoder gives up that way."""

from __future__ import annotations

import json
import re
from typing import Any, List, Optional, Tuple, Union, cast

_STRING = re.compile(r'"[^"\\]*(?:\\.[^"\\]*)*"', re.DOTALL)
_NUMBER = re.compile(r"-?(?:0|[1-9][0-9]*)(\.[0-9]+)?([eE][-+]?[0-9]+)?")
_CONSTANTS = (("true", True), ("false", False), ("null", None))


def loads(text: Union[str, bytes]) -> Any:
    """json.loads, falling back to a reader without recursion for deeply nested text."""
    try:
        return json.loads(text)
    except RecursionError:
        return loads_without_recursion(text.decode("utf-8") if isinstance(text, bytes) else text)


def _string(text: str, pos: int) -> Tuple[str, int]:
    """The string whose opening quote is at pos, and the position after it."""
    token = _STRING.match(text, pos)
    if not token:
        raise ValueError(f"unterminated string at {pos}")
    return cast(str, json.loads(token.group(0))), token.end()


def _skip(text: str, pos: int) -> int:
    while pos < len(text) and text[pos] in " \t\n\r":
        pos += 1
    return pos


def _key(text: str, pos: int) -> Tuple[str, int]:
    if text[pos:pos + 1] != '"':
        raise ValueError(f"expected a key at {pos}")
    key, pos = _string(text, pos)
    pos = _skip(text, pos)
    if text[pos:pos + 1] != ":":
        raise ValueError(f"expected ':' at {pos}")
    return key, _skip(text, pos + 1)


def _scalar(text: str, pos: int) -> Tuple[Any, int]:
    if text[pos:pos + 1] == '"':
        return _string(text, pos)
    for word, value in _CONSTANTS:
        if text.startswith(word, pos):
            return value, pos + len(word)
    number = _NUMBER.match(text, pos)
    if not number or number.end() == pos:
        raise ValueError(f"expected a value at {pos}")
    if number.group(1) or number.group(2):
        return float(number.group(0)), number.end()
    return int(number.group(0)), number.end()


def loads_without_recursion(text: str) -> Any:
    containers: List[Any] = []  # the open objects and lists, innermost last
    keys: List[Optional[str]] = []  # beside each, the key whose value is being read
    pos = _skip(text, 0)
    while True:
        opener = text[pos:pos + 1]
        if opener in ("{", "["):
            pos = _skip(text, pos + 1)
            if text[pos:pos + 1] == ("}" if opener == "{" else "]"):
                value: Any = {} if opener == "{" else []
                pos += 1
            else:
                containers.append({} if opener == "{" else [])
                key: Optional[str] = None
                if opener == "{":
                    key, pos = _key(text, pos)
                keys.append(key)
                continue
        else:
            value, pos = _scalar(text, pos)
        # Put the value in place, then close every container that ends after it.
        while True:
            if not containers:
                if _skip(text, pos) != len(text):
                    raise ValueError(f"extra data at {pos}")
                return value
            top = containers[-1]
            if isinstance(top, list):
                top.append(value)
            else:
                top[keys[-1]] = value
            pos = _skip(text, pos)
            mark = text[pos:pos + 1]
            if mark == ",":
                pos = _skip(text, pos + 1)
                if isinstance(top, dict):
                    keys[-1], pos = _key(text, pos)
                break
            if mark != ("]" if isinstance(top, list) else "}"):
                raise ValueError(f"expected ',' or a closing bracket at {pos}")
            pos += 1
            value = containers.pop()
            keys.pop()
