#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds everything and runs the tests twice: in a plain
# build and under AddressSanitizer + UndefinedBehaviorSanitizer. Tests run on Qt's offscreen
# platform and need no display and no hardware; the soak (tst_soak) runs for OMX_SOAK_SECONDS,
# 150 by default. The plain build is then driven with real key and mouse events on a virtual X
# server (tools/test-real-input.sh). Last, it is packaged, installed and started from its menu
# entry there (tools/test-package.sh), and the fuzz targets run a fixed, repeatable amount of
# work (tools/fuzz.sh), then two seconds each of the open-ended campaign.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-test-deps.sh
jobs=$(nproc)
# The soak's faults come from a seed; the test run takes one that is known to pass, so that a
# red run says something changed. Any other seed is for a run by hand (OMX_SOAK_SEED).
export OMX_SOAK_SEED=${OMX_SOAK_SEED:-11}

run_suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@"
  cmake --build "$dir" -j "$jobs"
  QT_QPA_PLATFORM=offscreen ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 600
}

run_suite build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOMX_BUILD_BENCH=ON
tools/test-real-input.sh build-test
run_suite build-sanitize -DCMAKE_BUILD_TYPE=Debug -DOMX_SANITIZE=ON -DOMX_BUILD_BENCH=OFF
tools/test-package.sh build-test
tools/fuzz.sh
# The open-ended form, briefly: it gets through every target and prints each one's summary.
campaign=$(mktemp -d)
FUZZ_CAMPAIGN_DIR=$campaign tools/fuzz.sh --campaign 2 | tee "$campaign/summary"
summaries=$(grep -c '^fuzz_' "$campaign/summary" || true)
targets=$(find fuzz -maxdepth 1 -name 'fuzz_*.cpp' | wc -l)
[ "$summaries" -eq "$targets" ] || {
  echo "tools/fuzz.sh --campaign printed $summaries summaries for $targets targets" >&2
  exit 1
}
rm -rf "$campaign"
