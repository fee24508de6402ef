#!/usr/bin/env bash
# Runs the capture benchmark in a private 4K desktop.
# Usage: bench/linux/run-capture-bench.sh ROUNDS HELPER [HELPER...] (default: 30, build/quelt-desktop-control)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
rounds=${1:-30}
shift || true
helpers=()
for h in "${@:-$here/../../build/quelt-desktop-control}"; do helpers+=("$(realpath "$h")"); done
export QUELT_WRITE_UI_SCREEN=$(realpath "$here/../../build/bench/write-ui-screen")
export QUELT_DESKTOP_SIZE=${QUELT_DESKTOP_SIZE:-3840x2160x24}
exec "$here/../../tests/linux/run-desktop.sh" /usr/bin/python3 "$here/capture_bench.py" "$rounds" "${helpers[@]}"
