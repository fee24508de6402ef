#!/usr/bin/env bash
# apt-install-missing.sh [--no-install-recommends] PACKAGE...: installs those of the Debian
# packages that are not installed yet, updating the package lists only when something is missing.
set -euo pipefail
options=()
if [[ "${1:-}" == --no-install-recommends ]]; then
  options+=("$1")
  shift
fi
missing=()
for p in "$@"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  export DEBIAN_FRONTEND=noninteractive
  # Wait for another apt or dpkg run to finish rather than fail on its lock.
  lock=(-o DPkg::Lock::Timeout=900)
  apt-get "${lock[@]}" update -qq
  apt-get "${lock[@]}" install -y -qq "${options[@]}" "${missing[@]}"
fi
