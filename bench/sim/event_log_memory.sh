#!/usr/bin/env bash
# The simulator's peak memory over one long wait-until, whose every probe logs the launch of
# the frontmost-application tool: it stays flat however long the wait, with or without
# --events, because the log is written as it happens and not kept.
# usage: bench/sim/event_log_memory.sh build/quelt-desktop-sim [TIMEOUT_MS...]
set -euo pipefail
sim=${1:?usage: $0 path/to/quelt-desktop-sim [TIMEOUT_MS...]}
shift
timeouts=("$@")
[ ${#timeouts[@]} -gt 0 ] || timeouts=(1000000 10000000 100000000)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat > "$work/desktop.json" <<'JSON'
{"clock": {"start": "2026-01-01T00:00:00Z"},
 "applications": [{"pid": 731, "name": "Notes", "element": {"attributes": {"AXFocusedWindow": {"ref": "w"}},
   "children": [{"label": "w", "role": "AXWindow", "title": "Doc"}]}}],
 "frontmost": {"tool": {"front": "ASN:0x0-0x1:", "info": "\"pid\"=731"}, "workspace": 731}}
JSON
for timeout in "${timeouts[@]}"; do
  printf '{"id":"1","method":"act","request":{"actionId":"a","observationId":"o","observedForeground":{"processId":731,"windowTitle":"Doc"},"action":{"kind":"wait-until","timeoutMs":%s,"condition":{"elementTitle":"Never"}}}}\n' \
    "$timeout" > "$work/requests.jsonl"
  for events in none file; do
    args=("$work/desktop.json")
    [ "$events" = file ] && args+=(--events "$work/events.jsonl")
    /usr/bin/time -f "timeoutMs=$timeout events=$events probes=$((timeout / 200)) maxRSS=%M KB elapsed=%e s" \
      "$sim" "${args[@]}" < "$work/requests.jsonl" > /dev/null
  done
done
