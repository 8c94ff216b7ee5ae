#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program, launched as a user launches it, against a bare web page program
# showing the same channel list page (and mpv for the sound):
#   (c) launch to the channel list painted, timed from outside by the pixels of the list
#       area; and how often a white (empty browser) list area showed before it;
#   (d) memory: PSS of the whole process tree with the list shown and a radio playing,
#       against the bare page's tree plus mpv playing the same stream.
#
#   bench/launch/run_launch_memory.sh [build folder] [rounds]   (defaults: build, 7)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$root/build}" 2>/dev/null && pwd) || { echo "no build folder '${1:-$root/build}'" >&2; exit 2; }
rounds=${2:-7}
# shellcheck source=../bench_env.sh
source "$here/../bench_env.sh"

bench_require pulseaudio pacat pactl mpv xvfb-run xdotool curl
cmake --build "$build" --target launch_bench >/dev/null
player=$build/bin/velmoria watch=$build/bin/paint_watch bare=$build/bin/bare_page
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY no_proxy NO_PROXY

bench_work=$(mktemp -d /tmp/velmoria-launch-bench.XXXXXX)
trap bench_cleanup EXIT
trap "exit 130" INT TERM
port=$(bench_spare_port "${VELMORIA_BENCH_PORT:-18491}")
bench_start_world "$bench_work/world" "$port"
world=127.0.0.1:$port
list=http://$world/streams/streamlist11.htm
stream=http://$world/streams/radio1.mp3
bench_start_pulse

# The same settings for both: a home of their own, kept over the rounds (a warm start).
export VELMORIA_LIST_SERVER=$world VELMORIA_SITE=$world QTWEBENGINE_DISABLE_SANDBOX=1
export VELMORIA_SYSTEM_DIR=$build/bin/components
home=$bench_work/home
mkdir -p "$home"
export XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache
export XDG_STATE_HOME=$home/state VELMORIA_HKCU_DIR=$home/hkcu VELMORIA_HKLM_DIR=$home/hklm

# The list area of each, in its window: a line across it, where the page's background shows.
velmoria_args=("Velmoria - Rare KLX Player" 545 380 250 0b0d12)
bare_args=("bare page" 5 335 250 0b0d12)

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR == 0) print "-"; else if (NR % 2) print v[(NR + 1) / 2]; else printf "%.1f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# PSS in kB of a process and everything below it.
tree_pss() {
  local pids=("$1") all=() p kids total=0 v
  while [ ${#pids[@]} -gt 0 ]; do
    p=${pids[0]}; pids=("${pids[@]:1}"); all+=("$p")
    kids=$(cat /proc/"$p"/task/*/children 2>/dev/null || true)
    for k in $kids; do pids+=("$k"); done
  done
  for p in "${all[@]}"; do
    v=$(awk '/^Pss:/ { print $2 }' /proc/"$p"/smaps_rollup 2>/dev/null || echo 0)
    total=$((total + ${v:-0}))
  done
  echo "$total"
}
listeners() { curl -s "http://$world/status-json.xsl" | python3 -c '
import json, sys
s = json.load(sys.stdin)["icestats"].get("source", [])
s = s if isinstance(s, list) else [s]
print(sum(x.get("listeners", 0) for x in s if x.get("listenurl", "").endswith("/streams/radio1.mp3")))'; }

stop_all() { pkill -TERM -f "^$player" 2>/dev/null || true; pkill -TERM -f "^$bare" 2>/dev/null || true; sleep 1.5
             pkill -KILL -f "^$player" 2>/dev/null || true; pkill -KILL -f "^$bare" 2>/dev/null || true; }

measure() {
  local ours=() peer=() white_ours=0 white_peer=0 r line
  for ((r = 0; r <= rounds; r++)); do
    for who in velmoria bare; do
      if [ $who = velmoria ]; then
        line=$("$watch" "${velmoria_args[@]}" 20000 -- "$player" 2>>"$bench_work/watch.err") || line=
      else
        line=$("$watch" "${bare_args[@]}" 20000 -- "$bare" "$list" 2>>"$bench_work/watch.err") || line=
      fi
      stop_all
      [ -n "$line" ] || { echo "no paint ($who, round $r)" >&2; continue; }
      echo "  $who round $r: $line"
      [ $r -eq 0 ] && continue   # the warm-up
      set -- $line
      if [ $who = velmoria ]; then ours+=("$3"); white_ours=$((white_ours + $7)); else peer+=("$3"); white_peer=$((white_peer + $7)); fi
    done
  done
  ours_launch=$(printf '%s\n' "${ours[@]}" | median)
  peer_launch=$(printf '%s\n' "${peer[@]}" | median)
  ours_white=$white_ours peer_white=$white_peer
}

memory() {
  "$player" >/dev/null 2>&1 &
  local pid=$! i
  for i in $(seq 100); do xdotool search --onlyvisible --name '^Velmoria - Rare KLX Player$' >/dev/null 2>&1 && break; sleep 0.1; done
  sleep 3
  local win; win=$(xdotool search --onlyvisible --name '^Velmoria - Rare KLX Player$' | head -1)
  xdotool mousemove --window "$win" 640 219 click 1
  for i in $(seq 100); do [ "$(listeners)" -ge 1 ] && break; sleep 0.1; done
  [ "$(listeners)" -ge 1 ] || { echo "the radio does not play" >&2; kill "$pid"; return 1; }
  sleep 5
  ours_pss=$(tree_pss "$pid")
  kill -TERM "$pid"; wait "$pid" 2>/dev/null || true
  "$bare" "$list" >/dev/null 2>&1 &
  pid=$!
  sleep 6
  bare_pss=$(tree_pss "$pid")
  kill -TERM "$pid"; wait "$pid" 2>/dev/null || true
  mpv --no-config --no-terminal --no-video --force-window=no "$stream" >/dev/null 2>&1 &
  pid=$!
  sleep 5
  mpv_pss=$(tree_pss "$pid")
  kill -TERM "$pid"; wait "$pid" 2>/dev/null || true
}

run_all() {
  echo "== launch to the channel list painted ($rounds rounds each, after one warm-up)"
  measure
  echo "== memory with the list shown and the radio playing"
  memory
  ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }
  echo
  printf '%-48s %10s %10s %7s\n' "measure" "velmoria" "peer" "ratio"
  printf '%-48s %7s ms %7s ms %7s\n' "launch to channel list painted, median" "$ours_launch" "$peer_launch" "$(ratio "$ours_launch" "$peer_launch")"
  printf '%-48s %10s %10s\n' "  white list area samples before it, all rounds" "$ours_white" "$peer_white"
  printf '%-48s %7s MB %7s MB %7s\n' "PSS, list shown and radio playing (peer: page+mpv)" \
    "$((ours_pss / 1024))" "$(((bare_pss + mpv_pss) / 1024))" "$(ratio "$ours_pss" "$((bare_pss + mpv_pss))")"
  printf '%-48s %10s %7s MB %7s MB\n' "  of the peer: bare page, mpv" "" "$((bare_pss / 1024))" "$((mpv_pss / 1024))"
}
export player watch bare list stream world rounds bench_work
# One display for every round.
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c "$(declare -p velmoria_args bare_args); $(declare -f run_all measure memory tree_pss listeners median stop_all); run_all"
