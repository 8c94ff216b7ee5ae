#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real player's stream path under a restless pointer and a flaky line, on a private
# test world, the radio playing (sound to the null output):
#   bounds  the pointer crosses stream links of the channel list 200 times in a minute
#           (no click) while the playing station's listener connection is dropped 50
#           times; the process's RSS and open files before and after, its TCP sockets
#           after (only the playing line may stay) and its listening sockets (none);
#   soak    a drop every 30 s for 10 minutes (or the seconds given), the pointer crossing
#           the list before each drop; from how many drops it came back and stayed;
#   quiet   the same figures after a minute (or the seconds given) of playing with nothing
#           else going on, the RSS every 30 s: the ground the other two are read against.
#
#   bench/stream/run_stream_bench.sh bounds|soak|quiet [build folder] [seconds]
#
# Two kinds of drop, taken in turn by the soak (bounds: the first only):
#   line    the server's own `killclient` of every listener of the playing mount: the
#           station plays on, the line is gone;
#   source  the station's feeder ends and starts again 2 s later (listserver.sh cut and
#           resume): the mount is gone meanwhile.
# "Came back": the server has one listener on the mount again and the player's media
# controls say Playing, and still do just before the next drop (20 s later for the last).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
mode=${1:-}
case "$mode" in bounds | soak | quiet) ;; *) sed -n '13p' "$0" | sed 's/^# *//' >&2; exit 2 ;; esac
build=$(cd "${2:-$root/build}" 2>/dev/null && pwd) || { echo "no build folder '${2:-$root/build}'" >&2; exit 2; }
soak_seconds=${3:-600}
[[ "$soak_seconds" =~ ^[0-9]+$ ]] || { echo "bad seconds '$soak_seconds'" >&2; exit 2; }
# shellcheck source=../bench_env.sh
source "$here/../bench_env.sh"
bench_require xvfb-run dbus-run-session xdotool playerctl ss curl python3

# A display and a session bus of its own (the media controls are how it reads the state).
if [ -z "${VELMORIA_STREAM_BENCH_INNER:-}" ]; then
  export VELMORIA_STREAM_BENCH_INNER=1
  rc=0
  xvfb-run -a -s "-screen 0 1280x1024x24" dbus-run-session -- bash "$0" "$@" \
    2> >(grep -v 'Failed to set fd limit' >&2) || rc=$?
  exit $rc
fi

player=$build/bin/velmoria
[ -x "$player" ] || { echo "no $player (build the target velmoria)" >&2; exit 1; }
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY no_proxy NO_PROXY

bench_work=$(mktemp -d /tmp/velmoria-stream-bench.XXXXXX)
player_pid=""
stop_player() {
  if [ -n "$player_pid" ]; then
    kill "$player_pid" 2>/dev/null || true
    wait "$player_pid" 2>/dev/null || true
    player_pid=""
  fi
}
trap 'stop_player; bench_cleanup' EXIT
trap "exit 130" INT TERM

port=$(bench_spare_port "${VELMORIA_BENCH_PORT:-18491}")
bench_start_world "$bench_work/world" "$port"
world=127.0.0.1:$port
mount=/streams/radio1.mp3
# Every stream link of the list leads to an address of its own (a query after the mount,
# which the server ignores): each link crossed is a new source opened ahead, not the one
# already open for the same address.
python3 - "$bench_work/world/run/web/streams/streamlist11.htm" <<'EOF'
import re, sys
path = sys.argv[1]
page = open(path, encoding="utf-8").read()
n = 0
def own(m):
    global n
    n += 1
    return f'href="stream:{m.group(1)}?link={n}"'
open(path, "w", encoding="utf-8").write(re.sub(r'href="stream:([^"?]*)"', own, page))
EOF
admin() { curl -s --max-time 5 -K "$bench_work/world/admin.curl" "http://$world/admin/$1"; }

# Where the demo page shows its stream links in the 802x517 window (x 640): the
# playing "Canada - Maple Classics" (radio1.mp3) at 219; MP3 links at 126, 219, 291, 339,
# Ogg at 150, 243, 267, 315, 363, 387, TV at 174.
link_x=640
play_y=219
links=(126 150 174 219 243 267 291 315 339 363 387)
# Crossings before a soak drop end on links of other stations.
soak_links=(126 150 174 243 291 315 267)

home=$bench_work/home
mkdir -p "$home/runtime"
chmod 700 "$home/runtime"
export XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache
export XDG_STATE_HOME=$home/state XDG_RUNTIME_DIR=$home/runtime
export VELMORIA_HKCU_DIR=$home/hkcu VELMORIA_HKLM_DIR=$home/hklm
export VELMORIA_LIST_SERVER=$world VELMORIA_SITE=$world VELMORIA_AO=null QTWEBENGINE_DISABLE_SANDBOX=1

status() { playerctl -p velmoria status 2>/dev/null || echo none; }
listeners() {
  curl -s --max-time 5 "http://$world/status-json.xsl" | python3 -c '
import json,sys
s=json.load(sys.stdin)["icestats"].get("source",[]); s=s if isinstance(s,list) else [s]
print(sum(x.get("listeners",0) for x in s if x.get("listenurl","").endswith(sys.argv[1])))' "$mount"
}
playing() { [ "$(status)" = Playing ] && [ "$(listeners)" = 1 ]; }
waitfor() { local tenths=$1; shift; for ((w = 0; w < tenths; w++)); do "$@" && return 0; sleep 0.1; done; return 1; }
rss_kb() { awk '/^VmRSS:/ {print $2}' "/proc/$player_pid/status"; }
open_files() { find "/proc/$player_pid/fd" -mindepth 1 -maxdepth 1 | wc -l; }
now_ms() { date +%s%3N; }

# The station's source is away for 2 s.
outage() {
  bash "$root/listserver/listserver.sh" cut "$bench_work/world" "$mount"
  sleep 2
  bash "$root/listserver/listserver.sh" resume "$bench_work/world" "$mount"
}

# Every listener of the playing mount loses its line; the station plays on.
drop() {
  local id
  for id in $(admin "listclients?mount=$mount" | grep -o '<ID>[0-9]*</ID>' | tr -dc '0-9\n'); do
    admin "killclient?mount=$mount&id=$id" >/dev/null
  done
}

"$player" >"$home/out.log" 2>"$home/err.log" &
player_pid=$!
waitfor 200 bash -c 'playerctl -l 2>/dev/null | grep -qx velmoria' || { echo "the player did not come up" >&2; exit 1; }
win=$(xdotool search --onlyvisible --name '^Velmoria - Rare KLX Player$' | head -1)
[ -n "$win" ] || { echo "no player window" >&2; exit 1; }
page_loaded() { grep -q '"GET /streams/streamlist11.htm ' "$bench_work/world/run/log/access.log" 2>/dev/null; }
waitfor 200 page_loaded || { echo "the channel list was not loaded" >&2; exit 1; }
sleep 2
move() { xdotool mousemove --window "$win" "$1" "$2"; }
park() { move 300 200; }   # the picture, away from the list
move "$link_x" "$play_y"
sleep 0.4
xdotool click 1
waitfor 150 playing || { echo "the clicked channel did not play (status $(status), listeners $(listeners))" >&2; exit 1; }
park
sleep 5
rss_before=$(rss_kb)
files_before=$(open_files)
echo "playing; player pid $player_pid, world $world"

# Stream requests the server saw end (each line the player opened and closed), by mount.
requests() { grep -c "\"GET /streams/$1" "$bench_work/world/run/log/access.log" 2>/dev/null || true; }
requests_before=("$(requests radio1.mp3)" "$(requests radio2.ogg)" "$(requests tv1/)")

sockets() { ss -tanpH 2>/dev/null | grep "pid=$player_pid," || true; }
report_end() {
  park
  sleep 10
  local rss_after files_after socks listening
  rss_after=$(rss_kb)
  files_after=$(open_files)
  socks=$(sockets)
  listening=$( (ss -ltnpH; ss -lunpH) 2>/dev/null | grep -c "pid=$player_pid," || true)
  echo
  printf '%-46s %10s\n' "status at the end" "$(status)"
  printf '%-46s %10s\n' "listeners of the mount at the end" "$(listeners)"
  printf '%-46s %10s\n' "stream requests ended: radio1, radio2, tv1" \
    "$(($(requests radio1.mp3) - requests_before[0])), $(($(requests radio2.ogg) - requests_before[1])), $(($(requests tv1/) - requests_before[2]))"
  printf '%-46s %7d kB\n' "RSS before" "$rss_before"
  printf '%-46s %7d kB\n' "RSS after" "$rss_after"
  printf '%-46s %7d kB\n' "RSS growth" "$((rss_after - rss_before))"
  printf '%-46s %10s\n' "open files before / after" "$files_before / $files_after"
  printf '%-46s %10d\n' "TCP sockets of the process after" "$(grep -c . <<<"$socks" || true)"
  printf '%-46s %10d\n' "  of them to the stream port, established" "$(grep -c "^ESTAB .* 127.0.0.1:$port " <<<"$socks" || true)"
  printf '%-46s %10d\n' "listening sockets of the process (tcp, udp)" "$listening"
  [ -n "$socks" ] && sed 's/^/  /' <<<"$socks"
  return 0
}

if [ "$mode" = bounds ]; then
  echo "== 200 links crossed in a minute, 50 drops meanwhile"
  start=$(now_ms)
  drops=0
  for ((i = 1; i <= 200; i++)); do
    move "$link_x" "${links[$((i % ${#links[@]}))]}"
    if ((i % 4 == 0)); then drop; drops=$((drops + 1)); fi
    # Keep to the pace of 200 a minute, whatever the moves and drops cost.
    lag=$((start + i * 300 - $(now_ms)))
    ((lag > 0)) && sleep "$(printf '0.%03d' "$lag")"
  done
  echo "crossings 200, drops $drops, in $(($(now_ms) - start)) ms"
  report_end
  playing && exit 0 || exit 1
fi

if [ "$mode" = quiet ]; then
  quiet_seconds=${3:-60}
  echo "== $quiet_seconds s of playing, nothing else"
  for ((t = 30; t <= quiet_seconds; t += 30)); do
    sleep 30
    printf 'after %4d s: RSS %7d kB\n' "$t" "$(rss_kb)"
  done
  report_end
  playing && exit 0 || exit 1
fi

n=$((soak_seconds / 30))
((n >= 1)) || n=1
echo "== soak: $n drops, one every 30 s, the list crossed before each"
back=(0 0)
tried=(0 0)
kinds=(line source)
next=$(now_ms)
for ((k = 1; k <= n; k++)); do
  kind=$(((k - 1) % 2))
  for y in "${soak_links[@]}"; do move "$link_x" "$y"; sleep 0.3; done
  park
  if ((kind == 0)); then drop; else outage; fi
  # From the drop, or from the source's return.
  t0=$(now_ms)
  back_ms=-
  if waitfor 200 playing; then back_ms=$(($(now_ms) - t0)); fi
  next=$((next + 30000))
  # Stay on the station until just before the next drop (20 s after the last one).
  hold=$((next - $(now_ms)))
  ((k == n)) && hold=20000
  ((hold > 0)) && sleep "$((hold / 1000)).$(printf '%03d' $((hold % 1000)))"
  stayed=no
  playing && stayed=yes
  tried[kind]=$((tried[kind] + 1))
  [ "$back_ms" != - ] && [ $stayed = yes ] && back[kind]=$((back[kind] + 1))
  printf 'drop %2d (%-6s): playing again %6s ms after; still playing %2d s later: %s (status %s, RSS %d kB)\n' \
    "$k" "${kinds[kind]}" "$back_ms" "$(((hold + 999) / 1000))" "$stayed" "$(status)" "$(rss_kb)"
done
echo
printf '%-46s %10s\n' "came back from line drops" "${back[0]} of ${tried[0]}"
printf '%-46s %10s\n' "came back from 2 s source outages" "${back[1]} of ${tried[1]}"
report_end
[ $((back[0] + back[1])) -eq "$n" ]
