"""Exceptions of the client. A failed request raises the HelperError subclass of its kind."""

from __future__ import annotations

from typing import Optional


class QueltError(Exception):
    """Base of everything this package raises."""


class ProtocolError(QueltError):
    """The child broke the protocol: it ended, wrote a line that is not a response, or
    answered another request than the one in hand."""


class RequestTimeout(QueltError, TimeoutError):
    """No response within the caller's timeout. The late response is dropped when it comes."""


class HelperError(QueltError):
    """An error response. `text` is the helper's whole error text, `message` the part after
    the kind's prefix. Texts without a known prefix (a line the helper could not parse, a
    platform failure) have `kind` None and raise this class itself."""

    prefix = ""
    kind: Optional[str] = None

    def __init__(self, text: str, request_id: Optional[str] = None, method: Optional[str] = None):
        super().__init__(text)
        self.text = text
        self.message = text[len(self.prefix):]
        self.request_id = request_id
        self.method = method

    @staticmethod
    def from_text(text: str, request_id: Optional[str] = None,
                  method: Optional[str] = None) -> "HelperError":
        for cls in _KINDS:
            if text.startswith(cls.prefix):
                return cls(text, request_id, method)
        return HelperError(text, request_id, method)


class InvalidRequestError(HelperError):
    """The envelope or the method's parameters are malformed or missing."""
    prefix = "invalid request: "
    kind = "invalid"


class PermissionRequiredError(HelperError):
    """A privacy permission is not granted: message "accessibility" or "screen-recording"."""
    prefix = "permission required: "
    kind = "permission"


class UnavailableError(HelperError):
    """The desktop could not give what was needed (the frontmost application, a screen image)."""
    prefix = "unavailable: "
    kind = "unavailable"


class ActionRejectedError(HelperError):
    """The desktop no longer matches the observation, or the target cannot take the action.
    Observe again and plan anew."""
    prefix = "action rejected: "
    kind = "rejected"


_KINDS = (InvalidRequestError, PermissionRequiredError, UnavailableError, ActionRejectedError)
