#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the program need; quiet when all are present.
# clang and libclang-rt-14-dev bring libFuzzer and the sanitizer runtimes of the fuzz harnesses;
# lld is the linker.
set -euo pipefail
PKGS=(build-essential cmake ninja-build ccache pkg-config
      qt6-base-dev qt6-charts-dev qt6-svg-dev libqt6opengl6-dev libgl-dev libxkbcommon-dev libvulkan-dev
      libzip-dev libdeflate-dev zlib1g-dev libjpeg-dev libpng-dev libpugixml-dev rapidjson-dev
      libgtest-dev libgmock-dev libbenchmark-dev
      qt6-translations-l10n clang-format xvfb xauth fonts-dejavu-core libxml2-utils
      clang libclang-rt-14-dev lld locales)
# The report tests open every generated RTF and DOCX in LibreOffice; CI asks for it, a developer may.
# Their page checks read the converted PDF with poppler's tools and measure text in the metric
# twins of the Windows fonts the templates name (Liberation).
[ "${QV_WITH_LIBREOFFICE:-0}" = 1 ] && PKGS+=(libreoffice-writer-nogui poppler-utils fonts-liberation)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
# The acceptance walks run under the Russian locale as well as C.UTF-8.
ensure_ru_locale() {
  locale -a 2>/dev/null | grep -qix 'ru_RU.utf8' && return 0
  [ -f /etc/locale.gen ] || return 0
  $SUDO sed -i 's/^# *\(ru_RU.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^ru_RU.UTF-8 UTF-8' /etc/locale.gen || echo 'ru_RU.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
  $SUDO locale-gen >/dev/null
}
if [ ${#missing[@]} -eq 0 ]; then
  ensure_ru_locale
  exit 0
fi
echo "Устанавливаются пакеты: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
ensure_ru_locale
