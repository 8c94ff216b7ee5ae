#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real player's window as a person uses it under Xvfb: real clicks on the label
# menus' hot zones with the captions' colours read from the screen, the help links
# handed to an opener stand-in on PATH, the keys, and a stop request.
set -u
player=$1 home=$2 sponsor_site=$3 tray_ready=$4
. "$(dirname "$0")/session.sh"

rm -rf "$home"; mkdir -p "$home/runtime" "$home/bin"; chmod 700 "$home/runtime"
export XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache
export XDG_STATE_HOME=$home/state XDG_RUNTIME_DIR=$home/runtime
export VELMORIA_HKCU_DIR=$home/hkcu VELMORIA_HKLM_DIR=$home/hklm
unset DBUS_SESSION_BUS_ADDRESS
# The desktop's opener, standing in: notes how many arguments it got and the first.
export OPENER_LOG=$home/opened
cat >"$home/bin/xdg-open" <<'SH'
#!/bin/sh
printf '%s|%s\n' "$#" "$1" >>"$OPENER_LOG"
SH
chmod +x "$home/bin/xdg-open"
export PATH=$home/bin:$PATH

title='^Velmoria - Rare KLX Player$'
main_shown() { xdotool search --onlyvisible --name "$title" 2>/dev/null | wc -l; }
others() { comm -23 <(xdotool search --onlyvisible --classname '^velmoria$' 2>/dev/null | sort) \
                    <(xdotool search --onlyvisible --name "$title" 2>/dev/null | sort); }
# Pixels near a colour (white, grey or black; text is smoothed) in a rectangle of the
# window: colour w h x y.
pixels() {
  import -window "$wid" -crop "$2x$3+$4+$5" +repage -depth 8 txt:- 2>/dev/null | awk -v c="$1" -F'[(),]' '
    /^[0-9]/ { r=$3+0; g=$4+0; b=$5+0
      if (c=="white" && r>=235 && g>=235 && b>=235) n++
      if (c=="grey" && r>=118 && r<=138 && g>=118 && g<=138 && b>=118 && b<=138) n++
      if (c=="black" && r<=12 && g<=12 && b<=12) n++ }
    END { print n+0 }'
}
caption_left=(360 444 534 627 735)
zone_left=(384 476 569 680 783)
caption() { pixels "$1" 60 15 "${caption_left[$2]}" 15; }

trayer --edge top --align right --widthtype pixel --width 120 --heighttype pixel --height 32 >/dev/null 2>&1 &
tray=$!
check "the tray is up" 'wait_for "$tray_ready"'
start_player_window

wait_for '[ "$(caption grey 1)" -gt 5 ]'
grey_before=$(caption grey 1)
black_before=$(caption black 1)
check "captions are grey at first ($grey_before grey pixels)" '[ "$grey_before" -gt 5 ] && [ "$(caption white 0)" -eq 0 ]'
xdotool mousemove --window "$wid" $((zone_left[0] + 6)) 23
check "the caption of a hovered hot zone turns white" 'wait_for "[ \$(caption white 0) -gt 5 ]"'
import -window root "$home/hover.png" 2>/dev/null
xdotool mousemove --window "$wid" $((zone_left[1] + 6)) 23
wait_for '[ "$(caption white 1)" -gt 5 ] && [ "$(caption white 0)" -eq 0 ]'
xdotool mousedown 3; sleep 0.2; xdotool mouseup 3
check "a right press turns the caption black" \
  'wait_for "[ \$(caption black 1) -gt $((black_before + 5)) ] && [ \$(caption white 0) -eq 0 ]"'
check "and opens no menu" '[ "$(others | wc -l)" -eq 0 ]'
xdotool mousemove --window "$wid" 200 300
check "the next move over the window makes it grey again" 'wait_for "[ \$(caption grey 1) -ge $((grey_before - 2)) ]"'

xdotool mousemove --window "$wid" $((caption_left[0] + 8)) 22 click 1; sleep 0.8
check "a click on a caption's text opens nothing" '[ "$(others | wc -l)" -eq 0 ]'
for i in 0 1 2 3 4; do
  xdotool mousemove --window "$wid" $((zone_left[i] + 6)) 23 click 1
  check "a click on hot zone $i opens its menu" 'wait_for "[ \$(others | wc -l) -ge 1 ]"'
  [ "$i" -eq 4 ] && import -window root "$home/help-menu.png" 2>/dev/null
  xdotool key Escape
  wait_for '[ "$(others | wc -l)" -eq 0 ]'
done

# Help item 6 through the menu: the download page, and the window stays.
xdotool mousemove --window "$wid" $((zone_left[4] + 6)) 23 click 1
wait_for '[ "$(others | wc -l)" -ge 1 ]'
xdotool key Down Down Down Down Down Return
check "the download page goes to the opener as one argument" \
  'wait_for "grep -qx \"1|http://127.0.0.1:2/download-velmoria-live-klx-player/\" \"$OPENER_LOG\""'
sleep 0.5
check "and the window stays" '[ "$(main_shown)" -eq 1 ]'

# The sponsor picture presses the hidden sponsor page's button; the page's new window goes
# to the desktop's browser, and no window of ours appears.
xdotool mousemove --window "$wid" 66 327 click 1
check "the sponsor page's window goes to the opener" \
  'wait_for "grep -qx \"1|http://$sponsor_site/\" \"$OPENER_LOG\""'
check "and no embedded window opens" '[ "$(others | wc -l)" -eq 0 ] && [ "$(main_shown)" -eq 1 ]'

# F1 opens the help page and minimises. (Alt+F4 is not tried here: with no window
# manager nothing would close the window on it anyway; the unit tests see it swallowed.)
xdotool windowfocus "$wid" 2>/dev/null
wait_for '[ "$(xdotool getwindowfocus 2>/dev/null)" = "$wid" ]'
xdotool key F1
check "F1 opens the help page once" 'wait_for "[ \$(grep -cx \"1|http://127.0.0.1:1/faq.htm\" \"$OPENER_LOG\") -eq 1 ]"'
check "and hides the window into the tray" 'wait_for "[ \$(main_shown) -eq 0 ]"'
check "nothing else was opened" '[ "$(wc -l <"$OPENER_LOG")" -eq 3 ]'

kill -TERM "$pid"; wait "$pid"; status=$?
check "a stop request closes the player through its closing sequence ($status)" '[ $status -eq 0 ]'
kill "$tray" 2>/dev/null; wait "$tray" 2>/dev/null
grep -v '^Sandboxing disabled by user\.$' "$home/err.log" | sed 's/^/  stderr: /' | head -5
exit $fail
