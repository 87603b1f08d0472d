#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the benchmarks need.
# Idempotent: does nothing when all packages are present.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config make
  clang libclang-rt-14-dev lld
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  nlohmann-json3-dev libstb-dev libdeflate-dev libpng-dev zlib1g-dev
  pngcheck imagemagick gifsicle apngdis python3 python3-pil
  libspng-dev libturbojpeg0-dev libjpeg62-turbo-dev
  libglfw3-dev libimgui-dev libgl-dev libgl1-mesa-dri xvfb xauth x11-apps xdotool
  libtinyobjloader-dev
  zenity util-linux
  libx11-dev xclip
  fonts-noto-core fonts-noto-extra fonts-noto-cjk python3-fonttools
  libassimp-dev assimp-utils
  nodejs npm
)

missing=()
for p in "${packages[@]}"; do
  # A Node.js from another source brings its own npm (and conflicts with Debian's).
  if [ "$p" = npm ] && command -v npm >/dev/null 2>&1; then continue; fi
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
