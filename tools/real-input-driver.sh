#!/usr/bin/env bash
# The user's side of tools/test-real-input.sh, run inside its virtual X server: starts the panel
# from $SCRATCH/bin and drives it with xdotool. Each step waits, bounded, for its trace in the
# program's own log, so a missed click fails at once and says where.
set -euo pipefail
bin=$SCRATCH/bin
tools=$(dirname "$0")

shot() {
  if [ -n "${OMX_KEEP_SCRATCH:-}" ]; then import -window root "$SCRATCH/$1.png" || true; fi
}
fail() {
  echo "real-input: $*" >&2
  tail -n 5 "$SCRATCH/panel-stderr.txt" >&2
  shot failed
  kill "$panel" 2>/dev/null || true
  exit 1
}
# count of lines matching a pattern in the log so far
log_count() {
  cat "$bin"/Log/*/*.txt 2>/dev/null | grep -c -- "$1" || true
}
# wait_log PATTERN MIN_COUNT SECONDS
wait_log() {
  local deadline=$((SECONDS + $3))
  while [ "$(log_count "$1")" -lt "$2" ]; do
    [ $SECONDS -lt $deadline ] || fail "no '$1' (${2} times) in the log within $3 s"
    sleep 0.2
  done
}
# Dark pixels on a screenshot inside the large readout, window-relative as laid out at 1120 x 800
# (a 730 x 150 band of its text); a line of 120-pixel digits covers some twenty thousand.
readout_ink() {
  local WINDOW X Y WIDTH HEIGHT SCREEN
  eval "$(xdotool getwindowgeometry --shell "$window")"
  import -window root png:- \
    | convert png:- -crop "730x150+$((X + 348))+$((Y + 75))" +repage -colorspace gray \
      -threshold 50% -format '%[fx:round(w*h*(1-mean))]' info:
}
# Window-relative positions of the controls, as the window lays them out at its 1120 x 800.
click() {
  xdotool mousemove --window "$window" "$1" "$2" sleep 0.2 click 1
  sleep 0.3
}

cd "$SCRATCH/start"
"$bin/omx731-panel" 2>"$SCRATCH/panel-stderr.txt" &
panel=$!
window=$(timeout 30 xdotool search --sync --onlyvisible --classname omx731-panel | head -n 1) \
  || fail "no window shown within 30 s"
sleep 1
shot started

# The port box: clicked, then the last entry ("Demo instrument") chosen with the Down key.
click 80 71
for _ in $(seq 40); do xdotool key --delay 20 Down; done
shot chosen
click 196 71 # Open
wait_log 'open success:  "Demo instrument"' 1 20
wait_log 'RETURN:GET ' 2 20
shot opened
deadline=$((SECONDS + 5))
until [ "$(readout_ink)" -ge 10000 ]; do
  [ $SECONDS -lt $deadline ] || fail "the readout draws no reading: $(readout_ink) dark pixels"
  sleep 0.2
done

# The frequency field: everything in it replaced by 2400 (MHz), then Enter.
click 70 139
xdotool key ctrl+a
xdotool type --delay 60 2400
xdotool key Return
wait_log 'RETURN:FREQ 2400MHz' 1 15
readings=$(log_count 'RETURN:GET ')
wait_log 'RETURN:GET ' $((readings + 3)) 20
shot frequency

# "Reset" writes a record row at once.
click 274 648
deadline=$((SECONDS + 10))
until grep -q ',2.4,' "$bin"/DataRecord/*.csv 2>/dev/null; do
  [ $SECONDS -lt $deadline ] || fail "Reset wrote no 2.4 GHz row within 10 s"
  sleep 0.2
done
shot recorded

# Closed as a window manager closes it; the program must then end normally.
python3 "$tools/close-window.py" omx731-panel 10 || fail "the window could not be closed"
for _ in $(seq 100); do
  kill -0 "$panel" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$panel" 2>/dev/null && fail "the program still runs 10 s after its window was closed"
wait "$panel" || fail "the program ended with status $?"
echo "real-input: session done"
