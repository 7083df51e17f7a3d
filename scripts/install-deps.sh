#!/usr/bin/env bash
# Installs the Debian packages Lumetta needs, without recommended extras.
#
#   scripts/install-deps.sh          # running and testing (what scripts/test.sh and CI use)
#   scripts/install-deps.sh --run    # only running: the app, the server, the resources, the demo content
#
# Run as root, or as a user who may use sudo (asked for the password once, if at all).
set -euo pipefail

# What building and running the app and the reference server needs, and what generates the
# resources and the demo content.
run_packages=(
  build-essential cmake pkg-config
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev libmpv-dev
  libcurl4-openssl-dev libssl-dev nlohmann-json3-dev libcpp-httplib-dev libsqlite3-dev zlib1g-dev
  libmicrohttpd-dev
  librsvg2-bin imagemagick lame ffmpeg python3 jq
  fonts-comfortaa fonts-dejavu-core
  xdg-utils
)

# What only the tests and the benchmarks need. nginx serves the static-export test, the HTTPS
# deployment test and the server benchmark as a plain binary; the service Debian starts with it
# is stopped below. openssl makes the HTTPS test's private CA.
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev
  nginx xvfb xauth xdotool
  curl
  clang libclang-rt-14-dev openssl
)

packages=("${run_packages[@]}")
case "${1:-}" in
  --run) ;;
  "") packages+=("${test_packages[@]}") ;;
  *) echo "usage: $0 [--run]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
((${#missing[@]})) || exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "install-deps: these packages are missing and installing them needs root (no sudo here): ${missing[*]}" >&2
    exit 1
  fi
  echo "install-deps: installing ${#missing[@]} packages with sudo: ${missing[*]}" >&2
  SUDO="sudo"
fi
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"

# Installing nginx starts a system web server on port 80; the tests only run the binary on a
# port of their own. Stop and disable the service this script brought in, and leave an nginx
# that was there before alone.
for p in "${missing[@]}"; do
  if [ "$p" = nginx ]; then
    if [ -d /run/systemd/system ]; then
      $SUDO systemctl disable --now nginx >/dev/null 2>&1 || true
    else
      $SUDO service nginx stop >/dev/null 2>&1 || true
      $SUDO update-rc.d nginx disable >/dev/null 2>&1 || true
    fi
  fi
done
