#!/usr/bin/env bash
# Installs what the tests, benchmarks, fuzz targets and the package test add to
# tools/install-deps.sh, and puts Prometheus's server into a cache folder without installing it
# (tools/fetch-prometheus.sh): no service of its own is left running on this machine.
# Safe to run again.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  libqcustomplot-dev
  xdotool python3 python3-serial python3-xlib util-linux
  file desktop-file-utils appstream lintian help2man imagemagick
  clang-14 libclang-rt-14-dev
  python3-pyvisa-py lxi-tools rpcbind
  python3-scikit-rf
  avahi-daemon avahi-utils dbus-daemon libxml2-utils iproute2 curl
)
tools/install-deps.sh "${packages[@]}"
tools/fetch-prometheus.sh >/dev/null
