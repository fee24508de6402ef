#!/usr/bin/env bash
# The Linux performance table: this build against a baseline build and a C libatspi peer, in
# private desktops (1280x800 for the applications, 3840x2160 for the MCP capture).
# Usage: bench/linux/run-perf-bench.sh --baseline OTHER-BUILD-DIR [--build BUILD-DIR] [--rounds N]
# Each build directory holds quelt-desktop-control and tools/mcp/quelt-desktop-mcp; this
# build's bench/quelt_bench gives the scaling alone. Needs cc, pkg-config, libatspi2.0-dev,
# libdbus-1-dev, and perf (linux-perf) for the libdbus row.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build="$here/../../build" baseline="" rounds=7
while (($#)); do
  case "$1" in
    --baseline) baseline=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    *) echo "usage: $0 --baseline OTHER-BUILD-DIR [--build BUILD-DIR] [--rounds N]" >&2; exit 2 ;;
  esac
done
[[ -n "$baseline" ]] || { echo "run-perf-bench: --baseline OTHER-BUILD-DIR is needed" >&2; exit 2; }
build=$(realpath "$build") baseline=$(realpath "$baseline")
work=$(mktemp -d "${TMPDIR:-/tmp}/quelt-perf-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cc -O2 -shared -fPIC -o "$work/dbus_call_counter.so" "$here/dbus_call_counter.c" \
  $(pkg-config --cflags dbus-1) -ldl
cc -O2 -o "$work/atspi-peer-walk" "$here/atspi_peer_walk.c" $(pkg-config --cflags --libs atspi-2 gobject-2.0)
common=(--helper "$build/quelt-desktop-control" --baseline "$baseline/quelt-desktop-control"
  --peer "$work/atspi-peer-walk" --work "$work" --rounds "$rounds")
echo "this build: $build ($(git -C "$here" describe --always --dirty 2>/dev/null || echo ?)); baseline: $baseline"
"$here/../../tests/linux/run-desktop.sh" /usr/bin/python3 "$here/perf_bench.py" desktop "${common[@]}"
QUELT_DESKTOP_SIZE=3840x2160x24 "$here/../../tests/linux/run-desktop.sh" /usr/bin/python3 \
  "$here/perf_bench.py" mcp "${common[@]}" --mcp "$build/tools/mcp/quelt-desktop-mcp" \
  --baseline-mcp "$baseline/tools/mcp/quelt-desktop-mcp" --quelt-bench "$build/bench/quelt_bench"
