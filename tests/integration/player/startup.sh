#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The player started as a user starts it: its window, the channel list asked for after
# the load, a quiet terminal; a second start ends at once; the installer's switches.
set -u
player=$1 access_log=$2 home=$3
fail=0
check() { if eval "$2"; then echo "ok   - $1"; else echo "FAIL - $1"; fail=1; fi; }

rm -rf "$home"; mkdir -p "$home/runtime"; chmod 700 "$home/runtime"
export XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache
export XDG_STATE_HOME=$home/state XDG_RUNTIME_DIR=$home/runtime
export VELMORIA_HKCU_DIR=$home/hkcu VELMORIA_HKLM_DIR=$home/hklm
title='^Velmoria - Rare KLX Player$'
requests() { cat "$access_log" 2>/dev/null | grep -c 'GET /streams/streamlist11.htm'; }
windows() { xdotool search --onlyvisible --name "$title" 2>/dev/null | wc -l; }
# As an installer's scripts run it: no display, and (as root) no sandbox variable.
bare="env -u DISPLAY -u WAYLAND_DISPLAY -u XAUTHORITY -u QTWEBENGINE_DISABLE_SANDBOX"

before=$(requests)
"$player" >"$home/out.log" 2>"$home/err.log" &
pid=$!
for _ in $(seq 100); do [ "$(windows)" -ge 1 ] && break; sleep 0.2; done
check "the main window appears" '[ "$(windows)" -eq 1 ]'
for _ in $(seq 100); do [ "$(requests)" -gt "$before" ] && break; sleep 0.2; done
check "the channel list is asked for" '[ "$(requests)" -gt "$before" ]'

# A second start, plain or with a switch, ends with status 0 and no window while the first
# runs on, also without a display and without the sandbox variable. How fast it ends is
# for the benchmarks; a start that hangs is cut off by the short time-out (status 124).
for how in "" "$bare"; do
  for args in "" "-fadd"; do
    timeout 10 $how "$player" $args >/dev/null 2>&1
    status=$?
    check "a second start '${how:+without display} $args' ends with 0 ($status) while the first runs" \
      '[ $status -eq 0 ] && kill -0 $pid && [ "$(windows)" -eq 1 ]'
  done
done
check "still one window" '[ "$(windows)" -eq 1 ]'
check "no firewall entry from a second instance" '! grep -q "velmoria" "$home/hklm/hklm.reg" 2>/dev/null'

sleep 2
kill "$pid"; wait "$pid"; status=$?
check "a stop request (SIGTERM) closes the player through its closing sequence ($status)" '[ $status -eq 0 ]'
# Running as root the engine must run without its sandbox, and says so; nothing else.
grep -v '^Sandboxing disabled by user\.$' "$home/err.log" >"$home/err.other"
check "nothing printed to the terminal" '[ ! -s "$home/out.log" ] && [ ! -s "$home/err.other" ]'
sed 's/^/  stderr: /' "$home/err.other" | head -20

# The installer's switches, with no player running, no display and no sandbox variable:
# two entries in, the same two out, and nothing of the browser made on the way.
export XDG_DATA_HOME=$home/data-switches XDG_CACHE_HOME=$home/cache-switches
$bare "$player" -fadd 2>"$home/err.switches"; status=$?
check "-fadd ends with 0 ($status)" '[ $status -eq 0 ]'
check "-fadd adds the program and its library" \
  '[ "$(grep -c "$(dirname "$player")/velmoria" "$home/hklm/hklm.reg" 2>/dev/null)" -ge 2 ]'
$bare "$player" -frem 2>>"$home/err.switches"; status=$?
check "-frem ends with 0 ($status)" '[ $status -eq 0 ]'
check "-frem removes both" '! grep -q "Velmoria - Rare KLX Player" "$home/hklm/hklm.reg"'
check "no window was shown by the switches" '[ "$(windows)" -eq 0 ]'
check "the switches print nothing" '[ ! -s "$home/err.switches" ]'
check "the switches make no cookie or cache folder" '[ ! -e "$home/data-switches" ] && [ ! -e "$home/cache-switches" ]'

# As root the web engine needs its sandbox turned off by the user: without the variable
# a normal start says so in one line and ends with 1, before any window.
if [ "$(id -u)" -eq 0 ]; then
  env -u QTWEBENGINE_DISABLE_SANDBOX timeout 20 "$player" >/dev/null 2>"$home/err.root"; status=$?
  check "root without the sandbox variable ends with 1 ($status)" '[ $status -eq 1 ]'
  check "and says why in one line" '[ "$(wc -l <"$home/err.root")" -eq 1 ] && grep -q "QTWEBENGINE_DISABLE_SANDBOX=1" "$home/err.root"'
  check "and shows no window" '[ "$(windows)" -eq 0 ]'
  check "and makes no cookie folder" '[ ! -e "$home/data-switches" ]'
fi

exit $fail
