#!/usr/bin/env bash
# Builds the helper and runs the example session against the example desktop in the
# simulator, printing each request with its response, then what the helper did.
#
# The set-up comes first, on stderr, one line per step with the time it took and the tools'
# own progress beneath it; the session follows on stdout once everything is ready, so
# `bash scripts/run-example.sh >session.txt` keeps the session alone.
set -euo pipefail
cd "$(dirname "$0")/.."

started=$SECONDS
step=0
steps=3
# Runs one set-up step with its output indented under a numbered heading, then its time.
run_step() {
  local title=$1
  shift
  step=$((step + 1))
  local began=$SECONDS
  echo "[$step/$steps] $title" >&2
  "$@" 2>&1 | sed -u 's/^/      /' >&2
  echo "      done in $((SECONDS - began)) s (set-up so far: $((SECONDS - started)) s)" >&2
}

if [[ ! -f build/build.ninja ]]; then
  cat >&2 <<'EOF'
First run: installing the Debian packages takes a few minutes on a fresh machine, and the
first build compiles about 180 files: about 4 minutes with 4 cores free, up to 10 on a small
or busy machine (each compile needs about half a gigabyte; the build runs as many at once as
memory allows). Later runs rebuild only what changed and take seconds.
EOF
fi

run_step "Installing what is missing of the Debian packages and the MCP test client (scripts/setup.sh)" \
  bash scripts/setup.sh
run_step "Configuring the build (cmake --preset default)" cmake --preset default
run_step "Building (cmake --build --preset default)" cmake --build --preset default
echo "Set-up done in $((SECONDS - started)) s. The example session follows." >&2
echo >&2

events=$(mktemp)
responses=$(mktemp)
trap 'rm -f "$events" "$responses"' EXIT
./build/quelt-desktop-sim examples/desktop.json --events "$events" <examples/session.jsonl >"$responses"
/usr/bin/python3 scripts/show_session.py examples/session.jsonl "$responses" "$events"
