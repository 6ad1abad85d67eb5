#!/usr/bin/env bash
# Installs what is missing, builds the tests with AddressSanitizer and UndefinedBehaviorSanitizer
# into build-test/ and runs every test with CTest; then the fuzz harnesses over their inputs.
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

# The file readers' fuzz harnesses run over their seeds and the inputs that once found a fault,
# in a clang build of their own (build-fuzz/); without clang and libFuzzer they are skipped.
probe=$(mktemp -d)
if command -v clang++ >/dev/null 2>&1 &&
   echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char *, unsigned long) { return 0; }' |
     clang++ -fsanitize=fuzzer,address,undefined -x c++ - -o "$probe/probe" >/dev/null 2>&1; then
  rm -rf "$probe"
  cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
        -DCMAKE_CXX_FLAGS_DEBUG="-g1 -O1" -DQV_FUZZ=ON "${QV_LAUNCHER[@]}" >/dev/null
  cmake --build build-fuzz -j "$QV_JOBS"
  (cd build-fuzz && ctest --output-on-failure -j "$QV_JOBS" -L fuzz)
else
  rm -rf "$probe"
  echo "Фаззинг-тесты пропущены: нет clang++ с libFuzzer (пакеты clang и libclang-rt-14-dev)"
fi
