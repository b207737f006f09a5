#!/usr/bin/env bash
# Installs the Debian 12 packages that building and running the panel, the simulated instrument
# and the logger need; nothing more (tools/install-test-deps.sh adds what the tests use).
# Safe to run again: apt-get skips what is already there.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake ninja-build pkg-config
  qtbase5-dev libqt5serialport5-dev libqt5charts5-dev libqt5svg5-dev
  qttools5-dev qttools5-dev-tools
  prometheus-cpp-dev
  libtirpc-dev rpcsvc-proto
  fonts-dejavu-core fonts-wqy-microhei
  xvfb xauth
  libavahi-client-dev
  liblxi-dev
)
exec tools/apt-install.sh "${packages[@]}" "$@"
