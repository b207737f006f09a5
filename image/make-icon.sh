#!/bin/sh
# Draws the application icon (a power-meter dial). An .ico output holds the 64-pixel drawing
# at 64, 48, 32 and 16 pixels; a .png output is drawn afresh at SIZE pixels, for the icon theme.
# Usage: make-icon.sh CONVERT OUTPUT.ico | make-icon.sh CONVERT OUTPUT.png SIZE
set -e
convert=$1
out=$2
case $out in
*.png)
  size=$3
  scale=$(awk "BEGIN { print $size / 64 }")
  "$convert" -size "${size}x${size}" xc:none \
    -draw "scale $scale,$scale
           fill '#0096E6' roundrectangle 1,1,62,62,12,12
           fill none stroke white stroke-width 5 arc 12,14 52,54 160,380
           stroke '#FFD23F' stroke-width 4 line 32,34 46,20
           stroke none fill white circle 32,34 36,34" \
    -strip -depth 8 "PNG32:$out"
  ;;
*)
  "$convert" -size 64x64 xc:none \
    -fill '#0096E6' -draw 'roundrectangle 1,1,62,62,12,12' \
    -fill none -stroke white -strokewidth 5 -draw 'arc 12,14 52,54 160,380' \
    -stroke '#FFD23F' -strokewidth 4 -draw 'line 32,34 46,20' \
    -stroke none -fill white -draw 'circle 32,34 36,34' \
    -define icon:auto-resize=64,48,32,16 "$out"
  ;;
esac
