#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Draws the two pictures the player shows around a stream opened by address:
# streams/connect.gif while connecting and streams/test.jpg after the stream ends.
# They are committed; run this only to redraw them (needs ImageMagick and DejaVu fonts).
set -euo pipefail
out=$(cd "$(dirname "$0")/../site/streams" && pwd)
font=DejaVu-Sans
bold=DejaVu-Sans-Bold

convert -size 320x240 gradient:'#17212e'-'#07090d' \
  -fill '#1d5686' -draw "circle 130,100 130,108" \
  -fill '#2c7fc0' -draw "circle 160,100 160,109" \
  -fill '#3fb0ff' -draw "circle 190,100 190,110" \
  -font "$bold" -pointsize 20 -fill '#e8eef6' -gravity north -annotate +0+150 'Connecting...' \
  -font "$font" -pointsize 11 -fill '#6f8096' -annotate +0+180 'Velmoria stream redirector' \
  -colors 64 "$out/connect.gif"

convert -size 320x240 xc:'#0b0d12' \
  -fill '#8c8c8c' -draw "rectangle 0,0 45,150" \
  -fill '#8c8c1e' -draw "rectangle 46,0 91,150" \
  -fill '#1e8c8c' -draw "rectangle 92,0 137,150" \
  -fill '#1e8c1e' -draw "rectangle 138,0 183,150" \
  -fill '#8c1e8c' -draw "rectangle 184,0 229,150" \
  -fill '#8c1e1e' -draw "rectangle 230,0 275,150" \
  -fill '#1e1e8c' -draw "rectangle 276,0 319,150" \
  -fill '#000000c0' -draw "rectangle 0,55 319,100" \
  -font "$bold" -pointsize 18 -fill '#ffffff' -gravity north -annotate +0+66 'NO SIGNAL' \
  -font "$font" -pointsize 11 -fill '#c9d1dc' -annotate +0+170 'The stream has stopped' \
  -fill '#6f8096' -annotate +0+188 'or is not available at the moment' \
  -quality 85 "$out/test.jpg"
