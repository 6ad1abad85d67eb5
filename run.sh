#!/usr/bin/env bash
# Installs what is missing, builds the Release program into build/ and starts it.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/deps.sh
source scripts/env.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DQV_BUILD_TESTS=OFF -DQV_BUILD_BENCH=OFF "${QV_LAUNCHER[@]}" >/dev/null
cmake --build build --target quorvantile -j "$QV_JOBS"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Нет графического дисплея (DISPLAY не задан): запустите программу в графическом сеансе или через xvfb-run ./run.sh" >&2
  exit 1
fi
exec ./build/quorvantile "$@"
