#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the program need; quiet when all are present.
# clang and libclang-rt-14-dev bring libFuzzer and the sanitizer runtimes of the fuzz harnesses.
set -euo pipefail
PKGS=(build-essential cmake ninja-build ccache pkg-config
      qt6-base-dev qt6-charts-dev qt6-svg-dev libqt6opengl6-dev libgl-dev libxkbcommon-dev libvulkan-dev
      libzip-dev zlib1g-dev libjpeg-dev libpng-dev libpugixml-dev rapidjson-dev
      libgtest-dev libgmock-dev libbenchmark-dev
      qt6-translations-l10n clang-format xvfb xauth fonts-dejavu-core libxml2-utils
      clang libclang-rt-14-dev)
# The report tests open every generated RTF and DOCX in LibreOffice; CI asks for it, a developer may.
[ "${QV_WITH_LIBREOFFICE:-0}" = 1 ] && PKGS+=(libreoffice-writer-nogui)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "Устанавливаются пакеты: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
