#!/usr/bin/env bash
# Installs what is missing, builds the tests with AddressSanitizer and UndefinedBehaviorSanitizer
# into build-test/ and runs every test with CTest, the file readers' fuzz harnesses over their seeds
# and the inputs that once found a fault among them (label fuzz; scripts/fuzz.sh fuzzes for longer).
set -euo pipefail
cd "$(dirname "$0")"
./scripts/deps.sh
source scripts/env.sh
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g1 -O1" \
      -DQV_SANITIZE=ON -DQV_BUILD_BENCH=ON "${QV_LAUNCHER[@]}" >/dev/null
cmake --build build-test -j "$QV_JOBS"
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
chmod 0700 "$XDG_RUNTIME_DIR"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$(pwd)/tests/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
(cd build-test && ctest --output-on-failure -j "$QV_JOBS" "$@")

