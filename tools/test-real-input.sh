#!/usr/bin/env bash
# Starts the built panel as a user would, on a virtual X server, and drives it with real key and
# mouse events (xdotool): chooses "Demo instrument" in the port box with the keyboard, clicks
# Open, finds the reading drawn in the large readout of a screenshot, types a frequency and
# presses Enter, waits for readings, writes a record row with "Reset", and closes the window as a
# window manager does. Then it checks the record file, the settings file and the log files the
# program left beside itself, in a scratch copy of bin/.
# Usage: tools/test-real-input.sh [BUILD_DIR]   (default build-test; built already)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-test}
[ -x "$build/bin/omx731-panel" ] && [ -x "$build/bin/omx731-sim" ] \
  || { echo "test-real-input: build $build first" >&2; exit 1; }

scratch=$(mktemp -d /tmp/omx731-real-input.XXXXXX)
keep=${OMX_KEEP_SCRATCH:-}
trap '[ -n "$keep" ] || rm -rf "$scratch"' EXIT
cp -r "$build/bin" "$scratch/bin"
rm -rf "$scratch/bin/config.ini" "$scratch/bin/Log" "$scratch/bin/DataRecord"
mkdir "$scratch/start"

status=0
# Debian's own programs (python3 with its X library), whatever else is on the PATH.
SCRATCH=$scratch PATH=/usr/bin:/bin timeout 180 xvfb-run -a -s "-screen 0 1280x900x24" \
  bash "$PWD/tools/real-input-driver.sh" || status=$?
fail() {
  echo "test-real-input: $*" >&2
  [ -z "$keep" ] && echo "  (OMX_KEEP_SCRATCH=1 keeps $scratch and a screenshot of each step)" >&2
  exit 1
}
[ "$status" -eq 0 ] || fail "the session did not end normally (status $status)"

bin=$scratch/bin
today=$(date +%Y-%m-%d)
# The settings file: five lines, the port opened last, the record folder beside the program.
expected="^language:en
IP:Demo instrument
Path:$bin/DataRecord
Interval:1
Period:10$"
[[ $(cat "$bin/config.ini" 2>/dev/null) =~ $expected ]] && [ "$(wc -l < "$bin/config.ini")" -eq 5 ] \
  || fail "settings file not as expected: $(cat "$bin/config.ini" 2>/dev/null)"

# The record file: the header, the row one second after the open (50 MHz), and the row "Reset"
# wrote after the frequency was set (2.4 GHz), both with a reading.
records=("$bin"/DataRecord/*.csv)
[ -f "${records[0]}" ] || fail "no record file in $bin/DataRecord"
[ "$(head -n 1 "${records[0]}")" = "Time,Frequency(GHz),Offset(dB),Power(dBm),Converted Power" ] \
  || fail "the record file does not start with its header: $(head -n 1 "${records[0]}")"
row_form() {
  printf '^[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2},%s,0,-?[0-9]+\\.[0-9]{2}dBm,-?[0-9]+\\.[0-9]{2} dBm$' "$1"
}
grep -E -q "$(row_form '0\.05')" "${records[@]}" || fail "no 50 MHz row with a reading: $(cat "${records[@]}")"
grep -E -q "$(row_form '2\.4')" "${records[@]}" || fail "no 2.4 GHz row with a reading: $(cat "${records[@]}")"
if grep -v -q -E "^Time,|$(row_form '[0-9.e+]+')" "${records[@]}"; then
  fail "a record line out of form: $(cat "${records[@]}")"
fi

# The log: every line in its form; the demo opened, the typed frequency went out, readings came.
logs=("$bin"/Log/*/*.txt)
[ -f "${logs[0]}" ] || fail "no log file under $bin/Log"
[ -d "$bin/Log/$today" ] || [ "$(date +%H%M)" = 0000 ] || fail "no log folder of today"
if grep -v -E -q $'^(Debug|Info|Warning|Critical|Fatal): .*\\([0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{3}\\)\r$' "${logs[@]}"; then
  fail "a log line is not in the log format: $(grep -v -E $'\\)\r$' "${logs[@]}" | head -n 3)"
fi
grep -q '^Info: start: portable, ' "${logs[@]}" || fail "the log misses the start line"
grep -q '^Debug: open success:  "Demo instrument"' "${logs[@]}" || fail "the log shows no open of the demo"
grep -q 'FREQ 2400MHz' "${logs[@]}" || fail "the typed frequency was not sent"
grep -q 'RETURN:FREQ 2400MHz' "${logs[@]}" || fail "the instrument did not confirm the frequency"
[ "$(grep -c 'RETURN:GET ' "${logs[@]}" | awk -F: '{ s += $NF } END { print s }')" -ge 5 ] \
  || fail "fewer than five readings in the log"
[ -z "$(ls -A "$scratch/start")" ] || fail "files written into the start directory: $(ls -A "$scratch/start")"
echo "test-real-input: the panel ran on real input and left its files beside itself"
