#!/usr/bin/env bash
# Installs what building and testing need, from Debian's packages. Idempotent; run as root.
set -euo pipefail
packages=(
  cmake ninja-build g++ clang clang-format libclang-rt-14-dev   # toolchain, fuzzer runtime
  nlohmann-json3-dev                                             # reading requests
  libicu-dev                                                     # Unicode: graphemes, case, NFD
  libpng-dev zlib1g-dev libisal-dev                              # PNG encoding of captures
  libdeflate-dev                                                 # compared with in bench/
  uuid-dev pkg-config                                            # random observation ids
  libgtest-dev libgmock-dev libbenchmark-dev                     # tests, benchmarks
  python3 python3-jsonschema                                     # transcript runner, schema checks
  dpkg-dev python3-venv python3-pip                              # packaging tests: .deb, wheel
  python3-setuptools python3-wheel mypy                          # building, type-checking the client
)
bash "$(dirname "$0")/apt-install-missing.sh" "${packages[@]}"

# The Linux desktop backend and the real-desktop tests it is checked with.
bash "$(dirname "$0")/install-linux-desktop.sh"

# The MCP client the MCP server's tests drive it with, pinned by tests/mcp/package-lock.json.
# Node 18 or later; Debian's packages only when no node is installed already.
if ! command -v npm >/dev/null; then
  bash "$(dirname "$0")/apt-install-missing.sh" nodejs npm
fi
mcp_tests="$(dirname "$0")/../tests/mcp"
stamp="$mcp_tests/node_modules/.installed-from-lock"
if ! cmp -s "$mcp_tests/package-lock.json" "$stamp" 2>/dev/null; then
  (cd "$mcp_tests" && npm ci --no-audit --no-fund --loglevel=error)
  cp "$mcp_tests/package-lock.json" "$stamp"
fi
