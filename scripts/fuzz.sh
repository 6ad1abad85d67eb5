#!/usr/bin/env bash
# Fuzzes the file readers for longer than the regression run of ./test.sh does.
# Usage: scripts/fuzz.sh [reader|all] [seconds per reader] [extra libFuzzer options...]
# Builds the harnesses into build-fuzz/ (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer), then runs each reader's harness from its seeds and found inputs.
# New interesting inputs go to a scratch corpus outside the tree ($QV_FUZZ_WORK, default
# /tmp/qv-fuzz/<reader>/corpus); an input that crashes is saved in /tmp/qv-fuzz/<reader>/crashes/
# and named at the end. A reader's seeds in the tree are made by build-dev/tests/fuzz/qv_fuzz_seeds.
# QV_FUZZ_BIN=<folder> runs the harnesses found there and builds nothing (copies taken before a
# rebuild keep running while the tree changes); QV_FUZZ_JOBS caps the build's jobs (default 3).
set -uo pipefail
cd "$(dirname "$0")/.."
readers=(fmt firemodel_project firemodel_package xqt yvt zone_result ismresult clip_plan clip_net settings stream dict zone_short risk_results draft_json rtf cmrep rrt docx draft_zip update_reply bimg blocks report_picture report_insert)
which=${1:-all}
seconds=${2:-60}
shift $(($# > 2 ? 2 : $#))
if [ "$which" != all ] && [[ ! " ${readers[*]} " =~ " $which " ]]; then
  echo "Неизвестный формат: $which (есть: ${readers[*]})" >&2
  exit 2
fi
if ! command -v clang++ >/dev/null 2>&1; then
  echo "Нет clang++: установите пакеты clang и libclang-rt-14-dev (scripts/deps.sh)" >&2
  exit 2
fi
bin=${QV_FUZZ_BIN:-}
if [ -z "$bin" ]; then
  source scripts/env.sh
  cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
        -DCMAKE_CXX_FLAGS_DEBUG="-g1 -O1" -DQV_FUZZ=ON "${QV_LAUNCHER[@]}" >/dev/null || exit 1
  cmake --build build-fuzz -j "${QV_FUZZ_JOBS:-3}" >/dev/null || exit 1
  bin=build-fuzz/tests/fuzz
fi
[ "$which" = all ] || readers=("$which")
work=${QV_FUZZ_WORK:-/tmp/qv-fuzz}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$(pwd)/tests/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
status=0
for r in "${readers[@]}"; do
  scratch=$work/$r/corpus
  crashes=$work/$r/crashes
  mkdir -p "$scratch" "$crashes"
  dirs=("$scratch" "tests/fuzz/corpus/$r")
  [ -d "tests/fuzz/found/$r" ] && dirs+=("tests/fuzz/found/$r")
  echo "== $r: $seconds с, журнал $work/$r/fuzz.log"
  "$bin"/fuzz_"$r" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
    -artifact_prefix="$crashes/" -print_final_stats=1 "$@" "${dirs[@]}" >"$work/$r/fuzz.log" 2>&1
  grep -E '^#[0-9]+[[:space:]]+(DONE|INITED|pulse|NEW|REDUCE)' "$work/$r/fuzz.log" | tail -n 1
  if grep -qE 'Test unit written to|FINDING|SUMMARY: ' "$work/$r/fuzz.log"; then
    status=1
    grep -E 'FINDING|ERROR: |runtime error|SUMMARY' "$work/$r/fuzz.log" | head -n 5
    grep -oE "Test unit written to [^ ]+" "$work/$r/fuzz.log" | sed 's/^Test unit written to /Находка: /'
  fi
done
exit $status
