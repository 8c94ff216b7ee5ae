#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Instructions per progress-bar tick and per slider drag step: two callgrind runs
# of N and 2N steps, so that start-up and set-up cancel out.
# Usage: bench/controls/callgrind.sh <build folder> [N]
set -euo pipefail
bin="$1/bin/bench_controls"
n="${2:-200}"
export QT_QPA_PLATFORM=offscreen
count() {
  local out
  out=$(mktemp)
  valgrind --tool=callgrind --callgrind-out-file="$out" "$bin" --ticks "$1" "$2" >/dev/null 2>&1
  callgrind_annotate "$out" 2>/dev/null | awk '/PROGRAM TOTALS/ { gsub(",", "", $1); print $1 }'
  rm -f "$out"
}
for kind in progress slider; do
  a=$(count "$n" "$kind")
  b=$(count $((2 * n)) "$kind")
  echo "$kind: $(( (b - a) / n )) instructions per step"
done
