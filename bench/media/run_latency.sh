#!/usr/bin/env bash
# First audio after setting a stream address: our media player control against the mpv
# player (already running idle, then loadfile over its IPC socket), N runs alternating,
# on a private test world. Both play into a PulseAudio null sink whose monitor is heard.
#
#   bench/media/run_latency.sh [build folder] [runs]     (defaults: build, 5)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$root/build}" 2>/dev/null && pwd) || { echo "no build folder '${1:-$root/build}'" >&2; exit 2; }
runs=${2:-5}

for c in pulseaudio pacat parec mpv xvfb-run; do
  command -v "$c" >/dev/null || { echo "missing '$c' (run scripts/install-deps.sh)" >&2; exit 1; }
done
cmake --build "$build" --target media_latency_bench mediaplayer >/dev/null

# Proxies of the caller must not reach either player.
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY no_proxy NO_PROXY

work=$(mktemp -d /tmp/velmoria-media-bench.XXXXXX)
pa_pid=""
silence_pid=""
world_started=0
cleanup() {
  [ -n "$silence_pid" ] && kill "$silence_pid" 2>/dev/null || true
  [ -n "$pa_pid" ] && kill "$pa_pid" 2>/dev/null || true
  [ -n "$pa_pid" ] && wait "$pa_pid" 2>/dev/null || true
  [ $world_started -eq 1 ] && bash "$root/listserver/listserver.sh" stop "$work/world" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

# A spare port for a world of our own.
port=${VELMORIA_BENCH_PORT:-18441}
for ((i = 0; i < 20; i++)); do
  (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null || break
  port=$((port + 1))
done
VELMORIA_WORLD_TITLES=static bash "$root/listserver/listserver.sh" start "$work/world" "$port" >/dev/null
world_started=1
url="http://127.0.0.1:$port/streams/radio1.mp3"

# A private PulseAudio server with one null sink; a silent stream keeps it running at
# low latency, so that the monitor hands out sound as soon as it is played.
mkdir -p "$work/pulse"
export XDG_RUNTIME_DIR="$work/pulse" PULSE_RUNTIME_PATH="$work/pulse"
export PULSE_SERVER="unix:$work/pulse/native" PULSE_COOKIE="$work/pulse/cookie"
pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --disable-shm=yes \
  -L "module-null-sink sink_name=bench rate=48000 channels=2" \
  -L "module-native-protocol-unix socket=$work/pulse/native auth-anonymous=1" \
  -L "module-always-sink" >"$work/pulse.log" 2>&1 &
pa_pid=$!
for ((i = 0; i < 100; i++)); do
  pactl info >/dev/null 2>&1 && break
  sleep 0.1
done
pactl info >/dev/null 2>&1 || { echo "PulseAudio did not start:" >&2; cat "$work/pulse.log" >&2; exit 1; }
pacat --playback --raw --format=s16le --channels=2 --rate=48000 --latency-msec=10 /dev/zero &
silence_pid=$!
sleep 0.5

xvfb-run -a -s "-screen 0 1280x1024x24" \
  "$build/bin/media_latency_bench" --url "$url" --reps "$runs" --components "$build/bin/components"
