#!/bin/sh
# Regenerates the formula pictures of the industrial risk texts (resources/risk/*.png).
# Needs the Qt 6 development files; runs without a display.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
g++ -std=c++20 -O1 -fPIC "$root/scripts/risk-formulas/main.cpp" -o "$tmp/risk-formulas" \
    $(pkg-config --cflags --libs Qt6Gui)
mkdir -p "$root/resources/risk"
QT_QPA_PLATFORM=offscreen "$tmp/risk-formulas" "$root/resources/risk"
