#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Recording over the bus (org.velmoria.Player on the player's MPRIS object), driven with
# gdbus on a private session bus: nothing to record before a station plays; a channel
# clicked in the list, SetRecording(true) records it, the Recording property follows, and
# SetRecording(false) leaves the song in the user's music folder, in the channel's folder.
# Run inside dbus-run-session (see CMakeLists.txt).
set -u
player=$1 world=$2 home=$3 world_script=$4 world_state=$5
fail=0
check() { if eval "$2"; then echo "ok   - $1"; else echo "FAIL - $1"; fail=1; fi; }
waitfor() { local n=$1; shift; for _ in $(seq "$n"); do eval "$*" && return 0; sleep 0.1; done; return 1; }

rm -rf "$home"; mkdir -p "$home/runtime" "$home/config"; chmod 700 "$home/runtime"
export XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache
export XDG_STATE_HOME=$home/state XDG_RUNTIME_DIR=$home/runtime
export VELMORIA_HKCU_DIR=$home/hkcu VELMORIA_HKLM_DIR=$home/hklm
echo "XDG_MUSIC_DIR=\"$home/music\"" >"$home/config/user-dirs.dirs"
# Another test of this world may have left its station another title.
bash "$world_script" title "$world_state" radio1.mp3 "Velmoria Test FM - Morning Tone" || fail=1
bus=(gdbus call --session -d org.mpris.MediaPlayer2.velmoria -o /org/mpris/MediaPlayer2)
prop() { "${bus[@]}" -m org.freedesktop.DBus.Properties.Get org.velmoria.Player "$1" 2>/dev/null; }

"$player" >"$home/out.log" 2>"$home/err.log" &
pid=$!
check "the player is on the bus" 'waitfor 150 "prop CanRecord >/dev/null"'
check "nothing to record before a station plays" '[ "$(prop CanRecord)" = "(<false>,)" ]'
check "SetRecording(true) with nothing playing answers false" \
  '[ "$("${bus[@]}" -m org.velmoria.Player.SetRecording true)" = "(false,)" ] && [ "$(prop Recording)" = "(<false>,)" ]'

# A person clicks "Canada - Maple Classics" (radio1.mp3) where the demo page shows it.
win=$(xdotool search --onlyvisible --name '^Velmoria - Rare KLX Player$' | head -1)
sleep 6   # the list loads after the window
xdotool mousemove --window "$win" "${VELMORIA_LINK_X:-640}" "${VELMORIA_LINK_Y:-219}" click 1
check "the MP3 station can be recorded once it plays" 'waitfor 150 "[ \"\$(prop CanRecord)\" = \"(<true>,)\" ]"'
check "SetRecording(true) records" \
  '[ "$("${bus[@]}" -m org.velmoria.Player.SetRecording true)" = "(true,)" ] && [ "$(prop Recording)" = "(<true>,)" ]'
sleep 3
check "SetRecording(false) stops" \
  '[ "$("${bus[@]}" -m org.velmoria.Player.SetRecording false)" = "(true,)" ] && [ "$(prop Recording)" = "(<false>,)" ]'
song="$home/music/Maple Classics/Velmoria Test FM - Morning Tone.mp3"
check "the song is in the channel's folder, tagged and playable" \
  'waitfor 100 "head -c 3 \"\$song\" 2>/dev/null | grep -q ID3" && [ -z "$(ffprobe -v error "$song" 2>&1)" ]'

"${bus[@]}" -m org.mpris.MediaPlayer2.Quit >/dev/null
check "Quit ends the process" 'waitfor 100 "! kill -0 $pid 2>/dev/null"'
kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null
exit $fail
