# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck shell=bash
# Shared pieces of the benchmarks: sourced, not run. A private test world on a
# spare port, and a private PulseAudio server with one null sink ("bench", monitor
# "bench.monitor") kept running at low latency by a silent stream.
#
# The caller sets bench_work (a temp folder) and root (the checkout), and calls
# bench_cleanup from its EXIT trap.

bench_pa_pid=""
bench_silence_pid=""
bench_world_dir=""

bench_require() {
  local c
  for c in "$@"; do
    command -v "$c" >/dev/null || { echo "missing '$c' (run scripts/install-deps.sh)" >&2; return 1; }
  done
}

# Prints the first port from $1 on that nobody listens on, nor on its https port (+ 4).
bench_spare_port() {
  local port=$1 i
  for ((i = 0; i < 20; i++)); do
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null &&
      ! (exec 3<>"/dev/tcp/127.0.0.1/$((port + 4))") 2>/dev/null; then
      break
    fi
    port=$((port + 1))
  done
  echo "$port"
}

# bench_start_world <state dir> <port>: fixed titles, so both players hear the same.
bench_start_world() {
  bench_world_dir=$1
  VELMORIA_WORLD_TITLES=static bash "${root:?}/listserver/listserver.sh" start "$1" "$2" >/dev/null
}

# Starts the sound server and exports what its clients need to reach it.
bench_start_pulse() {
  local dir=$bench_work/pulse i
  mkdir -p "$dir"
  export XDG_RUNTIME_DIR="$dir" PULSE_RUNTIME_PATH="$dir"
  export PULSE_SERVER="unix:$dir/native" PULSE_COOKIE="$dir/cookie"
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --disable-shm=yes \
    -L "module-null-sink sink_name=bench rate=48000 channels=2" \
    -L "module-native-protocol-unix socket=$dir/native auth-anonymous=1" \
    -L "module-always-sink" >"$bench_work/pulse.log" 2>&1 &
  bench_pa_pid=$!
  for ((i = 0; i < 100; i++)); do
    pactl info >/dev/null 2>&1 && break
    sleep 0.1
  done
  pactl info >/dev/null 2>&1 || { echo "PulseAudio did not start:" >&2; cat "$bench_work/pulse.log" >&2; return 1; }
  pacat --playback --raw --format=s16le --channels=2 --rate=48000 --latency-msec=10 /dev/zero &
  bench_silence_pid=$!
  sleep 0.5
}

bench_cleanup() {
  # The silent stream goes first, so that it does not see its server vanish.
  if [ -n "$bench_silence_pid" ]; then
    kill "$bench_silence_pid" 2>/dev/null || true
    wait "$bench_silence_pid" 2>/dev/null || true
  fi
  if [ -n "$bench_pa_pid" ]; then
    kill "$bench_pa_pid" 2>/dev/null || true
    wait "$bench_pa_pid" 2>/dev/null || true
  fi
  if [ -n "$bench_world_dir" ]; then
    bash "${root:?}/listserver/listserver.sh" stop "$bench_world_dir" >/dev/null 2>&1 || true
  fi
  if [ -n "${bench_work:-}" ]; then rm -rf "$bench_work"; fi
}
