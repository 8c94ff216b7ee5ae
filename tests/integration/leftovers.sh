#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What the integration tests of one build folder may leave behind, found from one place:
# the worlds they started (each start notes its state folder in the registry), every
# process that carries the run's marker VELMORIA_TEST_RUN=<build folder> in its
# environment (everything a test starts inherits it), and mounts below the build folder.
#   leftovers.sh sweep <build folder>   stop and remove all of it (before a run: what an
#                                       earlier run left after a crash or a time-out)
#   leftovers.sh check <build folder>   the same, and fail when there was anything
set -uo pipefail
[ $# -eq 2 ] && { [ "$1" = sweep ] || [ "$1" = check ]; } || { sed -n 5,7p "$0" >&2; exit 2; }
mode=$1
build=$(cd "$2" && pwd) || exit 2
here=$(cd "$(dirname "$0")/../.." && pwd)
registry=$build/test-worlds
found=0
note() { echo "left running: $*"; found=1; }

# Worlds: stopped through their own script, which also removes a run folder in /tmp.
if [ -f "$registry" ]; then
  while IFS= read -r state; do
    [ -n "$state" ] || continue
    if bash "$here/listserver/listserver.sh" status "$state" >/dev/null 2>&1; then
      note "the world in $state"
    fi
    bash "$here/listserver/listserver.sh" stop "$state" >/dev/null 2>&1
  done < <(sort -u "$registry")
  rm -f "$registry"
fi

# Processes of the run: the marker, but not this script or what it starts.
mine() {
  local pid=$1 p
  p=$pid
  while [ -n "$p" ] && [ "$p" -gt 1 ]; do
    [ "$p" -eq $$ ] && return 1
    p=$(awk '{print $4}' "/proc/$p/stat" 2>/dev/null) || return 1
  done
  grep -qzxF "VELMORIA_TEST_RUN=$build" "/proc/$pid/environ" 2>/dev/null
}
marked() {
  local d pid
  for d in /proc/[0-9]*; do
    pid=${d#/proc/}
    mine "$pid" && echo "$pid"
  done
}
pids=$(marked)
if [ -n "$pids" ]; then
  for pid in $pids; do
    note "pid $pid: $(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | cut -c1-120)"
    kill -TERM "$pid" 2>/dev/null
  done
  for _ in $(seq 50); do [ -z "$(marked)" ] && break; sleep 0.1; done
  for pid in $(marked); do kill -KILL "$pid" 2>/dev/null; done
fi

# Mounts below the build folder (a tmpfs of a test, a read-only view), deepest first.
while IFS= read -r target; do
  [ -n "$target" ] || continue
  note "a mount on $target"
  umount -l "$target" 2>/dev/null || echo "  could not unmount $target" >&2
done < <(findmnt -rn -o TARGET 2>/dev/null | awk -v b="$build/" 'index($0, b) == 1' | sort -r)

if [ "$mode" = check ] && [ $found -ne 0 ]; then
  echo "the integration tests left the above behind (now stopped)"
  exit 1
fi
exit 0
