#!/usr/bin/env bash
# Installs what is missing, builds the tests with AddressSanitizer and UndefinedBehaviorSanitizer
# into build-test/ and runs every test with CTest, the file readers' fuzz harnesses over their seeds
# and the inputs that once found a fault among them (label fuzz; scripts/fuzz.sh fuzzes for longer).
# Then the test programs are built once more without sanitizers, optimised as a release is, into
# build-plain/ and run there: a fault inside Qt's own code (a freed widget read by Qt) shows only
# there, since Qt is not instrumented. QV_PLAIN=0 leaves that second run out.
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
if [ "${QV_PLAIN:-1}" != 0 ]; then
  cmake -S . -B build-plain -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O2" \
        -DQV_SANITIZE=OFF -DQV_BUILD_BENCH=OFF "${QV_LAUNCHER[@]}" >/dev/null
  cmake --build build-plain -j "$QV_JOBS"
  # The format and the fuzz inputs were checked above; the fuzz inputs mean little unsanitized.
  (cd build-plain && ctest --output-on-failure -j "$QV_JOBS" -LE fuzz -E '^format$' "$@")
fi

