"""Building act requests from what an observation showed. Pure functions, no I/O.

The helper keeps nothing between requests, so every action carries its proof back: the
observed foreground (process id and window title) and, for a targeted kind, the node's id
with the role and title seen in the observation. The helper compares them with the live
desktop before it injects anything.
"""

from __future__ import annotations

import uuid
from typing import Any, Dict, Iterator, List, Optional, Tuple, Union

# A JSON object as the helper sends or reads it; a node of the accessibility tree is one.
JsonObject = Dict[str, Any]
Node = JsonObject


class Observation(Dict[str, Any]):
    """The result of "observe", as sent, with ways to find nodes in its tree."""

    def nodes(self) -> Iterator[Node]:
        """Every node of the tree in pre-order (the order of the helper's walk)."""
        tree = self.get("accessibilityTree")
        stack: List[Node] = [tree] if tree else []
        while stack:
            node = stack.pop()
            yield node
            stack.extend(reversed(node.get("children", [])))

    def find_all(self, role: Optional[str] = None, title: Optional[str] = None,
                 value: Optional[str] = None) -> List[Node]:
        """The nodes whose given fields equal the arguments exactly."""
        wanted = {k: v for k, v in (("role", role), ("title", title), ("value", value))
                  if v is not None}
        return [n for n in self.nodes() if all(n.get(k) == v for k, v in wanted.items())]

    def find(self, role: Optional[str] = None, title: Optional[str] = None,
             value: Optional[str] = None) -> Optional[Node]:
        """The first such node in pre-order, or None."""
        found = self.find_all(role, title, value)
        return found[0] if found else None

    def node(self, element_id: str) -> Optional[Node]:
        return next((n for n in self.nodes() if n["id"] == element_id), None)


def observed_foreground(observation: JsonObject) -> JsonObject:
    """{"processId", "windowTitle"} of the observation; no "windowTitle" when it had none,
    so that the helper compares only the process."""
    foreground: JsonObject = {"processId": observation["foregroundProcessId"]}
    if "windowTitle" in observation:
        foreground["windowTitle"] = observation["windowTitle"]
    return foreground


def target(node: Node) -> JsonObject:
    """The target map of a node: its id with the role and title observed. A node without a
    title gives no "title", and the helper then does not compare it."""
    result: JsonObject = {"elementId": node["id"], "role": node["role"]}
    if "title" in node:
        result["title"] = node["title"]
    return result


def act_request(observation: JsonObject, action: JsonObject,
                action_id: Optional[str] = None) -> JsonObject:
    """The "request" object of an "act" envelope, planned on `observation`."""
    return {
        "actionId": action_id or str(uuid.uuid4()).upper(),
        "observationId": observation["observationId"],
        "observedForeground": observed_foreground(observation),
        "action": action,
    }


def click(node: Node) -> JsonObject:
    return {"kind": "click", "target": target(node)}


def double_click(node: Node) -> JsonObject:
    return {"kind": "double-click", "target": target(node)}


def right_click(node: Node) -> JsonObject:
    return {"kind": "right-click", "target": target(node)}


def type_text(node: Node, text: str) -> JsonObject:
    """Replaces the element's whole value with `text`; no key events."""
    return {"kind": "type", "target": target(node), "text": text}


def select(node: Node, text: Optional[str] = None,
           range: Optional[Tuple[int, int]] = None) -> JsonObject:
    """Selects the first occurrence of `text`, or `range` = (start, length) counted in
    user-perceived characters."""
    if (text is None) == (range is None):
        raise ValueError("select takes exactly one of text and range")
    action: JsonObject = {"kind": "select", "target": target(node)}
    if text is not None:
        action["text"] = text
    elif range is not None:
        action["range"] = {"start": range[0], "length": range[1]}
    return action


def type_keys(text: str, node: Optional[Node] = None) -> JsonObject:
    """Extension: types `text` as key presses into whatever has the keyboard focus, after
    clicking `node` when given. Every character must be on the keyboard layout, else nothing
    is typed. It fills fields whose value cannot be set, a browser's password field among them."""
    action: JsonObject = {"kind": "type-keys", "text": text}
    if node is not None:
        action["target"] = target(node)
    return action


def key_press(*keys: str) -> JsonObject:
    """Modifiers apply to the next main key: key_press("CMD", "c") is Command-C."""
    return {"kind": "key-press", "keys": list(keys)}


def scroll(node: Node, delta_x: int = 0, delta_y: int = 0) -> JsonObject:
    """Deltas in points; positive delta_y scrolls down, positive delta_x right."""
    return {"kind": "scroll", "target": target(node), "deltaX": delta_x, "deltaY": delta_y}


def drag(node: Node, to: Union[Node, Tuple[float, float]]) -> JsonObject:
    """Drags `node` onto another node, or to a point (x, y) in global display points."""
    destination: JsonObject
    if isinstance(to, dict):
        destination = {"kind": "element", "target": target(to)}
    else:
        destination = {"kind": "point", "x": to[0], "y": to[1]}
    return {"kind": "drag", "target": target(node), "destination": destination}


def vision_click(x: float, y: float, reason: str) -> JsonObject:
    """Clicks a point found in a screen capture; needs Screen Recording and a non-blank reason."""
    return {"kind": "vision-click", "x": x, "y": y, "reason": reason}


def wait_until(foreground_application: Optional[str] = None, window_title: Optional[str] = None,
               element_role: Optional[str] = None, element_title: Optional[str] = None,
               timeout_ms: Optional[int] = None) -> JsonObject:
    """Waits inside the helper until every given condition holds; no condition at all holds
    as soon as some application is frontmost. The helper's default timeout is 10000 ms."""
    condition = {k: v for k, v in (("foregroundApplication", foreground_application),
                                   ("windowTitle", window_title),
                                   ("elementRole", element_role),
                                   ("elementTitle", element_title)) if v is not None}
    action: JsonObject = {"kind": "wait-until", "condition": condition}
    if timeout_ms is not None:
        action["timeoutMs"] = timeout_ms
    return action
