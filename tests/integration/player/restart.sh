#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A person clicks the channel list's restart link in the real player under Xvfb: the old
# process ends, exactly one new window appears, and the new player deletes the restart
# script it was started by when it asks for the list again.
set -u
player_built=$1 library=$2 page_server=$3 home=$4 port=$5
title='^Velmoria - Rare KLX Player$'
. "$(dirname "$0")/../tray/session.sh"

rm -rf "$home"; mkdir -p "$home/runtime" "$home/app" "$home/site/streams"; chmod 700 "$home/runtime"
export XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache
export XDG_STATE_HOME=$home/state XDG_RUNTIME_DIR=$home/runtime
export VELMORIA_HKCU_DIR=$home/hkcu VELMORIA_HKLM_DIR=$home/hklm
export VELMORIA_LIST_SERVER=127.0.0.1:$port VELMORIA_SITE=127.0.0.1:$port
unset DBUS_SESSION_BUS_ADDRESS
# A copy of its own, so the restart script lands beside it and nowhere else.
cp "$player_built" "$library" "$home/app/"
player=$home/app/velmoria
script=$home/app/Velmoria.sh
# The whole list pane is the restart link.
cat >"$home/site/streams/streamlist11.htm" <<'HTML'
<html><body style="margin:0"><a href="command:restartapp"
 style="position:fixed;left:0;top:0;right:0;bottom:0;display:block;background:#335">Restart</a></body></html>
HTML
"$page_server" "$port" "$home/site" "$home/requests.log" &
server=$!
list_requests() { grep -c '^/streams/streamlist11.htm$' "$home/requests.log" 2>/dev/null || echo 0; }
ours() { pgrep -x -f "$player" 2>/dev/null | sort; }
windows() { xdotool search --onlyvisible --name "$title" 2>/dev/null | wc -l; }

start_player_window
check "the first player asks for the list" 'wait_for "[ \$(list_requests) -eq 1 ]"'
sleep 1
# The list pane: 262 x 403 pixels from (540, 45) of the window.
xdotool mousemove --window "$wid" 671 245 click 1
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
wait "$pid"; status=$?
check "the old player ends through its closing sequence ($status)" '! kill -0 $pid 2>/dev/null && [ $status -eq 0 ]'
check "and leaves the restart script behind" '[ -f "$script" ]'

check "a new window appears" 'wait_for "[ \$(windows) -ge 1 ]"'
new_wid=$(xdotool search --onlyvisible --name "$title" 2>/dev/null | head -1)
new_pid=$(xdotool getwindowpid "$new_wid" 2>/dev/null || echo 0)
check "of a new process ($new_pid)" '[ "$new_pid" -gt 0 ] && [ "$new_pid" != "$pid" ] && [ "$(ours)" = "$new_pid" ]'
check "which asks for the list again" 'wait_for "[ \$(list_requests) -eq 2 ]"'
check "by then the restart script is gone" '[ ! -e "$script" ]'
one=1
for _ in $(seq 15); do
  [ "$(windows)" -eq 1 ] && [ "$(ours | wc -l)" -eq 1 ] || one=0
  sleep 0.2
done
check "exactly one window and one player, and no further restart" '[ $one -eq 1 ] && [ "$(list_requests)" -eq 2 ]'

[ "$new_pid" -gt 0 ] 2>/dev/null && kill -TERM "$new_pid" 2>/dev/null
for _ in $(seq 100); do kill -0 "$new_pid" 2>/dev/null || break; sleep 0.1; done
check "the new player closes on a stop request" '! kill -0 "$new_pid" 2>/dev/null'
kill "$server" 2>/dev/null; wait "$server" 2>/dev/null
grep -v '^Sandboxing disabled by user\.$' "$home/err.log" | sed 's/^/  stderr: /' | head -5
exit $fail
