#!/usr/bin/env bash
# ThreadSanitizer over the runs that work on a worker and are stopped at random moments (the zone
# model's background runs with their window, the flow calculation, the summary report), the
# background-run helper and the progress window. A build of its own in build-tsan/ (about as long as
# the sanitized test build), so not part of ./test.sh. Qt is not built with the sanitizer: what only
# its own locks order is left out by tests/tsan.supp; a report that remains passes through a queued
# call (QObject::event running a slot object the worker made) or is a race of the program's own
# code: read its two stacks. Extra arguments go to every test program (such as --gtest_repeat=3).
set -uo pipefail
cd "$(dirname "$0")/.."
source scripts/env.sh
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g1 -O1" \
      -DCMAKE_CXX_FLAGS="-fsanitize=thread" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" \
      -DQV_SANITIZE=OFF -DQV_BUILD_BENCH=OFF "${QV_LAUNCHER[@]}" >/dev/null || exit 1
cmake --build build-tsan -j "$QV_JOBS" --target test_base test_fire test_flow test_report || exit 1
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
chmod 0700 "$XDG_RUNTIME_DIR"
export TSAN_OPTIONS="halt_on_error=0 report_signal_unsafe=0 suppressions=$(pwd)/tests/tsan.supp"
status=0
build-tsan/tests/test_base --gtest_filter='TBackgroundRun.*:Tf_progress.*' "$@" || status=1
build-tsan/tests/test_fire --gtest_filter='TRunStopLoop.*:TXqCalcTaskTest.*' "$@" || status=1
build-tsan/tests/test_flow --gtest_filter='StartFlowCalculation.*' "$@" || status=1
build-tsan/tests/test_report --gtest_filter='TReportNotLeftTest.*:TReportBuilderTest.Run*' "$@" || status=1
exit $status
