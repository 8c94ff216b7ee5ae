#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Renders the resource library's pages at the size of the channel list pane
# (262 x 403) with headless Chromium, side by side into one picture.
# Usage: render_pages.sh <folder holding the pages> <out.png>
set -euo pipefail
pages=$1
out=$2
browser=$(command -v chromium || command -v chromium-browser || command -v google-chrome || true)
if [ -z "$browser" ]; then
  echo "no Chromium here: skipping the page preview"
  exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
shots=()
for page in empty error proxy ecommerce; do
  "$browser" --headless --no-sandbox --disable-gpu --hide-scrollbars --no-first-run \
    --user-data-dir="$work/profile" --window-size=262,403 \
    --screenshot="$work/$page.png" "file://$pages/$page.htm" >/dev/null 2>&1
  shots+=("$work/$page.png")
done
montage -background '#3a3d44' -fill '#dddddd' -font DejaVu-Sans -geometry +8+8 -tile 4x1 -label '%t' "${shots[@]}" "$out"
echo "written: $out"
