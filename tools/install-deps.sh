#!/usr/bin/env bash
# Installs the Debian 12 packages the panel, its tests and its benchmarks need.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qtbase5-dev libqt5serialport5-dev libqt5charts5-dev
  qttools5-dev qttools5-dev-tools
  libqcustomplot-dev libqt5svg5-dev
  imagemagick
  fonts-dejavu-core fonts-wqy-microhei
  xvfb xauth xdotool
  file desktop-file-utils appstream python3-xlib
  python3 python3-serial
  util-linux
  clang-14 libclang-rt-14-dev
  prometheus-cpp-dev prometheus
  python3-pyvisa-py lxi-tools
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
