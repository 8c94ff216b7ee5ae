#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Every ratio of the player against its peers, in one run: click to first audio and CPU
# while a radio plays (against mpv, and CPU against goodvibes), launch to the channel list painted and memory with a
# radio playing (against a bare web page program, plus mpv for memory).
#   bench/run_all.sh [build folder] [rounds]   (defaults: build, 7)
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=${1:-$here/../build}
rounds=${2:-7}
out=$(mktemp -d /tmp/velmoria-bench-all.XXXXXX)
trap 'rm -rf "$out"' EXIT
status=0
bash "$here/player/run_player_bench.sh" "$build" "$rounds" 30 120 | tee "$out/player" || status=1
bash "$here/launch/run_launch_memory.sh" "$build" "$rounds" | tee "$out/launch" || status=1
echo
echo "== the figures (goals: click 0.3x mpv, CPU 1.0x goodvibes, launch bare page + 550 ms, PSS 0.8x page + mpv)"
printf '%-48s %10s %10s %7s\n' "measure" "velmoria" "peer" "ratio"
grep -h -m1 "^click on a stream link" "$out/player"
grep -h -m1 "^CPU while a radio plays" "$out/player"
grep -h -m1 "^  against goodvibes, first" "$out/player"
grep -h -m1 "^  against goodvibes, after" "$out/player"
grep -h -m1 "^launch to channel list painted" "$out/launch"
grep -h -m1 "^PSS, list shown" "$out/launch"
exit $status
