#!/usr/bin/env bash
# The user's side of tools/screenshots.sh, run inside its virtual X server: starts four panels
# from $SCRATCH/<name>/bin, places them side by side, drives them with xdotool and takes their
# pictures into $SCRATCH/docs/ (or, with "screen", one panel alone on the screen, see below).
# Every step waits, bounded, for its trace in the panel's own log.
# There is one pointer and one keyboard: every action runs from this one script, in turn.
set -euo pipefail
tools=$(dirname "$0")
declare -A pid window

fail() {
  echo "screenshots: $*" >&2
  for name in "${!pid[@]}"; do
    tail -n 3 "$SCRATCH/$name/stderr.txt" >&2 || true
  done
  import -window root "$SCRATCH/failed.png" || true
  kill "${pid[@]}" 2>/dev/null || true
  exit 1
}
log_count() { # NAME PATTERN: lines of the panel's log that hold the pattern
  cat "$SCRATCH/$1"/bin/Log/*/*.txt 2>/dev/null | grep -c -- "$2" || true
}
wait_log() { # NAME PATTERN COUNT SECONDS
  local deadline=$((SECONDS + $4))
  while [ "$(log_count "$1" "$2")" -lt "$3" ]; do
    [ $SECONDS -lt $deadline ] || fail "$1: no '$2' ($3 times) in the log within $4 s"
    sleep 0.2
  done
}
readings() { log_count "$1" 'RETURN:GET '; }
# Window-relative positions of the controls, as the window lays them out at its 1120 x 800.
click() { # NAME X Y
  xdotool mousemove --window "${window[$1]}" "$2" "$3" sleep 0.2 click 1
  sleep 0.3
}
enter_value() { # NAME X Y TEXT: the field's text replaced, then Enter
  click "$1" "$2" "$3"
  xdotool key ctrl+a
  xdotool type --delay 40 -- "$4"
  xdotool key Return
}
shot() { # NAME PICTURE
  import -window "${window[$1]}" "$SCRATCH/docs/$2.png" || fail "no picture of $1"
}
start() { # NAME X Y: the panel started from its scratch copy and its window moved there
  (cd "$SCRATCH/$1/start" && exec "$SCRATCH/$1/bin/omx731-panel" 2>"$SCRATCH/$1/stderr.txt") &
  pid[$1]=$!
  window[$1]=$(timeout 30 xdotool search --sync --onlyvisible --pid "${pid[$1]}" | head -n 1) \
    || fail "$1: no window shown within 30 s"
  xdotool windowmove --sync "${window[$1]}" "$2" "$3"
  local size
  size=$(xdotool getwindowgeometry "${window[$1]}" | sed -n 's/.*Geometry: //p')
  [ "${size%x*}" -le 1300 ] && [ "${size#*x}" -le 900 ] || fail "$1: window $size overlaps the next"
}
open_demo() { # NAME: the port box clicked, its last entry ("Demo instrument") chosen, Open
  click "$1" 80 71
  for _ in $(seq 40); do xdotool key --delay 10 Down; done
  click "$1" 196 71
  wait_log "$1" 'open success:' 1 20 # the entry's name is in the window's language
}

# With "screen NAME PICTURE [fill]": one panel alone on the session's screen, opened on the demo
# instrument, after a few readings the whole screen taken; "fill" first enlarges the window to
# the whole screen, as maximizing it does.
if [ "${1:-}" = screen ]; then
  start "$2" 0 0
  sleep 1
  open_demo "$2"
  wait_log "$2" 'RETURN:GET ' 12 20
  if [ "${4:-}" = fill ]; then
    read -r width height < <(xdotool getdisplaygeometry)
    xdotool windowsize --sync "${window[$2]}" "$width" "$height"
  fi
  wait_log "$2" 'RETURN:GET ' $(($(readings "$2") + 8)) 15
  import -window root "$SCRATCH/docs/$3.png" || fail "no picture of the screen"
  kill "${pid[@]}"
  wait || true
  echo "screenshots: done"
  exit 0
fi

# With "sweep NAME PICTURE PORT": the path-loss sweep on the simulated bench. The scratch copy's
# demo instrument is the simulator with its generator on PORT and a cable between it and the
# sensor (see tools/screenshots.sh); Tools > Path Loss Sweep... is opened, the plan typed (no
# through: the loss against the generator's level) and the dialog taken once the sweep ended.
if [ "${1:-}" = sweep ]; then
  start "$2" 0 0
  sleep 1
  open_demo "$2"
  wait_log "$2" 'RETURN:GET ' 4 20
  xdotool key alt+t
  sleep 0.3
  xdotool key l
  dialog=$(timeout 20 xdotool search --sync --onlyvisible --name '^Path Loss Sweep$' | head -n 1) \
    || fail "$2: no sweep dialog within 20 s"
  xdotool windowmove --sync "$dialog" 40 40
  xdotool windowactivate --sync "$dialog" || true
  sleep 0.5
  # Focus starts on the generator's field; the points, the settling and the dwell follow in
  # the form's tab order.
  xdotool type --delay 30 -- "127.0.0.1:$4"
  xdotool key Tab Tab Tab ctrl+a
  xdotool type --delay 30 -- 18
  xdotool key Tab Tab Tab Tab ctrl+a
  xdotool type --delay 30 -- 0.3
  xdotool key Tab ctrl+a
  xdotool type --delay 30 -- 2
  xdotool key alt+s
  wait_log "$2" 'path-loss sweep ended:' 1 120
  sleep 1
  import -window "$dialog" "$SCRATCH/docs/$3.png" || fail "no picture of the sweep dialog"
  kill "${pid[@]}"
  wait || true
  echo "screenshots: done"
  exit 0
fi

start demo 0 0
start pattern 1300 0
start operator 0 900
start chinese 1300 900
sleep 1
open_demo demo
open_demo pattern
open_demo operator
open_demo chinese

# A measured cut dragged from another program onto the chart of a panel that has been open and
# polling for a while: the cut is shown on its own axes while the readings go on.
wait_log pattern 'RETURN:GET ' 12 20
"$DRAG_SOURCE" "$SCRATCH/cut.txt" >"$SCRATCH/drag.txt" 2>&1 &
drag=$!
drag_window=$(timeout 30 xdotool search --sync --onlyvisible --pid "$drag" | head -n 1) \
  || fail "the drag source showed no window"
xdotool windowmove --sync "$drag_window" 2450 100
sleep 0.5
xdotool mousemove --window "$drag_window" 60 30 sleep 0.2 mousedown 1 sleep 0.3
# Into the pattern panel's chart, in steps, as a hand moves.
for x in 2400 2200 2000 1900 1800 1720 1700; do
  xdotool mousemove "$x" 450 sleep 0.1
done
sleep 0.3
xdotool mouseup 1
sleep 2 # the panel fetches the text from the source, then lays the series out
wait_log pattern 'RETURN:GET ' $(($(readings pattern) + 4)) 10 # still polling, unseen
shot pattern chart-pattern
wait "$drag" || fail "the panel did not take the drop: $(cat "$SCRATCH/drag.txt")"

# Some readings, then a frequency and an offset on the demo panel, and the operator panel's
# reading stepped below its lower limit and above its upper one.
wait_log demo 'RETURN:GET ' 12 20
enter_value demo 70 139 18000
enter_value operator 95 207 -8
wait_log demo 'RETURN:FREQ 18000MHz' 1 15
wait_log operator 'RETURN:OFFS -8.00dB' 1 15
sleep 8
enter_value demo 95 207 6
enter_value operator 95 207 8
wait_log demo 'RETURN:OFFS 6.00dB' 1 15
wait_log operator 'RETURN:OFFS 8.00dB' 1 15
# The Chinese panel in relative mode, its reference beside the readout.
click chinese 30 343
wait_log chinese 'RETURN:REL ON' 1 15
wait_log chinese 'RETURN:GET ' $(($(readings chinese) + 6)) 20
shot chinese mainwindow-chinese
wait_log demo 'RETURN:GET ' $(($(readings demo) + 24)) 30
wait_log operator 'RETURN:GET ' $(($(readings operator) + 4)) 10
shot demo mainwindow-demo
shot operator operator-tools

kill "${pid[@]}"
wait || true
echo "screenshots: done"
