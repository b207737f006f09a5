#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang, AddressSanitizer and UndefinedBehaviorSanitizer,
# and runs them all at once for a bounded time each, from the committed corpus. Fails on any
# crash, sanitizer report, broken property, time-out of one input or memory past the bound, and
# prints the executions of each target. FUZZ_SECONDS sets the time per target (default 90).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-90}
dir=${FUZZ_BUILD_DIR:-build-fuzz}
jobs=${FUZZ_BUILD_JOBS:-$(nproc)}

CC=clang-14 CXX=clang++-14 cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DOMX_FUZZ=ON -DOMX_BUILD_TESTS=OFF -DOMX_BUILD_BENCH=OFF >/dev/null
cmake --build "$dir" -j "$jobs" --target omx_fuzzers

# Target and the longest input it is given: the framing needs room for floods past the bound.
declare -A max_len=([replyrules]=4096 [lineframing]=12288 [seriestext]=16384 [settingsfile]=4096 [offsettable]=8192)
run=$dir/fuzz-run
rm -rf "$run"
for t in "${!max_len[@]}"; do
  mkdir -p "$run/$t/corpus"
  # New inputs go to the scratch corpus; the committed one is only read.
  (
    rc=0
    "$dir/fuzz/fuzz_$t" -max_total_time="$seconds" -rss_limit_mb=1024 -malloc_limit_mb=1024 \
      -timeout=10 -max_len="${max_len[$t]}" -print_final_stats=1 -artifact_prefix="$run/$t/" \
      "$run/$t/corpus" "fuzz/corpus/$t" >"$run/$t/log" 2>&1 || rc=$?
    echo "$rc" >"$run/$t/rc"
  ) &
done
wait

status=0
for t in $(printf '%s\n' "${!max_len[@]}" | sort); do
  rc=$(cat "$run/$t/rc")
  execs=$(sed -n 's/^stat::number_of_executed_units: //p' "$run/$t/log")
  printf 'fuzz_%-13s %12s executions in %ss, exit %s\n' "$t" "${execs:-?}" "$seconds" "$rc"
  if [ "$rc" -ne 0 ]; then
    status=1
    echo "--- fuzz_$t failed; input kept in $run/$t/ ---"
    grep -v '^#' "$run/$t/log" | tail -40
  fi
done
exit $status
