#!/bin/sh
# Draws the application icon (a power-meter dial) and writes it as a multi-size .ico.
# Usage: make-icon.sh CONVERT OUTPUT.ico
set -e
convert=$1
out=$2
"$convert" -size 64x64 xc:none \
  -fill '#0096E6' -draw 'roundrectangle 1,1,62,62,12,12' \
  -fill none -stroke white -strokewidth 5 -draw 'arc 12,14 52,54 160,380' \
  -stroke '#FFD23F' -strokewidth 4 -draw 'line 32,34 46,20' \
  -stroke none -fill white -draw 'circle 32,34 36,34' \
  -define icon:auto-resize=64,48,32,16 "$out"
