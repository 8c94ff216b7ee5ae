#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The drawing path remembered per display set-up, in the real program under Xvfb: the
# first start asks the GL driver its name and remembers the answer; the next start on the
# same set-up takes the software path with no GL driver in the process at all, and still
# paints the list, plays a radio and shows a TV channel's pictures; another set-up is
# asked again.
set -u
player=$1 home=$2
title='^Velmoria - Rare KLX Player$'
. "$(dirname "$0")/../tray/session.sh"

rm -rf "$home"; mkdir -p "$home/runtime"; chmod 700 "$home/runtime"
export XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache
export XDG_STATE_HOME=$home/state XDG_RUNTIME_DIR=$home/runtime
export VELMORIA_HKCU_DIR=$home/hkcu VELMORIA_HKLM_DIR=$home/hklm
unset DBUS_SESSION_BUS_ADDRESS VELMORIA_RENDER QT_XCB_GL_INTEGRATION LIBGL_ALWAYS_SOFTWARE
memory=$home/cache/velmoria/render-path
gl_loaded() { grep -qE '/(swrast_dri|libGLX_mesa|libEGL_mesa|libLLVM)[^/]*$' "/proc/$pid/maps"; }
world=$VELMORIA_LIST_SERVER
. "$(dirname "$0")/listeners.sh"
# Spread of the pixel values in a rectangle of the window (0 for one flat colour): w h x y.
spread() { import -window "$wid" -crop "$1x$2+$3+$4" +repage -format '%[fx:standard_deviation]' info: 2>/dev/null || echo 0; }
# The page's own background where the list pane shows it.
list_painted() { [ "$(import -window "$wid" -crop 1x1+545+380 +repage -depth 8 txt:- 2>/dev/null | grep -c '#0B0D12')" -eq 1 ]; }
stop_player() {
  kill -TERM "$pid" 2>/dev/null
  for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  wait "$pid" 2>/dev/null
}
quiet_terminal() { ! grep -v '^Sandboxing disabled by user\.$' "$home/err.log" | grep -q .; }

start_player_window
check "a first start asks the GL driver (it is in the process)" 'gl_loaded'
check "and remembers the software path for this set-up" '[ "$(grep -c " software$" "$memory" 2>/dev/null)" -eq 1 ]'
check "the list is painted" 'wait_for list_painted'
stop_player

start_player_window
check "the next start has no GL driver in the process" '! gl_loaded'
check "the list is painted" 'wait_for list_painted'
xdotool mousemove --window "$wid" 640 219 click 1
check "a click on a radio plays it" 'wait_for "[ \$(listeners) -ge 1 ]"'
# The video area: one flat colour while a radio plays, moving pictures for TV.
video() { spread 300 200 100 100 | awk -v want="$1" '{ exit !(want == "flat" ? $1 < 0.01 : $1 > 0.05) }'; }
check "the video area is empty while a radio plays" 'video flat'
xdotool mousemove --window "$wid" 640 174 click 1
check "a TV channel's pictures are shown" 'wait_for "video pictures"'
import -window "$wid" "$home/tv.png" 2>/dev/null
check "still no GL driver in the process" '! gl_loaded'
check "nothing printed to the terminal" 'quiet_terminal'
grep -v '^Sandboxing disabled by user\.$' "$home/err.log" | sed 's/^/  stderr: /' | head -5
stop_player

# Another set-up (Mesa told to draw in software): asked again, both remembered.
export LIBGL_ALWAYS_SOFTWARE=1
start_player_window
check "another set-up is asked again" 'gl_loaded'
check "and remembered beside the first" '[ "$(grep -c " software$" "$memory" 2>/dev/null)" -eq 2 ]'
stop_player
exit $fail
