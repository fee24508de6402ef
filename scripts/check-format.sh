#!/usr/bin/env bash
# Fails when a tracked C++ file differs from what clang-format makes of it.
set -euo pipefail
cd "$(dirname "$0")/.."
unformatted=()
while IFS= read -r file; do
  clang-format --dry-run --Werror "$file" >/dev/null 2>&1 || unformatted+=("$file")
done < <(git ls-files '*.cpp' '*.h' '*.mm')
if ((${#unformatted[@]})); then
  printf 'not clang-format clean: %s\n' "${unformatted[@]}"
  exit 1
fi
echo "clang-format clean"
