#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds the panel and the simulated instrument, and starts
# the panel. Without hardware, choose "Demo instrument" in the port list and press Open.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
build=${OMX_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOMX_BUILD_TESTS=OFF -DOMX_BUILD_BENCH=OFF
cmake --build "$build" --target omx731-panel omx731-sim
cd "$build/bin"
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found: starting the panel on a virtual X server (xvfb-run)." >&2
  exec xvfb-run -a -s "-screen 0 1280x900x24" ./omx731-panel "$@"
fi
exec ./omx731-panel "$@"
