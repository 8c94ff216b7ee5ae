#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The player's launch to its channel list painted, with its list server being, in turn:
#   the demo server (the test world's Icecast serving the static demo page),
#   velmoria-listserver with only the demo channels,
#   velmoria-listserver with the made-up directory of 50,000 stations imported,
# all in one run, the servers side by side. Timed from outside by the pixels of the list
# area (bench/launch's paint_watch), the same way bench/launch times the player. Before
# each launch a station of the big catalogue is played, so its start page is made anew.
#
#   bench/listserver/run_launch_bench.sh [build folder] [rounds] [player build folder]
#   (defaults: build, 3, the build folder; the player build needs velmoria and paint_watch)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
if [ "${1:-}" = "--inside" ]; then
  inside=1
  shift
else
  inside=0
fi
build=$(cd "${1:-$root/build}" 2>/dev/null && pwd) || { echo "no build folder '${1:-$root/build}'" >&2; exit 2; }
rounds=${2:-3}
player_build=$(cd "${3:-$build}" 2>/dev/null && pwd) || { echo "no build folder '${3:-}'" >&2; exit 2; }
player=$player_build/bin/velmoria watch=$player_build/bin/paint_watch
server=$build/bin/velmoria-listserver

# The list area in the player's window: a line across it, where the page's background shows.
area=("Velmoria - Rare KLX Player" 545 380 250 0b0d12)
median() { sort -n | awk '{ v[NR] = $1 } END { if (NR == 0) print "-"; else if (NR % 2) print v[(NR + 1) / 2]; else printf "%.1f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }

# The player and every process below it, by id (the web engine's helpers included).
tree() {
  local pids=("$1") p kids
  while [ ${#pids[@]} -gt 0 ]; do
    p=${pids[0]}; pids=("${pids[@]:1}"); echo "$p"
    kids=$(cat /proc/"$p"/task/*/children 2>/dev/null || true)
    for k in $kids; do pids+=("$k"); done
  done
}
stop_player() {
  local pid=$1 all i
  [ -n "$pid" ] && [ -d /proc/"$pid" ] || return 0
  all=$(tree "$pid")
  kill -TERM "$pid" 2>/dev/null || true
  for ((i = 0; i < 50; i++)); do [ -d /proc/"$pid" ] || break; sleep 0.1; done
  for p in $all; do kill -KILL "$p" 2>/dev/null || true; done
  sleep 0.5
}

if [ $inside -eq 1 ]; then
  # On the display: rounds of the three servers, who goes first turning with the rounds.
  declare -A painted after
  servers=(demo listserver-demo listserver-50k)
  for ((r = 0; r <= rounds; r++)); do
    order=("${servers[@]:r%3}" "${servers[@]:0:r%3}")
    for who in "${order[@]}"; do
      case $who in
        demo) address=$DEMO_ADDRESS ;;
        listserver-demo) address=$SMALL_ADDRESS ;;
        listserver-50k) address=$BIG_ADDRESS ;;
      esac
      rm -f "$bench_work/player.pid"
      # A play since the last launch, as after a session of listening: the big list
      # server's start page is made anew for this launch, not taken from its kept pages.
      # (Not on the small one: its page would grow a section and move its footer onto
      # the line the watch samples.)
      [ "$who" != listserver-50k ] || curl -s -o /dev/null "http://$address/streams/radio1.mp3"
      # shellcheck disable=SC2016 # the inner shell expands them
      line=$(VELMORIA_LIST_SERVER=$address VELMORIA_SITE=$address \
        "$watch" "${area[@]}" 20000 -- bash -c 'echo $$ >"$0"; exec "$1"' "$bench_work/player.pid" "$player" \
        2>>"$bench_work/watch.err") || line=
      stop_player "$(cat "$bench_work/player.pid" 2>/dev/null || true)"
      [ -n "$line" ] || { echo "  no paint ($who, round $r)" >&2; continue; }
      echo "  $who round $r: $line"
      [ $r -eq 0 ] && continue   # the warm-up
      read -r -a f <<<"$line"   # RESULT painted <ms> window <ms> white <n> samples <n>
      painted[$who]+="${f[2]} "
      after[$who]+="$(awk -v p="${f[2]}" -v w="${f[4]}" 'BEGIN { printf "%.1f", p - w }') "
    done
  done
  demo=$(tr ' ' '\n' <<<"${painted[demo]:-}" | awk NF | median)
  demo_after=$(tr ' ' '\n' <<<"${after[demo]:-}" | awk NF | median)
  echo
  # The window's own time to show varies most; the list's part is from the window shown.
  printf '%-44s %10s %7s %12s %7s\n' "launch to channel list painted (median of $rounds)" "painted" "vs demo" "from window" "vs demo"
  for who in "${servers[@]}"; do
    m=$(tr ' ' '\n' <<<"${painted[$who]:-}" | awk NF | median)
    a=$(tr ' ' '\n' <<<"${after[$who]:-}" | awk NF | median)
    case $who in
      demo) label="demo server (Icecast, static page)" ;;
      listserver-demo) label="velmoria-listserver, demo channels only" ;;
      listserver-50k) label="velmoria-listserver, 50,000 stations" ;;
    esac
    printf '%-44s %7s ms %7s %9s ms %7s\n' "$label" "$m" "$(ratio "$m" "$demo")" "$a" "$(ratio "$a" "$demo_after")"
  done
  exit 0
fi

# shellcheck source=../bench_env.sh
source "$here/../bench_env.sh"
bench_require pulseaudio pacat pactl xvfb-run curl python3
if [ ! -x "$player" ] || [ ! -x "$watch" ]; then cmake --build "$player_build" --target launch_bench >/dev/null; fi
cmake --build "$build" --target velmoria-listserver >/dev/null
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY no_proxy NO_PROXY

bench_work=$(mktemp -d /tmp/velmoria-listserver-launch.XXXXXX)
small_pid="" big_pid=""
cleanup() {
  for p in $small_pid $big_pid; do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done
  bench_cleanup
}
trap cleanup EXIT
trap "exit 130" INT TERM
free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

port=$(bench_spare_port "${VELMORIA_BENCH_PORT:-18531}")
bench_start_world "$bench_work/world" "$port"
export DEMO_ADDRESS=127.0.0.1:$port
bench_start_pulse

# The same home for every launch, kept over the rounds (a warm start), as bench/launch does.
export QTWEBENGINE_DISABLE_SANDBOX=1 VELMORIA_SYSTEM_DIR=$player_build/bin/components
home=$bench_work/home
mkdir -p "$home"
export XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache
export XDG_STATE_HOME=$home/state VELMORIA_HKCU_DIR=$home/hkcu VELMORIA_HKLM_DIR=$home/hklm

echo "== catalogues: the demo channels only, and 50,000 made-up stations"
python3 "$here/make_catalogue.py" "$bench_work/cat" >"$bench_work/files"
mapfile -t files <"$bench_work/files"
"$server" import --db "$bench_work/big.sqlite" "${files[@]}" 2>&1 | tail -1

serve() {  # serve <db> <port>: echoes the pid once it answers
  "$server" serve --port "$2" --db "$1" --demo-world "$DEMO_ADDRESS" >"$bench_work/serve-$2.log" 2>&1 &
  local pid=$! i
  for ((i = 0; i < 100; i++)); do
    curl -s -o /dev/null "http://127.0.0.1:$2/velmoria.upd" && { echo $pid; return 0; }
    sleep 0.1
  done
  cat "$bench_work/serve-$2.log" >&2
  return 1
}
small_port=$(free_port)
small_pid=$(serve "$bench_work/small.sqlite" "$small_port")
big_port=$(free_port)
big_pid=$(serve "$bench_work/big.sqlite" "$big_port")
export SMALL_ADDRESS=127.0.0.1:$small_port BIG_ADDRESS=127.0.0.1:$big_port
export bench_work player watch

echo "== launch to the channel list painted ($rounds rounds each, after one warm-up)"
xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" --inside "$build" "$rounds" "$player_build"
