#!/usr/bin/env bash
# Fails, naming the files, when a C++ source of the project is not formatted with .clang-format.
# Usage: scripts/check-format.sh [clang-format binary]
set -euo pipefail
cd "$(dirname "$0")/.."
cf=${1:-clang-format}
mapfile -d '' files < <(find src tests bench -type f \( -name '*.cpp' -o -name '*.h' \) -not -path '*/data/*' -print0 | sort -z)
# One run over all files; each misformatted spot is reported as "file:line:col: error: ...".
out=$("$cf" --dry-run --Werror "${files[@]}" 2>&1 >/dev/null || true)
bad=$(printf '%s\n' "$out" | grep -oE '^[^:]+:[0-9]+:[0-9]+: (error|warning)' | cut -d: -f1 | sort -u || true)
if [ -n "$bad" ]; then
  echo "Not formatted with .clang-format (run: clang-format -i <file>):"
  printf '  %s\n' $bad
  exit 1
fi
