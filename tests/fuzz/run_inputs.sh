#!/usr/bin/env bash
# Runs a fuzz harness over every file in a folder once, without fuzzing: the regression run of
# the seeds and of the inputs that once found a fault. A missing or empty folder passes.
# Usage: run_inputs.sh <harness> <folder> [harness option...]
# (the test build's replay program takes the reader's name as -harness=<reader>)
set -uo pipefail
harness=$1
dir=$2
shift 2
files=()
if [ -d "$dir" ]; then
  mapfile -d '' files < <(find "$dir" -type f ! -name 'README*' -print0 | sort -z)
fi
if [ ${#files[@]} -eq 0 ]; then
  echo "Нет входных файлов в $dir"
  exit 0
fi
root=$(cd "$(dirname "$0")/../.." && pwd)
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tests/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
opts=(-rss_limit_mb=2048 -timeout=10 "$@")
log=$(mktemp)
all=$(mktemp)
trap 'rm -f "$log" "$all"' EXIT
# One process for all files; only when it fails is every file run alone, to name each bad one.
if "$harness" "${opts[@]}" "${files[@]}" >"$all" 2>&1; then
  echo "${#files[@]} passed, 0 failed"
  exit 0
fi
failed=0
for f in "${files[@]}"; do
  if ! "$harness" "${opts[@]}" "$f" >"$log" 2>&1; then
    failed=$((failed + 1))
    echo "FAILED: $f"
    grep -E 'FINDING|ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error|SUMMARY' "$log" | head -5
  fi
done
if [ "$failed" -eq 0 ]; then
  # Every file passes alone: an earlier input left a state that breaks a later one.
  echo "FAILED: the files pass one by one but not in one run:"
  tail -n 20 "$all"
  failed=1
fi
echo "$((${#files[@]} - failed)) passed, $failed failed"
[ "$failed" -eq 0 ]
