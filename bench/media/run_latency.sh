#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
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

# shellcheck source=../bench_env.sh
source "$here/../bench_env.sh"
bench_require pulseaudio pacat parec mpv xvfb-run
cmake --build "$build" --target media_latency_bench mediaplayer >/dev/null

# Proxies of the caller must not reach either player.
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY no_proxy NO_PROXY

bench_work=$(mktemp -d /tmp/velmoria-media-bench.XXXXXX)
trap bench_cleanup EXIT

port=$(bench_spare_port "${VELMORIA_BENCH_PORT:-18441}")
bench_start_world "$bench_work/world" "$port"
url="http://127.0.0.1:$port/streams/radio1.mp3"
bench_start_pulse

xvfb-run -a -s "-screen 0 1280x1024x24" \
  "$build/bin/media_latency_bench" --url "$url" --reps "$runs" --components "$build/bin/components"
