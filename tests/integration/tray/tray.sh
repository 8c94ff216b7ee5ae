#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The notification icon of the real player under Xvfb, with each tray Linux desktops
# use: the XEmbed system tray (trayer) and a StatusNotifierItem watcher on a private
# session bus; and with no tray at all.
set -u
player=$1 watcher=$2 home=$3 tray_ready=$4
fail=0
check() { if eval "$2"; then echo "ok   - $1"; else echo "FAIL - $1"; fail=1; fi; }
shot() { import -window root "$home/$1.png" 2>/dev/null; }

rm -rf "$home"; mkdir -p "$home/runtime"; chmod 700 "$home/runtime"
export XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache
export XDG_STATE_HOME=$home/state XDG_RUNTIME_DIR=$home/runtime
export VELMORIA_HKCU_DIR=$home/hkcu VELMORIA_HKLM_DIR=$home/hklm
title='^Velmoria - Rare KLX Player$'
main_shown() { xdotool search --onlyvisible --name "$title" 2>/dev/null | wc -l; }
# Shown windows of the player other than its main window: the icon, a menu.
others() { comm -23 <(xdotool search --onlyvisible --classname '^velmoria$' 2>/dev/null | sort) \
                    <(xdotool search --onlyvisible --name "$title" 2>/dev/null | sort); }
wait_for() { for _ in $(seq 50); do eval "$1" && return 0; sleep 0.2; done; return 1; }
escape() {
  local wid; wid=$(xdotool search --onlyvisible --name "$title" | head -1)
  xdotool windowfocus "$wid" 2>/dev/null
  wait_for "[ \"\$(xdotool getwindowfocus 2>/dev/null)\" = $wid ]"
  xdotool key Escape
}

start_player() {
  "$player" >"$home/out.$1.log" 2>"$home/err.$1.log" &
  pid=$!
  wait_for '[ "$(main_shown)" -eq 1 ]'
}
stop_player() {
  kill -TERM "$pid"; wait "$pid"; status=$?
  check "$1: a stop request closes the player normally ($status)" '[ $status -eq 0 ]'
}

# --- XEmbed: trayer holds the system tray selection.
unset DBUS_SESSION_BUS_ADDRESS
trayer --edge top --align right --widthtype pixel --width 120 --heighttype pixel --height 32 >/dev/null 2>&1 &
tray=$!
check "xembed: the tray is up" 'wait_for "$tray_ready"'
start_player xembed
check "xembed: the window appears" '[ "$(main_shown)" -eq 1 ]'
escape
check "xembed: Esc hides the window" 'wait_for "[ \$(main_shown) -eq 0 ]"'
check "xembed: the icon appears" 'wait_for "[ \$(others | wc -l) -eq 1 ]"'
icon=$(others | head -1)
shot xembed-icon
xdotool mousemove --window "$icon" 6 6 click 1; sleep 0.8
check "xembed: a single click on the icon does nothing" '[ "$(main_shown)" -eq 0 ]'
xdotool mousemove --window "$icon" 6 6 click --repeat 2 --delay 80 1
check "xembed: a double click brings the window back" 'wait_for "[ \$(main_shown) -eq 1 ]"'
check "xembed: and removes the icon" 'wait_for "[ \$(others | wc -l) -eq 0 ]"'

escape
wait_for '[ "$(others | wc -l)" -eq 1 ]'
icon=$(others | head -1)
# Shown is not yet embedded: wait until the tray has taken the icon in.
wait_for '! xwininfo -id "$icon" -children 2>/dev/null | grep -q "Parent window id: .*(the root window)"'
xdotool mousemove --window "$icon" 6 6 click 3
check "xembed: a right click opens the icon menu" 'wait_for "[ \$(others | wc -l) -eq 2 ]"'
shot xembed-menu
xdotool key Escape; sleep 0.5
check "xembed: the menu alone restores nothing" '[ "$(main_shown)" -eq 0 ]'

# The tray goes away while the window is hidden: the window comes back.
kill "$tray"; wait "$tray" 2>/dev/null
check "xembed: a tray that disappears gives the window back" 'wait_for "[ \$(main_shown) -eq 1 ]"'

# --- No tray at all: minimising must not lose the window. Without a tray it is not
# hidden; minimised, it stays where the desktop keeps minimised windows (here, with no
# window manager, on the screen).
escape; sleep 1
check "no tray: after Esc the window is not hidden" '[ "$(main_shown)" -eq 1 ]'
check "no tray: and no icon was made" '[ "$(others | wc -l)" -eq 0 ]'
stop_player xembed

# --- StatusNotifierItem on a private session bus with our own watcher.
export -f check wait_for main_shown others escape shot
export player watcher home title
dbus-run-session -- bash -c '
  fail=0
  check() { if eval "$2"; then echo "ok   - $1"; else echo "FAIL - $1"; fail=1; fi; }
  : >"$home/items"
  "$watcher" "$home/items" & w=$!
  sleep 0.5
  "$player" >"$home/out.sni.log" 2>"$home/err.sni.log" & pid=$!
  wait_for "[ \$(main_shown) -eq 1 ]"
  escape
  check "sni: Esc hides the window" "wait_for \"[ \\\$(main_shown) -eq 0 ]\""
  check "sni: the icon registers with the watcher" "wait_for \"[ -s $home/items ]\""
  item=$(head -1 "$home/items")
  tip=$(gdbus call --session --dest "$item" --object-path /StatusNotifierItem \
        --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierItem ToolTip 2>&1)
  check "sni: the tip is the window caption ($tip)" "[[ \"\$tip\" == *\"Velmoria - Rare KLX Player\"* ]]"
  gdbus call --session --dest "$item" --object-path /StatusNotifierItem \
        --method org.kde.StatusNotifierItem.Activate 0 0 >/dev/null 2>&1
  check "sni: activating the icon brings the window back" "wait_for \"[ \\\$(main_shown) -eq 1 ]\""
  check "sni: and removes the icon" "wait_for \"! gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus --method org.freedesktop.DBus.ListNames | grep -q StatusNotifierItem\""
  kill -TERM $pid; wait $pid; status=$?
  check "sni: a stop request closes the player normally ($status)" "[ $status -eq 0 ]"
  kill $w 2>/dev/null
  exit $fail
' || fail=1

for f in "$home"/err.*.log; do
  grep -v '^Sandboxing disabled by user\.$' "$f" | sed "s|^|  $(basename "$f"): |" | head -5
done
exit $fail
