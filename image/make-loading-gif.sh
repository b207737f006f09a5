#!/bin/sh
# Draws the waiting indicator: a 32 x 32 spinner of 12 frames, looping.
# Usage: make-loading-gif.sh CONVERT OUTPUT.gif
set -e
convert=$1
out=$2
frames=""
i=0
while [ $i -lt 12 ]; do
  draw=""
  d=0
  while [ $d -lt 12 ]; do
    # Dot d sits at angle d * 30 degrees; the head of the spinner is dot i, the tail fades.
    age=$(( (i - d + 12) % 12 ))
    grey=$(( 40 + age * 17 ))
    [ $grey -gt 230 ] && grey=230
    x=$(awk -v d=$d 'BEGIN { printf "%.1f", 16 + 11 * sin(d * 3.14159265 / 6) }')
    y=$(awk -v d=$d 'BEGIN { printf "%.1f", 16 - 11 * cos(d * 3.14159265 / 6) }')
    r=$(awk -v a=$age 'BEGIN { printf "%.1f", (a < 6) ? 3.0 - a * 0.25 : 1.5 }')
    x2=$(awk -v x=$x -v r=$r 'BEGIN { printf "%.1f", x + r }')
    draw="$draw -fill 'rgb($grey,$grey,$grey)' -draw \"circle $x,$y $x2,$y\""
    d=$((d + 1))
  done
  frames="$frames \\( -size 32x32 xc:none $draw \\)"
  i=$((i + 1))
done
eval "\"$convert\" -delay 8 -loop 0 -dispose background $frames \"$out\""
