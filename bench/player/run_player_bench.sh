#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The whole player against the mpv player on a private test world, both heard on the
# monitor of one PulseAudio null sink:
#   (a) a click on a stream link in the channel list to first audio, against mpv already
#       running idle and given loadfile; rounds alternate; medians and their ratio; once
#       on the world's http stream, once with the list served by a front whose stream
#       links redirect to the station's https address (https_front.py);
#   (b) CPU of the player's whole process tree while the radio plays with the window
#       shown, against mpv alone on the same stream for the same time, and against
#       goodvibes (GTK + GStreamer, window shown), both soon after the start and again after
#       [late] seconds of playing; ratios.
#
#   bench/player/run_player_bench.sh [build folder] [rounds] [cpu seconds] [late]
#                                    (defaults: build, 7, 20, 120)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$root/build}" 2>/dev/null && pwd) || { echo "no build folder '${1:-$root/build}'" >&2; exit 2; }
rounds=${2:-7}
seconds=${3:-20}
late=${4:-120}
# shellcheck source=../bench_env.sh
source "$here/../bench_env.sh"

bench_require pulseaudio pacat pactl parec mpv xvfb-run python3 goodvibes goodvibes-client dbus-daemon
cmake --build "$build" --target player_bench >/dev/null
bench=$(find "$build/bench/player/app" -maxdepth 1 -name velmoria -type f | head -n 1)
[ -x "$bench" ] || { echo "player_bench not built in $build" >&2; exit 1; }

# Proxies of the caller must not reach either player.
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY no_proxy NO_PROXY

bench_work=$(mktemp -d /tmp/velmoria-player-bench.XXXXXX)
front_pid=""
# shellcheck disable=SC2317  # called from the EXIT trap
stop_front() {
  if [ -n "$front_pid" ]; then
    kill "$front_pid" 2>/dev/null || true
    wait "$front_pid" 2>/dev/null || true
  fi
}
trap 'stop_front; bench_cleanup' EXIT
trap "exit 130" INT TERM

port=$(bench_spare_port "${VELMORIA_BENCH_PORT:-18481}")
bench_start_world "$bench_work/world" "$port"
world=127.0.0.1:$port
link="Canada - Maple Classics"
url="http://$world/streams/radio1.mp3"
bench_start_pulse
list_server=$world

# The https list: its stream links answer with a redirect to the world's https port.
front_port=$(bench_spare_port $((port + 1)))
https_port=$(. "$bench_work/world/world.env" && echo "$HTTPS_PORT")
python3 "$here/https_front.py" "$front_port" "$bench_work/world/run/web" "$https_port" &
front_pid=$!
for ((i = 0; i < 50; i++)); do
  curl -sf --max-time 1 -o /dev/null "http://127.0.0.1:$front_port/streams/streamlist11.htm" && break
  sleep 0.1
done
https_url="http://127.0.0.1:$front_port/streams/radio1.mp3"
[ "$(curl -s -o /dev/null -w '%{redirect_url}' "$https_url")" = "https://127.0.0.1:$https_port/streams/radio1.mp3" ] ||
  { echo "the https front does not answer" >&2; exit 1; }

# One fresh home per run: settings, caches and the single-instance lock of its own.
run() {
  local name=$1 home=$bench_work/home-$1
  shift
  mkdir -p "$home/runtime"
  (
    cd "$home"
    export VELMORIA_LIST_SERVER=$list_server VELMORIA_SITE=$world
    export VELMORIA_SYSTEM_DIR=$build/bin/components QTWEBENGINE_DISABLE_SANDBOX=1
    export XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache
    export XDG_STATE_HOME=$home/state VELMORIA_HKCU_DIR=$home/hkcu VELMORIA_HKLM_DIR=$home/hklm
    xvfb-run -a -s "-screen 0 1280x1024x24" "$bench" --link "$link" "$@"
  ) 2>"$bench_work/$name.err" | tee "$bench_work/$name.out" || {
    echo "-- $name failed; its messages:" >&2
    tail -n 30 "$bench_work/$name.err" >&2
    return 1
  }
}

echo "== click on a stream link to first audio ($rounds rounds each)"
failed=0
run latency --click-latency --url "$url" --reps "$rounds" || failed=1
echo "== the same, the link redirecting to the station's https address ($rounds rounds each)"
list_server=127.0.0.1:$front_port run latency-https --click-latency --url "$https_url" --reps "$rounds" || failed=1
echo "== CPU while the radio plays, window shown ($seconds s each)"
run cpu --cpu --url "$url" --seconds "$seconds" --late "$late" || failed=1
echo "== CPU of goodvibes while the radio plays, window shown ($seconds s, then again after $late s)"
xvfb-run -a -s "-screen 0 1280x1024x24" python3 "$here/goodvibes_cpu.py" "$url" "$seconds" 3000 "$late" bench.monitor \
  2>"$bench_work/goodvibes.err" | tee "$bench_work/goodvibes.out" || { tail -n 20 "$bench_work/goodvibes.err" >&2; failed=1; }

value() { { grep "^RESULT $1" "$bench_work/$2.out" || echo "RESULT $1 -"; } | sed -E "s/.*$3.*/\\1/; s/^RESULT .*/-/"; }
ours_ms=$(value "click-to-audio velmoria" latency 'median +([0-9.]+) ms')
mpv_ms=$(value "click-to-audio mpv" latency 'median +([0-9.]+) ms')
lat_ratio=$(value "click-to-audio ratio" latency 'mpv ([0-9.]+)')
ours_taken=$(value "click-to-address velmoria" latency 'median +([0-9.]+) ms')
ours_https_ms=$(value "click-to-audio velmoria" latency-https 'median +([0-9.]+) ms')
mpv_https_ms=$(value "click-to-audio mpv" latency-https 'median +([0-9.]+) ms')
https_ratio=$(value "click-to-audio ratio" latency-https 'mpv ([0-9.]+)')
cpu() { value "cpu $1 " cpu "cpu $1 +([0-9.]+) %"; }
cpu_ratio=$(value "cpu ratio" cpu 'mpv ([0-9.]+)')
gv() { value "cpu goodvibes-$1 " goodvibes "goodvibes-$1 +([0-9.]+) %"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a + 0 > 0 && b + 0 > 0) printf "%.2f", a / b; else print "-" }'; }

echo
printf '%-44s %10s %10s %7s\n' "measure" "velmoria" "mpv" "ratio"
printf '%-44s %7s ms %7s ms %7s\n' "click on a stream link to first audio, median" "$ours_ms" "$mpv_ms" "$lat_ratio"
printf '%-44s %7s ms\n' "  of which the click until the player has it" "$ours_taken"
printf '%-44s %7s ms %7s ms %7s\n' "  the same, redirected to https" "$ours_https_ms" "$mpv_https_ms" "$https_ratio"
printf '%-44s %8s %% %8s %% %7s\n' "CPU while a radio plays (% of one core)" "$(cpu playing)" "$(cpu mpv)" "$cpu_ratio"
printf '%-44s %8s %% %8s %% %7s\n' "  against goodvibes, first 100 s" "$(cpu playing)" "$(gv early)" "$(ratio "$(cpu playing)" "$(gv early)")"
printf '%-44s %8s %% %8s %% %7s\n' "  against goodvibes, after $late s" "$(cpu playing-late)" "$(gv late)" "$(ratio "$(cpu playing-late)" "$(gv late)")"
printf '%-44s %8s %%\n' "  the same, information line held" "$(cpu tick-alone)"
printf '%-44s %8s %%\n' "  the same, tick held too" "$(cpu timers-held)"
printf '%-44s %8s %%\n' "  window shown, nothing playing" "$(cpu idle)"
exit $failed
