#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# "Tweak It All" clicked in the real window's Tools menu, as a person would, on a prepared
# home: what each tweak names is gone or written, everything beside it stays, nothing
# outside its folder is touched, and the window still answers afterwards.
set -u
player=$1 home=$2
. "$(dirname "$0")/session.sh"

rm -rf "$home"; mkdir -p "$home/runtime"; chmod 700 "$home/runtime"
export XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache
export XDG_STATE_HOME=$home/state XDG_RUNTIME_DIR=$home/runtime TMPDIR=$home/tmp
export VELMORIA_HKCU_DIR=$home/hkcu VELMORIA_HKLM_DIR=$home/hklm
unset DBUS_SESSION_BUS_ADDRESS

# The fixture.
cookies=$XDG_DATA_HOME/velmoria/Cookies
cache="$XDG_CACHE_HOME/velmoria/Temporary Internet Files/Content.IE5"
recent=$XDG_DATA_HOME/RecentDocuments
outside=$home/outside
mkdir -p "$cookies" "$cache/AB12CD34/.hidden" "$cache/RO55EF66" "$recent/old" "$TMPDIR/session" "$outside" "$VELMORIA_HKLM_DIR"
echo c >"$cookies/user@site.txt"; echo k >"$cookies/index.dat"
echo p >"$cache/AB12CD34/page.htm"; echo h >"$cache/AB12CD34/.hidden/x"
echo r >"$cache/RO55EF66/img.gif"; chmod 555 "$cache/RO55EF66"; echo i >"$cache/index.dat"
ln -s "$outside" "$cache/AB12CD34/away"
echo v >"$outside/victim.txt"; ln -s "$outside/victim.txt" "$cookies/linked.txt"
echo l >"$recent/song.lnk"; echo n >"$recent/notes.txt"; echo o >"$recent/old/deep.lnk"
echo t >"$TMPDIR/a.tmp"; echo u >"$TMPDIR/b.tmp"; echo s >"$TMPDIR/session/keep"
# Left long ago; a file written just now may be in use and stays.
touch -d '1 hour ago' "$TMPDIR/a.tmp" "$TMPDIR/b.tmp"; echo f >"$TMPDIR/c-fresh.tmp"
mkdir -p "$VELMORIA_HKCU_DIR"
printf '%s\r\n' 'Windows Registry Editor Version 5.00' '' \
  '[HKEY_CURRENT_USER\Software\Microsoft\Internet Explorer\TypedURLs]' '"url1"="http://typed.example/"' '' \
  '[HKEY_CURRENT_USER\Software\Microsoft\MediaPlayer\Player\RecentURLList]' '"URL0"="http://played.example/"' '' \
  '[HKEY_CURRENT_USER\Software\Unrelated]' '"Keep"="me"' >"$VELMORIA_HKCU_DIR/hkcu.reg"

title='^Velmoria - Rare KLX Player$'
popups() { comm -23 <(xdotool search --onlyvisible --classname '^velmoria$' 2>/dev/null | sort) \
                    <(xdotool search --onlyvisible --name "$title" 2>/dev/null | sort); }
# Clicks the last row of the newest menu on the screen.
click_last_row() {
  local menu x y w h
  menu=$(popups | tail -1)
  eval "$(xdotool getwindowgeometry --shell "$menu" | sed -n 's/^\([XYWH]\|WIDTH\|HEIGHT\)=/&/p' | tr '\n' ' ')"
  x=$X y=$Y w=$WIDTH h=$HEIGHT
  xdotool mousemove $((x + w / 3)) $((y + h - 12)); sleep 0.6
  xdotool click 1
}

# Goes down the newest menu from its top until a submenu opens: the first one there is.
open_first_submenu() {
  local menu x y w h dy
  menu=$(popups | tail -1)
  eval "$(xdotool getwindowgeometry --shell "$menu" | sed -n 's/^\([XYWH]\|WIDTH\|HEIGHT\)=/&/p' | tr '\n' ' ')"
  x=$X y=$Y w=$WIDTH h=$HEIGHT
  for ((dy = 4; dy < h; dy += 4)); do
    xdotool mousemove $((x + w / 3)) $((y + dy)); sleep 0.1
    if [ "$(popups | wc -l)" -ge 2 ]; then return 0; fi
  done
  sleep 0.6
}

start_player_window

# Tools, then its first row that can be chosen (Extra Tweaks: "Capture frame" is greyed),
# then the submenu's last row (Tweak It All).
xdotool mousemove --window "$wid" 575 23 click 1
check "the Tools menu opens" 'wait_for "[ \$(popups | wc -l) -ge 1 ]"'
open_first_submenu
check "Extra Tweaks opens its submenu" 'wait_for "[ \$(popups | wc -l) -ge 2 ]"'
click_last_row
check "the menus close" 'wait_for "[ \$(popups | wc -l) -eq 0 ]"'
wait_for '[ ! -e "$TMPDIR/b.tmp" ]'

hkcu=$(tr -d '\r' <"$VELMORIA_HKCU_DIR/hkcu.reg") hklm=$(tr -d '\r' <"$VELMORIA_HKLM_DIR/hklm.reg" 2>/dev/null)
section() { awk -v s="[$2]" '$0==s{on=1;next} /^\[/{on=0} on && NF' <<<"$1"; }
check "Hotmail and Messenger are switched off for the machine" \
  '[ "$(section "$hklm" "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Outlook Express")" = "$(printf "\"Disable Hotmail\"=dword:00000002\n\"Hide Messenger\"=dword:00000002")" ]'
check "the first-run page is marked as shown" \
  '[ "$(section "$hkcu" "HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Explorer\\Main")" = "$(printf "\"RunOnceComplete\"=dword:00000001\n\"RunOnceHasShown\"=dword:00000001")" ]'
check "the click sound is empty" \
  '[ "$(section "$hkcu" "HKEY_CURRENT_USER\\AppEvents\\Schemes\\Apps\\Explorer\\Navigating\\.Current")" = "@=\"\"" ]'
check "the typed addresses are gone and their key stays, empty" \
  '[ "$(section "$hkcu" "HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Explorer\\TypedURLs")" = "@=\"\"" ]'
check "the player's recent addresses are gone and their key stays, empty" \
  '[ "$(section "$hkcu" "HKEY_CURRENT_USER\\Software\\Microsoft\\MediaPlayer\\Player\\RecentURLList")" = "@=\"\"" ] &&
   [ "$(section "$hkcu" "HKEY_CURRENT_USER\\Software\\Microsoft\\MediaPlayer\\Player\\RecentFileList")" = "@=\"\"" ]'
check "the player's recent list is switched off" \
  '[ "$(section "$hkcu" "HKEY_CURRENT_USER\\Software\\Microsoft\\MediaPlayer\\Preferences")" = "$(printf "\"AddToMRU\"=hex:00,00,00,00\n\"DisableMRU\"=dword:00000001")" ]'
check "an unrelated key stays" '[ "$(section "$hkcu" "HKEY_CURRENT_USER\\Software\\Unrelated")" = "\"Keep\"=\"me\"" ]'
# The browser's own profile lives in the same folder and stays.
check "cookie files go, other files stay" \
  '[ -z "$(find "$cookies" -maxdepth 1 -name "*.txt")" ] && [ -e "$cookies/index.dat" ] && [ -e "$cookies/History" ]'
check "a cookie that links outside goes as a link; its target stays" '[ "$(cat "$outside/victim.txt")" = v ]'
# The web engine keeps its own cache there too; emptied, it starts a new one (no entries).
check "the cache's subfolders go, read-only and hidden contents too; files beside them stay" \
  '[ "$(ls -A "$cache" | grep -vx Cache)" = "index.dat" ] && [ -z "$(find "$cache/Cache" -type f -name "*_[0-9]" 2>/dev/null)" ]'
check "nothing behind a link inside the cache is touched" '[ "$(ls -A "$outside")" = "victim.txt" ]'
check "recent documents' links go; other files and subfolders stay" \
  '[ "$(ls -A "$recent" | tr "\n" " ")" = "notes.txt old " ] && [ -e "$recent/old/deep.lnk" ]'
check "the temporary folder's files go; its subfolders stay" \
  '[ ! -e "$TMPDIR/a.tmp" ] && [ ! -e "$TMPDIR/b.tmp" ] && [ -e "$TMPDIR/session/keep" ] && [ -e "$TMPDIR/c-fresh.tmp" ]'

# Still answering: the Help menu opens on a click and closes on Esc.
xdotool mousemove --window "$wid" 789 23 click 1
check "the window still answers (Help opens)" 'wait_for "[ \$(popups | wc -l) -ge 1 ]"'
xdotool key Escape
wait_for '[ "$(popups | wc -l)" -eq 0 ]'
check "the player is still running" 'kill -0 $pid'

kill -TERM "$pid"; wait "$pid"; status=$?
check "a stop request closes the player ($status)" '[ $status -eq 0 ]'
grep -v '^Sandboxing disabled by user\.$' "$home/err.log" | sed 's/^/  stderr: /' | head -5
chmod -R u+w "$home" 2>/dev/null
exit $fail
