#!/usr/bin/env bash
# Builds the helper and runs the example session against the example desktop in the
# simulator, printing each request with its response, then what the helper did.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh default >/dev/null
events=$(mktemp)
responses=$(mktemp)
trap 'rm -f "$events" "$responses"' EXIT
./build/quelt-desktop-sim examples/desktop.json --events "$events" <examples/session.jsonl >"$responses"
/usr/bin/python3 scripts/show_session.py examples/session.jsonl "$responses" "$events"
