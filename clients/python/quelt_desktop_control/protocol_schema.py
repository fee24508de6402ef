"""The protocol's JSON Schema (draft 2020-12), as installed with this package."""

from __future__ import annotations

import json
from pathlib import Path
from typing import Any, Dict

SCHEMA_FILE_NAME = "quelt-desktop-control.v1.schema.json"


def schema_path() -> Path:
    """Where the schema file is: beside this module in an installed package, or in the
    repository's schema/ directory when the package is used from a source checkout."""
    here = Path(__file__).resolve().parent
    installed = here / SCHEMA_FILE_NAME
    if installed.is_file():
        return installed
    return here.parents[2] / "schema" / SCHEMA_FILE_NAME


def json_schema() -> Dict[str, Any]:
    """The schema of every request, result and error, parsed."""
    with schema_path().open(encoding="utf-8") as f:
        schema: Dict[str, Any] = json.load(f)
    return schema
