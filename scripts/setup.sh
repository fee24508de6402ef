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
