#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Lumetta needs.
set -euo pipefail
packages=(
  build-essential cmake pkg-config
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev libmpv-dev
  libcurl4-openssl-dev nlohmann-json3-dev libcpp-httplib-dev libsqlite3-dev libmicrohttpd-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  librsvg2-bin sox libsox-fmt-mp3 lame ffmpeg imagemagick python3
  fonts-comfortaa fonts-dejavu-core
  nginx openssl xvfb xauth
  xdg-utils
  jq
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi
