#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The desktop's media controls (MPRIS2) on a private session bus, driven with playerctl:
# the real player, a channel clicked in its list, the stream title in the metadata, the
# volume both ways, stop, play-pause, pause and play on, an address played through Open
# URL (reported as itself, played again after Stop), and Quit through the closing sequence.
# Run inside dbus-run-session (see CMakeLists.txt).
set -u
player=$1 world=$2 home=$3
fail=0
check() { if eval "$2"; then echo "ok   - $1"; else echo "FAIL - $1"; fail=1; fi; }
waitfor() { local n=$1; shift; for _ in $(seq "$n"); do eval "$*" && return 0; sleep 0.1; done; return 1; }

rm -rf "$home"; mkdir -p "$home/runtime"; chmod 700 "$home/runtime"
export XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache
export XDG_STATE_HOME=$home/state XDG_RUNTIME_DIR=$home/runtime
export VELMORIA_HKCU_DIR=$home/hkcu VELMORIA_HKLM_DIR=$home/hklm
pc() { playerctl -p velmoria "$@" 2>/dev/null; }
. "$(dirname "$0")/listeners.sh"

"$player" >"$home/out.log" 2>"$home/err.log" &
pid=$!
check "the player is on the bus as org.mpris.MediaPlayer2.velmoria" 'waitfor 150 "playerctl -l 2>/dev/null | grep -qx velmoria"'
check "stopped at the start" '[ "$(pc status)" = Stopped ]'
check "identity and desktop entry" \
  '[ "$(gdbus call --session -d org.mpris.MediaPlayer2.velmoria -o /org/mpris/MediaPlayer2 -m org.freedesktop.DBus.Properties.Get org.mpris.MediaPlayer2 DesktopEntry)" = "(<'"'"'velmoria'"'"'>,)" ]'
check "play-pause with nothing played yet does nothing" 'pc play-pause; sleep 1; [ "$(pc status)" = Stopped ]'

# A person clicks "Canada - Maple Classics" (radio1.mp3) where the demo page shows it.
win=$(xdotool search --onlyvisible --name '^Velmoria - Rare KLX Player$' | head -1)
sleep 6   # the list loads after the window
xdotool mousemove --window "$win" "${VELMORIA_LINK_X:-640}" "${VELMORIA_LINK_Y:-219}" click 1
check "the clicked channel plays" 'waitfor 150 "[ \"\$(pc status)\" = Playing ]"'
check "the metadata names the channel and country" \
  '[ "$(pc metadata xesam:album)" = "Maple Classics" ] && [ "$(pc metadata xesam:artist)" = Canada ]'
check "the metadata carries the stream title once the status line shows it" \
  'waitfor 60 "[ -n \"\$(pc metadata xesam:title)\" ]"'
check "the flag as a picture" '[ -s "$(pc metadata mpris:artUrl | sed "s|^file://||")" ]'

pc volume 0.3
check "playerctl volume 0.3 moves the slider" 'waitfor 20 "[ \"\$(pc volume)\" = 0.300000 ]"'

pc stop
check "playerctl stop stops the stream" 'waitfor 50 "[ \"\$(pc status)\" = Stopped ]"'
check "the server loses the listener" 'waitfor 100 "[ \"\$(listeners)\" = 0 ]"'
pc play-pause
check "play-pause plays the last channel again" 'waitfor 150 "[ \"\$(pc status)\" = Playing ] && [ \"\$(listeners)\" = 1 ]"'
# Paused as a listener pauses: once the sound plays (its title is back), not while it connects.
waitfor 60 "[ -n \"\$(pc metadata xesam:title)\" ]"
pc pause
check "pause holds the live stream: the station keeps its listener, what it sends goes to the cache" \
  'waitfor 30 "[ \"\$(pc status)\" = Paused ]" && sleep 2 && [ "$(listeners)" = 1 ] && [ -n "$(ls "$XDG_CACHE_HOME/velmoria/timeshift")" ]'
pc play-pause
check "play-pause plays on from the pause" 'waitfor 30 "[ \"\$(pc status)\" = Playing ]" && [ "$(listeners)" = 1 ]'

# File > Open URL..., another station's address typed, Enter.
opened="http://$world/streams/radio2.ogg"
xdotool mousemove --window "$win" 390 23 click 1; sleep 0.8
xdotool key Down Return
dlg=""
waitfor 50 'dlg=$(xdotool search --onlyvisible --name "^Open URL$" | head -1); [ -n "$dlg" ]'
xdotool windowfocus --sync "$dlg" 2>/dev/null; sleep 0.3
xdotool type --delay 15 "$opened"; xdotool key Return
check "the address opened by hand plays" \
  'waitfor 150 "[ \"\$(pc status)\" = Playing ] && [ \"\$(listeners radio2.ogg)\" = 1 ] && [ \"\$(listeners)\" = 0 ]"'
check "the metadata gives the opened address, not the playlist file around it" \
  'waitfor 30 "[ \"\$(pc metadata xesam:url)\" = \"$opened\" ]" && [ -n "$(pc metadata xesam:title)" ] && ! pc metadata xesam:title | grep -q "^/"'
pc stop
check "stop ends the opened stream" 'waitfor 100 "[ \"\$(pc status)\" = Stopped ] && [ \"\$(listeners radio2.ogg)\" = 0 ]"'
pc play
check "play after stop plays the opened address again, not the list's last channel" \
  'waitfor 150 "[ \"\$(pc status)\" = Playing ] && [ \"\$(listeners radio2.ogg)\" = 1 ]" && sleep 2 && [ "$(listeners)" = 0 ]'
check "the metadata still gives the opened address" '[ "$(pc metadata xesam:url)" = "$opened" ]'

gdbus call --session -d org.mpris.MediaPlayer2.velmoria -o /org/mpris/MediaPlayer2 -m org.mpris.MediaPlayer2.Quit >/dev/null
check "Quit ends the process" 'waitfor 100 "! kill -0 $pid 2>/dev/null"'
check "the server loses the listener after Quit" 'waitfor 100 "[ \"\$(listeners radio2.ogg)\" = 0 ]"'
kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null
grep -v '^Sandboxing disabled by user\.$' "$home/err.log" >"$home/err.other"
check "nothing printed to the terminal" '[ ! -s "$home/out.log" ] && [ ! -s "$home/err.other" ]'
sed 's/^/  stderr: /' "$home/err.other" | head -10
exit $fail
