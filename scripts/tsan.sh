#!/usr/bin/env bash
# ThreadSanitizer over the program's threads: the background-run helper and the progress window,
# the zone model's runs with their window, the flow calculation and the summary report (runs
# stopped at random moments), the project save written on a worker while the commands go on, and
# the individual-flow engine's helper threads. A build of its own in build-tsan/, so not part of
# ./test.sh (see README.md for when to run it). Qt, GLib and the C library are not built with the
# sanitizer: the program makes its own hand-overs visible (src/base/u_BackgroundRun.cpp), and
# tests/tsan.supp only keeps the tool from checking what those libraries do inside themselves. Any
# report is a race of the program's own code: read its two stacks. Extra arguments go to every test
# program (such as --gtest_repeat=3). Exits 1 on a failed test or any report; the last lines sum up
# each program.
set -uo pipefail
cd "$(dirname "$0")/.."
source scripts/env.sh
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g1 -O1" \
      -DCMAKE_CXX_FLAGS="-fsanitize=thread" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" \
      -DQV_SANITIZE=OFF -DQV_BUILD_BENCH=OFF "${QV_LAUNCHER[@]}" >/dev/null || exit 1
programs=(test_base test_fire test_flow test_report test_project test_shell test_ism_engine)
cmake --build build-tsan -j "$QV_JOBS" --target "${programs[@]}" || exit 1
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
chmod 0700 "$XDG_RUNTIME_DIR"
export TSAN_OPTIONS="halt_on_error=0 report_signal_unsafe=0 suppressions=$(pwd)/tests/tsan.supp"
status=0
summary=()
# Runs one program over AFilter, its output shown and kept in build-tsan/<program>.tsan.log.
run() {
  local program=$1 filter=$2
  shift 2
  local log=build-tsan/$program.tsan.log
  build-tsan/tests/"$program" --gtest_filter="$filter" "$@" 2>&1 | tee "$log"
  local rc=${PIPESTATUS[0]}
  local reports
  reports=$(grep -c '^WARNING: ThreadSanitizer:' "$log")
  [ "$rc" = 0 ] && [ "$reports" = 0 ] || status=1
  summary+=("$(printf '%-16s exit %-3s %s reports' "$program" "$rc" "$reports")")
}
run test_base 'TBackgroundRun.*:Tf_progress.*' "$@"
run test_fire 'TRunStopLoop.*:TXqCalcTaskTest.*' "$@"
run test_flow 'StartFlowCalculation.*' "$@"
run test_report 'TReportNotLeftTest.*:TReportBuilderTest.Run*' "$@"
run test_project 'TBackgroundSaveTest.*' "$@"
run test_shell 'TProjectCommandsTest.*Save*:TMainWindowUse.*Save*' "$@"
run test_ism_engine 'IsmThreads.*:IsmRunPinned.*:IsmProjectDetour.*:IsmProject.ThreadCountDoesNotChangeTheRun:IsmProject.TheRunControlStops*' "$@"
echo "ThreadSanitizer:"
printf '  %s\n' "${summary[@]}"
exit $status
