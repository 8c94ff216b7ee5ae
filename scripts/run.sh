#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds, starts the demo world (live test channels on loopback),
# the list server velmoria-listserver on the player's list server port with the demo
# channels, and the player on it. Closing the player stops both servers again.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"

state=$(mktemp -d)
port=${VELMORIA_DEMO_PORT:-18311}              # the player's default list server
world_port=${VELMORIA_DEMO_WORLD_PORT:-18313}  # where velmoria-listserver expects the demo world
listserver=""
stop_all() {
  if [ -n "$listserver" ]; then kill "$listserver" 2>/dev/null || true; wait "$listserver" 2>/dev/null || true; fi
  bash listserver/listserver.sh stop "$state/world"
  rm -rf "$state"
}
trap stop_all EXIT
bash listserver/listserver.sh start "$state/world" "$world_port"
"$here/build/bin/velmoria-listserver" serve --port "$port" --demo-world "127.0.0.1:$world_port" &
listserver=$!
for _ in $(seq 100); do
  curl -sf --noproxy "*" -o /dev/null "http://127.0.0.1:$port/velmoria.upd" && break
  kill -0 "$listserver" 2>/dev/null || { echo "velmoria-listserver did not start" >&2; exit 1; }
  sleep 0.1
done

export VELMORIA_LIST_SERVER=127.0.0.1:$port
export VELMORIA_SITE=127.0.0.1:$port
# A desktop session provides these; a bare root shell does not.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  export XDG_RUNTIME_DIR=/tmp/velmoria-runtime-$(id -u)
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
fi
# The web engine cannot use its sandbox as root.
[ "$(id -u)" -eq 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
"$here/build/bin/velmoria" "$@"
