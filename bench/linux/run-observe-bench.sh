#!/usr/bin/env bash
# Runs the observe benchmark in a private desktop: the helper against a pyatspi walk.
# Usage: bench/linux/run-observe-bench.sh [path/to/quelt-desktop-control] [rounds]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export QUELT_HELPER=$(realpath "${1:-$here/../../build/quelt-desktop-control}")
exec "$here/../../tests/linux/run-desktop.sh" /usr/bin/python3 "$here/observe_bench.py" "${2:-30}"
