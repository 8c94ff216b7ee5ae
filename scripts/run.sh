#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds, starts the demo list server on loopback and the
# player pointed at it. Closing the player stops the server again.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"

state=$(mktemp -d)
port=${VELMORIA_DEMO_PORT:-18311}
bash listserver/listserver.sh start "$state" "$port"
trap 'bash listserver/listserver.sh stop "$state"; rm -rf "$state"' EXIT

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
