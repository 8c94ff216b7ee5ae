#!/usr/bin/env bash
# The real program against injected faults, one row per fault. Every row must reach its
# outcome without a wait over 10 s, and lose nothing: the program's window comes up, it
# ends on SIGTERM, and the hive the user had is still there (in place or set aside).
# Usage: faults.sh <velmoria> <fault_server> <working folder> <free port>
set -u
player=$1 server=$2 work=$3 port=$4
title='^Velmoria - Rare KLX Player$'
fail=0 pid= spid=
hive_text=$'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Velmoria]\r\n"Kept"="yes"\r\n'

fresh() {
  home=$work/$1
  rm -rf "$home"; mkdir -p "$home/runtime" "$home/hkcu"; chmod 700 "$home/runtime"
  export XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache
  export XDG_STATE_HOME=$home/state XDG_RUNTIME_DIR=$home/runtime
  export VELMORIA_HKCU_DIR=$home/hkcu VELMORIA_HKLM_DIR=$home/hklm
}
windows() { xdotool search --onlyvisible --name "$title" 2>/dev/null | wc -l; }
# Starts the program; true once its window is up (at most 10 s). A busy shared display
# server now and then refuses a connection: that start, not the fault, is tried again.
start_player() {
  local try
  for try in 1 2; do
    "$player" >"$home/out.log" 2>"$home/err.log" &
    pid=$!
    for _ in $(seq 50); do [ "$(windows)" -ge 1 ] && return 0; sleep 0.2; done
    grep -q 'could not connect to display' "$home/err.log" || return 1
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
  "$server" "$port" "$1" >"$home/server.log" 2>&1 &
  spid=$!
  for _ in $(seq 50); do grep -q listening "$home/server.log" && return 0; sleep 0.1; done
  return 1
}
stop_server() { [ -n "$spid" ] && kill "$spid" 2>/dev/null && wait "$spid" 2>/dev/null; spid=; }
# The user's value is readable somewhere: in the hive or in a copy set aside.
hive_kept() { grep -qs '"Kept"="yes"' "$home"/hkcu/hkcu.reg*; }
row() {
  local name=$1; shift
  if "$@"; then echo "ok   - $name"; else echo "FAIL - $name"; fail=1; fi
}

list_server_fault() {   # <mode>
  fresh "list-$1"; printf '%s' "$hive_text" >"$home/hkcu/hkcu.reg"
  export VELMORIA_LIST_SERVER=127.0.0.1:$port VELMORIA_SITE=127.0.0.1:$port
  start_server "$1" || return 1
  local ok=0
  start_player || { echo "  no window within 10 s" >&2; ok=1; }
  sleep 3                                    # the page is being fetched meanwhile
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
  DISPLAY=:$n "$player" >"$home/out.log" 2>"$home/err.log" &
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
exit $fail
