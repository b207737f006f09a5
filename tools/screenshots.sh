#!/usr/bin/env bash
# Makes every picture in docs/ from the real program: builds the panel if needed and runs
# build/bin/omx731-panel on a virtual X server, four windows side by side, each from a scratch
# copy of bin/ with its own settings file, and takes each picture with ImageMagick's import; then
# one panel alone on a screen of each common size, each on a virtual X server of its own:
#   docs/mainwindow-demo.png     the panel on the demo instrument after some readings, with a
#                                frequency and an offset set on the way
#   docs/chart-pattern.png       a measured antenna cut dragged from another program and
#                                dropped onto the chart of a panel open and polling on the
#                                demo instrument, on its own axes with its guide lines
#   docs/operator-tools.png      the statistics row and the limit lines on a live trend
#   docs/mainwindow-chinese.png  the Chinese interface on the demo instrument
#   docs/window-1366x768.png     the whole 1366 x 768 screen of a session of its own, the
#                                panel opened to fit it on the demo instrument
#   docs/window-1920x1080.png    the whole 1920 x 1080 screen of a session of its own, the
#                                panel on the demo instrument enlarged to fill it
#   docs/path-loss-sweep.png     the path-loss sweep dialog after a sweep on the simulated
#                                bench: the demo instrument with its generator and a cable
# About a minute and a half. OMX_BUILD_DIR chooses the build (default build); OMX_KEEP_SCRATCH=1
# keeps the scratch folder with the programs' logs.
# Usage: tools/screenshots.sh
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-test-deps.sh
build=${OMX_BUILD_DIR:-build}
jobs=${OMX_BUILD_JOBS:-$(nproc)}
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOMX_BUILD_TESTS=OFF \
    -DOMX_BUILD_BENCH=OFF
fi
cmake --build "$build" -j "$jobs" --target omx731-panel omx731-sim
# The drag source is a program of its own, as the drop must come from outside the panel.
if [ ! -f "$build/drag-source/CMakeCache.txt" ]; then
  cmake -S tools/drag-source -B "$build/drag-source" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build/drag-source" -j "$jobs"

scratch=$(mktemp -d /tmp/omx731-screenshots.XXXXXX)
keep=${OMX_KEEP_SCRATCH:-}
trap '[ -n "$keep" ] || rm -rf "$scratch"' EXIT

# A measured-looking H-plane cut: a cosine-tapered aperture eight wavelengths long, squinted by
# 1.5 degrees, over the receiver's noise floor (which adds power, so it shows in the nulls and
# far out, not on the lobes). Fixed seed: the picture only changes when the program does.
python3 - >"$scratch/cut.txt" <<'EOF'
import math, random
random.seed(731)
points = []
for i in range(-180, 181):
    angle = i * 0.5
    u = 4.0 * math.pi * math.sin(math.radians(angle - 1.5))
    v = 2.0 * u / math.pi
    field = math.cos(u) / (1.0 - v * v) if abs(abs(v) - 1.0) > 1e-6 else math.pi / 4.0
    floor = 1e-4 * (1.0 + 0.5 * abs(random.gauss(0.0, 1.0)))
    points.append("%.1f,%.2f" % (angle, 10.0 * math.log10(field * field + floor)))
print("H-plane cut 2.4 GHz," + ",".join(points))
EOF

# One scratch copy of bin/ a window, portable, so its settings file lies beside it.
for name in demo pattern operator chinese screen1366 screen1920 sweep; do
  mkdir -p "$scratch/$name/start"
  cp -r "$build/bin" "$scratch/$name/bin"
  rm -rf "$scratch/$name/bin/config.ini" "$scratch/$name/bin/operator.ini" \
    "$scratch/$name/bin/Log" "$scratch/$name/bin/DataRecord"
done
settings() { # LANGUAGE FOLDER PERIOD
  printf 'language:%s\nIP:\nPath:%s/bin/DataRecord\nInterval:1\nPeriod:%s\n' "$1" "$2" "$3" \
    >"$2/bin/config.ini"
}
settings en "$scratch/demo" 1
settings en "$scratch/pattern" 10
settings en "$scratch/operator" 1
settings cn "$scratch/chinese" 1
settings en "$scratch/screen1366" 1
settings en "$scratch/screen1920" 1
settings en "$scratch/sweep" 1
# The sweep panel's demo instrument carries the simulated generator, a cable between it and the
# sensor: its omx731-sim is a wrapper that starts the real one so.
sweep_port=${OMX_SWEEP_PORT:-25025}
python3 - >"$scratch/sweep/cable.s2p" <<'EOF'
import math
print("! a cable: 1 dB at 1 GHz rising to 6 dB at 18 GHz, with a little ripple")
print("# HZ S DB R 50")
for i in range(0, 69):
    hz = 1e9 + i * 0.25e9
    loss = 1.0 + 5.0 * (hz - 1e9) / 17e9 + 0.15 * math.sin(hz / 1.3e9)
    print("%d -200 0 %.3f 0 -200 0 -200 0" % (hz, -loss))
EOF
mv "$scratch/sweep/bin/omx731-sim" "$scratch/sweep/bin/omx731-sim.real"
printf '#!/bin/sh\nexec "%s" --generator %s --path "%s" "$@"\n' \
  "$scratch/sweep/bin/omx731-sim.real" "$sweep_port" "$scratch/sweep/cable.s2p" \
  >"$scratch/sweep/bin/omx731-sim"
chmod +x "$scratch/sweep/bin/omx731-sim"
cat >"$scratch/operator/bin/operator.ini" <<'EOF'
[UpperLimit]
enabled=true
dBm=-15
[LowerLimit]
enabled=true
dBm=-25
EOF

mkdir -p "$scratch/docs"
status=0
SCRATCH=$scratch DRAG_SOURCE=$(realpath "$build/drag-source/omx-drag-source") PATH=/usr/bin:/bin \
  timeout 240 xvfb-run -a -s "-screen 0 2600x1800x24" bash tools/screenshots-driver.sh || status=$?
# Each screen size a session of its own, so the screen is exactly that size.
for screen in "1366x768 screen1366" "1920x1080 screen1920 fill" "1400x900 sweep"; do
  [ "$status" -ne 0 ] && break
  read -r size name fill <<<"$screen"
  if [ "$name" = sweep ]; then
    SCRATCH=$scratch PATH=/usr/bin:/bin timeout 180 xvfb-run -a -s "-screen 0 ${size}x24" \
      bash tools/screenshots-driver.sh sweep sweep path-loss-sweep "$sweep_port" || status=$?
    continue
  fi
  SCRATCH=$scratch PATH=/usr/bin:/bin timeout 60 xvfb-run -a -s "-screen 0 ${size}x24" \
    bash tools/screenshots-driver.sh screen "$name" "window-$size" $fill || status=$?
done
if [ "$status" -ne 0 ]; then
  echo "screenshots: the session failed (status $status); docs/ left as it was" >&2
  [ -n "$keep" ] || echo "  (OMX_KEEP_SCRATCH=1 keeps $scratch with the programs' logs)" >&2
  exit 1
fi
for picture in mainwindow-demo chart-pattern operator-tools mainwindow-chinese window-1366x768 \
  window-1920x1080 path-loss-sweep; do
  cp "$scratch/docs/$picture.png" "docs/$picture.png"
  echo "docs/$picture.png: $(identify -format '%wx%h' "docs/$picture.png")"
done
