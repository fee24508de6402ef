"""Building act requests from what an observation showed. Pure functions, no I/O.

The helper keeps nothing between requests, so every action carries its proof back: the
observed foreground (process id and window title) and, for a targeted kind, the node's id
with the role and title seen in the observation. The helper compares them with the live
desktop before it injects anything.
"""

from __future__ import annotations

import uuid
from typing import Any, Dict, Iterator, Optional, Tuple, Union

Node = Dict[str, Any]


class Observation(dict):
    """The result of "observe", as sent, with ways to find nodes in its tree."""

    def nodes(self) -> Iterator[Node]:
        """Every node of the tree in pre-order (the order of the helper's walk)."""
        tree = self.get("accessibilityTree")
        stack = [tree] if tree else []
        while stack:
            node = stack.pop()
            yield node
            stack.extend(reversed(node.get("children", [])))

    def find_all(self, role: Optional[str] = None, title: Optional[str] = None,
                 value: Optional[str] = None) -> list:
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


def observed_foreground(observation: dict) -> dict:
    """{"processId", "windowTitle"} of the observation; no "windowTitle" when it had none,
    so that the helper compares only the process."""
    foreground = {"processId": observation["foregroundProcessId"]}
    if "windowTitle" in observation:
        foreground["windowTitle"] = observation["windowTitle"]
    return foreground


def target(node: Node) -> dict:
    """The target map of a node: its id with the role and title observed. A node without a
    title gives no "title", and the helper then does not compare it."""
    result = {"elementId": node["id"], "role": node["role"]}
    if "title" in node:
        result["title"] = node["title"]
    return result


def act_request(observation: dict, action: dict, action_id: Optional[str] = None) -> dict:
    """The "request" object of an "act" envelope, planned on `observation`."""
    return {
        "actionId": action_id or str(uuid.uuid4()).upper(),
        "observationId": observation["observationId"],
        "observedForeground": observed_foreground(observation),
        "action": action,
    }


def click(node: Node) -> dict:
    return {"kind": "click", "target": target(node)}


def double_click(node: Node) -> dict:
    return {"kind": "double-click", "target": target(node)}


def right_click(node: Node) -> dict:
    return {"kind": "right-click", "target": target(node)}


def type_text(node: Node, text: str) -> dict:
    """Replaces the element's whole value with `text`; no key events."""
    return {"kind": "type", "target": target(node), "text": text}


def select(node: Node, text: Optional[str] = None,
           range: Optional[Tuple[int, int]] = None) -> dict:
    """Selects the first occurrence of `text`, or `range` = (start, length) counted in
    user-perceived characters."""
    if (text is None) == (range is None):
        raise ValueError("select takes exactly one of text and range")
    action: dict = {"kind": "select", "target": target(node)}
    if text is not None:
        action["text"] = text
    else:
        action["range"] = {"start": range[0], "length": range[1]}
    return action


def key_press(*keys: str) -> dict:
    """Modifiers apply to the next main key: key_press("CMD", "c") is Command-C."""
    return {"kind": "key-press", "keys": list(keys)}


def scroll(node: Node, delta_x: int = 0, delta_y: int = 0) -> dict:
    """Deltas in points; positive delta_y scrolls down, positive delta_x right."""
    return {"kind": "scroll", "target": target(node), "deltaX": delta_x, "deltaY": delta_y}


def drag(node: Node, to: Union[Node, Tuple[float, float]]) -> dict:
    """Drags `node` onto another node, or to a point (x, y) in global display points."""
    if isinstance(to, dict):
        destination = {"kind": "element", "target": target(to)}
    else:
        destination = {"kind": "point", "x": to[0], "y": to[1]}
    return {"kind": "drag", "target": target(node), "destination": destination}


def vision_click(x: float, y: float, reason: str) -> dict:
    """Clicks a point found in a screen capture; needs Screen Recording and a non-blank reason."""
    return {"kind": "vision-click", "x": x, "y": y, "reason": reason}


def wait_until(foreground_application: Optional[str] = None, window_title: Optional[str] = None,
               element_role: Optional[str] = None, element_title: Optional[str] = None,
               timeout_ms: Optional[int] = None) -> dict:
    """Waits inside the helper until every given condition holds; no condition at all holds
    as soon as some application is frontmost. The helper's default timeout is 10000 ms."""
    condition = {k: v for k, v in (("foregroundApplication", foreground_application),
                                   ("windowTitle", window_title),
                                   ("elementRole", element_role),
                                   ("elementTitle", element_title)) if v is not None}
    action: dict = {"kind": "wait-until", "condition": condition}
    if timeout_ms is not None:
        action["timeoutMs"] = timeout_ms
    return action
