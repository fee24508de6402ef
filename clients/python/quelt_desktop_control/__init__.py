"""A client of Quelt Desktop Control (protocol quelt.desktop-control.v1). Standard library only.

    from quelt_desktop_control import Client

    with Client.helper() as desktop:
        observation = desktop.observe()
        button = observation.find(role="AXButton", title="Save")
        desktop.click(observation, button)
"""

from . import payloads
from .client import Client
from .errors import (ActionRejectedError, HelperError, InvalidRequestError,
                     PermissionRequiredError, ProtocolError, QueltError, RequestTimeout,
                     UnavailableError)
from .payloads import Observation, act_request, observed_foreground, target
from .protocol_schema import json_schema, schema_path

SCHEMA = "quelt.desktop-control.v1"

__all__ = [
    "SCHEMA", "json_schema", "schema_path", "Client", "Observation", "payloads", "act_request",
    "observed_foreground", "target",
    "QueltError", "ProtocolError", "RequestTimeout", "HelperError", "InvalidRequestError",
    "PermissionRequiredError", "UnavailableError", "ActionRejectedError",
]
