# SPDX-License-Identifier: GPL-3.0-or-later
# Shared by the desktop scripts: checks that print a line each, a bounded wait, and the
# player started with its window found. Sourced; sets fail, pid and wid.
fail=0
check() { if eval "$2"; then echo "ok   - $1"; else echo "FAIL - $1"; fail=1; fi; }
wait_for() { for _ in $(seq 50); do eval "$1" && return 0; sleep 0.2; done; return 1; }
# Needs player, home and title.
start_player_window() {
  "$player" >"$home/out.log" 2>"$home/err.log" &
  pid=$!
  wait_for '[ -n "$(xdotool search --onlyvisible --name "$title" 2>/dev/null)" ]'
  wid=$(xdotool search --onlyvisible --name "$title" | head -1)
  check "the window appears" '[ -n "$wid" ]'
  sleep 2
}
