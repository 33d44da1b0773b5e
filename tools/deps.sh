#!/usr/bin/env bash
# Installs the Debian packages Tolvaren builds, runs and tests with; does nothing when all are there.
set -euo pipefail
pkgs=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-multimedia-dev libusb-1.0-0-dev libgtest-dev libgmock-dev
      libbenchmark-dev srecord binutils xvfb xauth x11-utils imagemagick openbox xdotool fonts-wqy-microhei)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
