#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only when some are missing.
# Usage: scripts/install-deps.sh [--bench]   (--bench adds the peer plug-ins of the benchmark)
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache
  juce-modules-source juce-tools
  libasound2-dev libfreetype-dev libx11-dev libxext-dev libxinerama-dev libxrandr-dev libxcursor-dev
  # XTest: the host test clicks into a loaded plug-in's window as a user's mouse does
  libxtst-dev
  libgl-dev libcurl4-gnutls-dev
  libflac-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev zlib1g-dev
  lv2-dev sordi libgtest-dev xvfb xauth
  # JACK headers for the standalone app (JUCE loads libjack itself when it runs)
  libjack-jackd2-dev
  # lv2info and lilv, which read the LV2 description as hosts do (LV2 test); lintian checks the package
  lilv-utils liblilv-dev lintian
  # EBU R128 loudness, range and true peak for `vorel analyze` and `vorel render`
  libebur128-dev
)
# npm fetches the font the look and feel embeds (resources/fonts).
command -v npm >/dev/null || packages+=(nodejs npm)
if [[ "${1:-}" == "--bench" ]]; then
  packages+=(calf-plugins x42-plugins lsp-plugins-lv2)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if (( ${#missing[@]} > 0 )); then
  echo "Installing: ${missing[*]}"
  SUDO=""
  if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# Poppins SemiBold, pinned by resources/fonts/package-lock.json; the build checks its SHA-256.
fonts="$(cd "$(dirname "$0")/../resources/fonts" && pwd)"
if [[ ! -f "$fonts/node_modules/@expo-google-fonts/poppins/600SemiBold/Poppins_600SemiBold.ttf" ]]; then
  npm ci --prefix "$fonts" --no-audit --no-fund --loglevel=error
fi
