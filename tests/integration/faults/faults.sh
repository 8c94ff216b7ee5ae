#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program against injected faults, one row per fault. Every row must reach its
# outcome without a wait over 10 s, and lose nothing: the program's window comes up, it
# ends on SIGTERM, and the hive the user had is still there (in place or set aside).
# Usage: faults.sh <velmoria> <fault_server> <working folder> <free port> <tray_ready>
set -u
player=$1 server=$2 work=$3 port=$4 tray_ready=$5
title='^Velmoria - Rare KLX Player$'
fail=0 pid= spid=
# Whatever a row leaves mounted below the working folder goes at the end (a row that
# is cut short, a time-out of the whole test: the run's sweep then).
unmount_all() { findmnt -rn -o TARGET | awk -v w="$work/" 'index($0, w) == 1' | sort -r | xargs -r -n1 umount -l; }
trap unmount_all EXIT
hive_text=$'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Velmoria]\r\n"Kept"="yes"\r\n'

fresh() {
  home=$work/$1 logs=$work/logs/$1
  mountpoint -q "$home" && umount "$home"
  rm -rf "$home" "$logs"; mkdir -p "$home/runtime" "$home/hkcu" "$logs"; chmod 700 "$home/runtime"
  export XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache
  export XDG_STATE_HOME=$home/state XDG_RUNTIME_DIR=$home/runtime
  export VELMORIA_HKCU_DIR=$home/hkcu VELMORIA_HKLM_DIR=$home/hklm
}
windows() { xdotool search --onlyvisible --name "$title" 2>/dev/null | wc -l; }
# Visible windows of the program, the main window and its dialogs.
ours() { xdotool search --onlyvisible --classname '^velmoria$' 2>/dev/null | wc -l; }
# True once the shell condition holds, tried every 0.1 s for at most <seconds>.
poll() {   # <seconds> <condition>
  local i
  for ((i = 0; i < $1 * 10; i++)); do eval "$2" && return 0; sleep 0.1; done
  return 1
}
# Starts the program; true once its window is up (at most 10 s). A busy shared display
# server now and then refuses a connection: that start, not the fault, is tried again.
start_player() {
  local try
  for try in 1 2; do
    "$player" >"$logs/out.log" 2>"$logs/err.log" &
    pid=$!
    for _ in $(seq 50); do [ "$(windows)" -ge 1 ] && return 0; sleep 0.2; done
    grep -qE 'could not connect to display|Could not load the Qt platform plugin' "$logs/err.log" || return 1
    wait "$pid" 2>/dev/null
  done
  return 1
}
# Ends it with SIGTERM; true when it is gone within 10 s, by the signal or by itself,
# not by a crash of its own on the way out.
end_player() {
  local status
  kill -TERM "$pid" 2>/dev/null
  for _ in $(seq 50); do
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid" 2>/dev/null; status=$?
      [ $status -eq 0 ] || [ $status -eq 143 ] || { echo "  ended with status $status" >&2; return 1; }
      return 0
    fi
    sleep 0.2
  done
  kill -KILL "$pid" 2>/dev/null; wait "$pid" 2>/dev/null
  return 1
}
start_server() {
  "$server" "$port" "$1" >"$logs/server.log" 2>&1 &
  spid=$!
  for _ in $(seq 50); do grep -q listening "$logs/server.log" && return 0; sleep 0.1; done
  return 1
}
stop_server() { [ -n "$spid" ] && kill "$spid" 2>/dev/null && wait "$spid" 2>/dev/null; spid=; }
# The user's value is readable somewhere: in the hive or in a copy set aside.
hive_kept() { grep -qs '"Kept"="yes"' "$home"/hkcu/hkcu.reg*; }
row() {
  local name=$1; shift
  [[ -z "${FAULT_ROWS:-}" || "$name" =~ $FAULT_ROWS ]] || return 0   # one part of the table, by hand
  if "$@"; then echo "ok   - $name"; else echo "FAIL - $name"; fail=1; fi
}

list_server_fault() {   # <mode>
  fresh "list-$1"; printf '%s' "$hive_text" >"$home/hkcu/hkcu.reg"
  export VELMORIA_LIST_SERVER=127.0.0.1:$port VELMORIA_SITE=127.0.0.1:$port
  start_server "$1" || return 1
  local ok=0
  start_player || { echo "  no window within 10 s" >&2; ok=1; }
  # The program met the fault: it connected, and (but for the silent server) the
  # server has sent its answer and closed.
  local met='grep -q "^connection$" "$logs/server.log"'
  [ "$1" = silent ] || met='grep -q "^closed$" "$logs/server.log"'
  poll 10 "$met" || { echo "  the program never reached the faulty server" >&2; ok=1; }
  sleep 1                                    # and goes on living with it
  [ "$(windows)" -eq 1 ] || { echo "  the window went away" >&2; ok=1; }
  end_player || { echo "  SIGTERM did not end it within 10 s" >&2; ok=1; }
  stop_server
  hive_kept || { echo "  the hive was lost" >&2; ok=1; }
  return $ok
}
refusing() { export VELMORIA_LIST_SERVER=127.0.0.1:1 VELMORIA_SITE=127.0.0.1:1; fresh refusing
  printf '%s' "$hive_text" >"$home/hkcu/hkcu.reg"; start_player && sleep 2 && end_player && hive_kept; }

hive_fault() {   # <what>
  fresh "hive-$1"
  export VELMORIA_LIST_SERVER=127.0.0.1:1 VELMORIA_SITE=127.0.0.1:1
  case $1 in
    corrupt) printf '\x7fELF\x01\x02garbage\n"Kept"="yes"\n' >"$home/hkcu/hkcu.reg" ;;
    edited) printf '%s; hand edit\r\nthis line means nothing\r\n' "$hive_text" >"$home/hkcu/hkcu.reg" ;;
    empty) : >"$home/hkcu/hkcu.reg" ;;
    directory) mkdir -p "$home/hkcu/hkcu.reg/inside" ;;
  esac
  local ok=0
  start_player || { echo "  no window within 10 s" >&2; ok=1; }
  end_player || ok=1
  case $1 in
    corrupt|edited) hive_kept || ok=1 ;;
    directory) [ -d "$home/hkcu/hkcu.reg/inside" ] || ok=1 ;;
  esac
  return $ok
}

display_gone() {
  fresh display; printf '%s' "$hive_text" >"$home/hkcu/hkcu.reg"
  export VELMORIA_LIST_SERVER=127.0.0.1:1 VELMORIA_SITE=127.0.0.1:1
  local n ok=0 xpid
  for n in $(seq 150 199); do [ -e /tmp/.X11-unix/X$n ] || break; done
  Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  xpid=$!
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
  DISPLAY=:$n "$player" >"$logs/out.log" 2>"$logs/err.log" &
  pid=$!
  for _ in $(seq 50); do [ "$(DISPLAY=:$n xdotool search --onlyvisible --name "$title" 2>/dev/null | wc -l)" -ge 1 ] && break; sleep 0.2; done
  [ "$(DISPLAY=:$n xdotool search --onlyvisible --name "$title" 2>/dev/null | wc -l)" -ge 1 ] || ok=1
  kill "$xpid"; wait "$xpid" 2>/dev/null
  local ended=1
  for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || { ended=0; break; }; sleep 0.2; done
  [ $ended -eq 0 ] || { kill -KILL "$pid" 2>/dev/null; ok=1; }
  wait "$pid" 2>/dev/null
  hive_kept || ok=1
  return $ok
}

dead_proxy() {
  fresh proxy
  printf '%s\r\n' 'Windows Registry Editor Version 5.00' '' \
    '[HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Internet Settings]' \
    '"ProxyEnable"=dword:00000001' '"ProxyServer"="127.0.0.1:1"' '' \
    '[HKEY_CURRENT_USER\Software\Velmoria]' '"Kept"="yes"' >"$home/hkcu/hkcu.reg"
  export VELMORIA_LIST_SERVER=127.0.0.1:$port VELMORIA_SITE=127.0.0.1:$port
  local ok=0
  start_player || { echo "  no window within 10 s" >&2; ok=1; }
  sleep 3                                    # the list is being fetched through the proxy
  [ "$(windows)" -eq 1 ] || { echo "  the window went away" >&2; ok=1; }
  end_player || ok=1
  hive_kept || ok=1
  grep -qs '"ProxyServer"="127.0.0.1:1"' "$home/hkcu/hkcu.reg" || { echo "  the proxy setting was lost" >&2; ok=1; }
  return $ok
}

# A second start in each state of the first: it ends at once, and the first goes on.
second_instance() {   # <state>
  fresh "second-$1"; printf '%s' "$hive_text" >"$home/hkcu/hkcu.reg"
  export VELMORIA_LIST_SERVER=127.0.0.1:1 VELMORIA_SITE=127.0.0.1:1
  local ok=0 first second status tray=
  if [ "$1" = hidden ]; then
    # Minimised with a tray the window hides, which shows from outside.
    trayer --edge top --align right --widthtype pixel --width 120 --heighttype pixel --height 32 >/dev/null 2>&1 &
    tray=$!
    poll 10 '"$tray_ready"' || { echo "  the tray did not come up" >&2; ok=1; }
  fi
  if [ "$1" = starting ]; then
    "$player" >"$logs/out.log" 2>"$logs/err.log" & pid=$!
  else
    start_player || { echo "  no window within 10 s" >&2; [ -n "$tray" ] && kill "$tray"; return 1; }
    first=$(xdotool search --onlyvisible --name "$title" | head -1)
    # The first reaches its state before the second start, or the row fails here.
    case $1 in
      hidden)
        xdotool windowfocus --sync "$first" 2>/dev/null; xdotool key --window "$first" Escape
        poll 10 '[ "$(windows)" -eq 0 ]' || { echo "  the window was not minimised" >&2; ok=1; } ;;
      dialog)
        # The File menu, its first item: the Open URL dialog over the window.
        xdotool mousemove --window "$first" 390 23 click 1
        poll 10 '[ "$(ours)" -ge 2 ]' || { echo "  the File menu did not open" >&2; ok=1; }
        xdotool key Down Return
        poll 10 '[ "$(xdotool search --onlyvisible --name "^Open URL$" 2>/dev/null | wc -l)" -eq 1 ]' ||
          { echo "  the dialog did not open" >&2; ok=1; } ;;
    esac
  fi
  "$player" >"$logs/out2.log" 2>"$logs/err2.log" & second=$!
  # Two starts at the same moment: whichever claims the instance first is the first.
  if [ "$1" = starting ]; then
    for _ in $(seq 50); do kill -0 "$second" 2>/dev/null && kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
    kill -0 "$second" 2>/dev/null && { first=$second; second=$pid; pid=$first; }
  fi
  status=timeout
  for _ in $(seq 50); do kill -0 "$second" 2>/dev/null || { wait "$second"; status=$?; break; }; sleep 0.2; done
  [ "$status" = 0 ] || { echo "  the second start ended with $status" >&2; kill -KILL "$second" 2>/dev/null; ok=1; }
  kill -0 "$pid" 2>/dev/null || { echo "  the first one went away" >&2; ok=1; }
  if [ "$1" = starting ]; then
    for _ in $(seq 50); do [ "$(windows)" -ge 1 ] && break; sleep 0.2; done
    [ "$(windows)" -eq 1 ] || { echo "  the first did not come up alone" >&2; ok=1; }
  fi
  end_player || ok=1
  [ -n "$tray" ] && { kill "$tray" 2>/dev/null; wait "$tray" 2>/dev/null; }
  hive_kept || ok=1
  return $ok
}

# Needs the right to mount (root): a small file system of its own for the user's folders.
can_mount() { mkdir -p "$work/probe" && mount -t tmpfs -o size=64k tmpfs "$work/probe" 2>/dev/null && umount "$work/probe"; }
user_folders_on_tmpfs() {   # <name> <size>
  fresh "$1"
  mount -t tmpfs -o "size=$2" tmpfs "$home" || return 1
  mkdir -p "$home/runtime" "$home/hkcu"; chmod 700 "$home/runtime"
  printf '%s' "$hive_text" >"$home/hkcu/hkcu.reg"
}
read_only_folders() {
  can_mount || { echo "  (not run: mounting needs root)"; return 0; }
  user_folders_on_tmpfs read-only 4m || return 1
  mount -o remount,ro "$home"
  # The program's own folder read-only too: a read-only view of it.
  local prog=$work/read-only-program ok=0
  mkdir -p "$prog"; mount --bind "$(dirname "$player")" "$prog" && mount -o remount,bind,ro "$prog"
  export VELMORIA_LIST_SERVER=127.0.0.1:1 VELMORIA_SITE=127.0.0.1:1
  local real=$player; player=$prog/$(basename "$real")
  start_player || { echo "  no window within 10 s" >&2; ok=1; }
  end_player || ok=1
  player=$real
  hive_kept || ok=1
  umount "$prog"; umount "$home"
  return $ok
}
disk_full() {
  can_mount || { echo "  (not run: mounting needs root)"; return 0; }
  user_folders_on_tmpfs disk-full 2m || return 1
  dd if=/dev/zero of="$home/filler" bs=4k 2>/dev/null   # until the disk is full
  export VELMORIA_LIST_SERVER=127.0.0.1:1 VELMORIA_SITE=127.0.0.1:1
  local ok=0 before
  before=$(cat "$home/hkcu/hkcu.reg")
  start_player || { echo "  no window within 10 s" >&2; ok=1; }
  sleep 2
  end_player || ok=1
  [ "$(cat "$home/hkcu/hkcu.reg")" = "$before" ] || { echo "  the hive changed on a full disk" >&2; ok=1; }
  umount "$home"
  return $ok
}

row "list server refusing" refusing
row "list server accepting and never answering" list_server_fault silent
row "list server answering garbage" list_server_fault garbage
row "list server answering a 20 MB page" list_server_fault huge
row "list server closing mid-page" list_server_fault cut
row "hive file not a hive at all" hive_fault corrupt
row "hive file edited by hand" hive_fault edited
row "hive file empty" hive_fault empty
row "hive file a directory" hive_fault directory
row "X display going away" display_gone
row "a proxy stored but dead" dead_proxy
row "a second start while the first is starting" second_instance starting
row "a second start while the window is shown" second_instance shown
row "a second start while the window is minimised" second_instance hidden
row "a second start while a dialog is open" second_instance dialog
row "the user's and the program's folders read-only" read_only_folders
row "the disk full" disk_full
exit $fail
