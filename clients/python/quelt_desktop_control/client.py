"""The helper (or the desktop simulator) as a child process, one request at a time."""

from __future__ import annotations

import itertools
import json
import os
import queue
import shutil
import subprocess
import tempfile
import threading
from typing import IO, Any, Callable, Optional, Sequence, Set, Tuple, Union, cast

from . import deep_json, payloads
from .errors import HelperError, ProtocolError, RequestTimeout
from .payloads import JsonObject, Node, Observation

HELPER_NAME = "quelt-desktop-control"
SIMULATOR_NAME = "quelt-desktop-sim"

# Seconds that close() gives the child to exit after its input ends, and then again after
# SIGTERM, before it is killed.
DEFAULT_CLOSE_TIMEOUT = 5.0
_TERMINATE_GRACE = 2.0

_EOF = object()

MessageHook = Callable[[str, JsonObject], None]


def _find(name: str, path: Optional[str]) -> str:
    found = path or shutil.which(name)
    if not found:
        raise FileNotFoundError(f"{name} is not on PATH; pass its path")
    return found


def _application_target(process_id: Optional[int], application: Optional[str]) -> JsonObject:
    params: JsonObject = {}
    if process_id is not None:
        params["processId"] = process_id
    if application is not None:
        params["application"] = application
    return params


class Client:
    """Talks to one child over its stdin and stdout.

    The helper answers strictly in order, so a request is written only once the previous
    one has been answered (requests from several threads are serialised). Use it as a
    context manager, or call close(), so that the child always ends and is reaped.
    """

    def __init__(self, command: Sequence[str], *, close_timeout: float = DEFAULT_CLOSE_TIMEOUT,
                 on_message: Optional[MessageHook] = None, _cleanup: Sequence[str] = ()):
        """`command` starts the child. `on_message(direction, message)` sees every request
        ("request") before it is written and every response ("response") as it was read,
        for logging or recording transcripts."""
        self._close_timeout = close_timeout
        self._on_message = on_message
        self._cleanup = list(_cleanup)
        self._ids = itertools.count(1)
        self._abandoned: Set[str] = set()
        self._lock = threading.Lock()
        self._lines: "queue.Queue[object]" = queue.Queue()
        self._stderr = tempfile.TemporaryFile()
        try:
            self._process = subprocess.Popen(list(command), stdin=subprocess.PIPE,
                                             stdout=subprocess.PIPE, stderr=self._stderr)
        except BaseException:
            self._stderr.close()
            self._remove_cleanup()
            raise
        self._reader = threading.Thread(target=self._read, name="quelt-client-reader",
                                        daemon=True)
        self._reader.start()

    @classmethod
    def helper(cls, path: Optional[str] = None, **options: Any) -> "Client":
        """The product helper, from `path` or from PATH."""
        return cls([_find(HELPER_NAME, path)], **options)

    @classmethod
    def simulator(cls, desktop: Union[str, os.PathLike[str], JsonObject],
                  events: Optional[str] = None, path: Optional[str] = None,
                  **options: Any) -> "Client":
        """The simulator on a desktop file, or on a desktop given as a dict (written to a
        temporary file that close() removes). With `events`, the simulator appends what the
        helper did to that JSONL file after every request."""
        cleanup = []
        if isinstance(desktop, dict):
            fd, desktop_path = tempfile.mkstemp(prefix="quelt-desktop-", suffix=".json")
            with os.fdopen(fd, "w", encoding="utf-8") as f:
                json.dump(desktop, f)
            cleanup.append(desktop_path)
        else:
            desktop_path = os.fspath(desktop)
        command = [_find(SIMULATOR_NAME, path), desktop_path]
        if events is not None:
            command += ["--events", os.fspath(events)]
        return cls(command, _cleanup=cleanup, **options)

    # --- lifecycle ---

    def __enter__(self) -> "Client":
        return self

    def __exit__(self, *exc_info: object) -> None:
        self.close()

    @property
    def returncode(self) -> Optional[int]:
        """The child's exit status once it has ended, else None."""
        return self._process.poll()

    def close(self) -> Optional[int]:
        """Ends the child: closes its input (the helper exits at end of input), waits, then
        terminates and finally kills it when it does not exit in time. Returns the exit
        status. Safe to call more than once."""
        process = self._process
        if process.stdin and not process.stdin.closed:
            try:
                process.stdin.close()
            except OSError:
                pass  # the child is already gone
        try:
            process.wait(timeout=self._close_timeout)
        except subprocess.TimeoutExpired:
            process.terminate()
            try:
                process.wait(timeout=_TERMINATE_GRACE)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        self._reader.join(timeout=_TERMINATE_GRACE)
        if process.stdout and not process.stdout.closed:
            process.stdout.close()
        if not self._stderr.closed:
            self._stderr.close()
        self._remove_cleanup()
        return process.returncode

    def _remove_cleanup(self) -> None:
        while self._cleanup:
            try:
                os.unlink(self._cleanup.pop())
            except OSError:
                pass

    def _read(self) -> None:
        try:
            for line in cast(IO[bytes], self._process.stdout):
                self._lines.put(line)
        except (OSError, ValueError):
            pass  # stdout closed under us by close()
        self._lines.put(_EOF)

    def _child_gone(self, what: str) -> ProtocolError:
        try:
            self._process.wait(timeout=_TERMINATE_GRACE)
        except subprocess.TimeoutExpired:
            pass
        detail = ""
        if not self._stderr.closed:
            self._stderr.seek(0)
            detail = self._stderr.read().decode("utf-8", "replace").strip()
        status = self._process.returncode
        text = f"{what} (exit status {status})" if status is not None else what
        return ProtocolError(f"{text}: {detail}" if detail else text)

    # --- requests ---

    def request(self, method: str, params: Optional[JsonObject] = None, *,
                timeout: Optional[float] = None) -> JsonObject:
        """Sends one request and returns its "result". An error response raises the
        HelperError subclass of its kind; no response within `timeout` seconds raises
        RequestTimeout (None waits as long as the helper takes: a wait-until blocks it)."""
        with self._lock:
            request_id = f"q{next(self._ids)}"
            envelope: JsonObject = {"id": request_id, "method": method}
            if params is not None:
                envelope["request"] = params
            if self._on_message:
                self._on_message("request", envelope)
            line = json.dumps(envelope, ensure_ascii=False) + "\n"
            try:
                stdin = cast(IO[bytes], self._process.stdin)
                stdin.write(line.encode("utf-8"))
                stdin.flush()
            except (OSError, ValueError):
                raise self._child_gone(f"{method}: the child is not reading requests") from None
            response = self._await(request_id, method, timeout)
        if response["ok"]:
            result: JsonObject = response["result"]
            return result
        raise HelperError.from_text(response["error"], request_id, method)

    def _await(self, request_id: str, method: str, timeout: Optional[float]) -> JsonObject:
        while True:
            try:
                line = self._lines.get(timeout=timeout)
            except queue.Empty:
                self._abandoned.add(request_id)
                raise RequestTimeout(f"{method}: no response within {timeout} s") from None
            if line is _EOF:
                self._lines.put(_EOF)  # every later request sees the end too
                raise self._child_gone(f"{method}: the child ended without answering")
            try:
                response = deep_json.loads(cast(bytes, line))
            except ValueError:
                raise ProtocolError(f"{method}: not a JSON response: {line!r}") from None
            if not isinstance(response, dict) or not isinstance(response.get("ok"), bool):
                raise ProtocolError(f"{method}: not a response: {line!r}")
            if self._on_message:
                self._on_message("response", response)
            got = response.get("id")
            if got in self._abandoned:
                self._abandoned.discard(got)
                continue
            # "unknown" answers a line the helper could not read as a request: this one.
            if got != request_id and got != "unknown":
                raise ProtocolError(f"{method}: response for {got!r}, expected {request_id!r}")
            return response

    def readiness(self, **kw: Any) -> JsonObject:
        return self.request("readiness", **kw)

    def request_permissions(self, **kw: Any) -> JsonObject:
        """Asks the system to prompt for both permissions; returns readiness as it is now,
        which may be before the user has answered."""
        return self.request("request-permissions", **kw)

    def stop(self, **kw: Any) -> JsonObject:
        """Acknowledged with {"stopped": True}; the child keeps running until close()."""
        return self.request("stop", **kw)

    def observe(self, include_tree: bool = True, include_capture: bool = False,
                max_nodes: Optional[int] = None, include_states: bool = False,
                **kw: Any) -> Observation:
        """With include_states (an extension), check boxes and the like carry "states":
        "checked", "selected", "expanded"."""
        params: JsonObject = {"includeAccessibilityTree": include_tree,
                              "includeScreenCapture": include_capture}
        if max_nodes is not None:
            params["maxNodes"] = max_nodes
        if include_states:
            params["includeStates"] = True
        return Observation(self.request("observe", params, **kw))

    # Extensions beside the five methods: applications and their windows.

    def list_applications(self, **kw: Any) -> JsonObject:
        """{"applications": [{"processId", "name", "bundleIdentifier", "frontmost"}, ...]}."""
        return self.request("list-applications", **kw)

    def list_windows(self, process_id: Optional[int] = None, application: Optional[str] = None,
                     **kw: Any) -> JsonObject:
        """The windows (index, title, bounds, minimized, focused) of the application named by
        process id or by name or bundle identifier; of the frontmost one when neither is given."""
        return self.request("list-windows", _application_target(process_id, application), **kw)

    def activate(self, process_id: Optional[int] = None, application: Optional[str] = None,
                 window_index: Optional[int] = None, window_title: Optional[str] = None,
                 **kw: Any) -> JsonObject:
        """Brings the application, and the window when one is named, to the front. The result's
        "activated" and "foreground" say what is in front afterwards, as read back."""
        params = _application_target(process_id, application)
        if window_index is not None:
            params["windowIndex"] = window_index
        if window_title is not None:
            params["windowTitle"] = window_title
        return self.request("activate", params, **kw)

    def launch(self, application: str, **kw: Any) -> JsonObject:
        """Starts the application (a name, bundle identifier or desktop entry id), or brings it
        forward when it runs, and waits for it to come to the front (up to 10 s)."""
        return self.request("launch", {"application": application}, **kw)

    def act(self, observation: JsonObject, action: JsonObject, *, action_id: Optional[str] = None,
            **kw: Any) -> JsonObject:
        """Performs `action` (an action map, e.g. from the payloads module) as planned on
        `observation`. The result's "state" is "applied" once the action was dispatched;
        observe again to verify its effect."""
        return self.request("act", payloads.act_request(observation, action, action_id), **kw)

    # One method per action kind; each takes the observation the action was planned on.

    def click(self, observation: JsonObject, node: Node, **kw: Any) -> JsonObject:
        return self.act(observation, payloads.click(node), **kw)

    def double_click(self, observation: JsonObject, node: Node, **kw: Any) -> JsonObject:
        return self.act(observation, payloads.double_click(node), **kw)

    def right_click(self, observation: JsonObject, node: Node, **kw: Any) -> JsonObject:
        return self.act(observation, payloads.right_click(node), **kw)

    def type_text(self, observation: JsonObject, node: Node, text: str, **kw: Any) -> JsonObject:
        return self.act(observation, payloads.type_text(node, text), **kw)

    def select(self, observation: JsonObject, node: Node, text: Optional[str] = None,
               range: Optional[Tuple[int, int]] = None, **kw: Any) -> JsonObject:
        return self.act(observation, payloads.select(node, text, range), **kw)

    def type_keys(self, observation: JsonObject, text: str, node: Optional[Node] = None,
                  **kw: Any) -> JsonObject:
        return self.act(observation, payloads.type_keys(text, node), **kw)

    def key_press(self, observation: JsonObject, *keys: str, **kw: Any) -> JsonObject:
        return self.act(observation, payloads.key_press(*keys), **kw)

    def scroll(self, observation: JsonObject, node: Node, delta_x: int = 0, delta_y: int = 0,
               **kw: Any) -> JsonObject:
        return self.act(observation, payloads.scroll(node, delta_x, delta_y), **kw)

    def drag(self, observation: JsonObject, node: Node, to: Union[Node, Tuple[float, float]],
             **kw: Any) -> JsonObject:
        return self.act(observation, payloads.drag(node, to), **kw)

    def vision_click(self, observation: JsonObject, x: float, y: float, reason: str,
                     **kw: Any) -> JsonObject:
        return self.act(observation, payloads.vision_click(x, y, reason), **kw)

    def wait_until(self, observation: JsonObject, *, foreground_application: Optional[str] = None,
                   window_title: Optional[str] = None, element_role: Optional[str] = None,
                   element_title: Optional[str] = None, timeout_ms: Optional[int] = None,
                   **kw: Any) -> bool:
        """True when the condition held within `timeout_ms`, False when the wait timed out.
        The observation's foreground must still hold when the wait starts."""
        action = payloads.wait_until(foreground_application, window_title, element_role,
                                     element_title, timeout_ms)
        state: str = self.act(observation, action, **kw)["state"]
        return state == "applied"
