#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The list server with a made-up directory of 50,000 stations, side by side in one run:
#   import of the whole catalogue (three M3U files) with `velmoria-listserver import`;
#   the start page, a country page and a search page answered by `velmoria-listserver
#   serve` against nginx serving the same pages saved as static files, both loaded by wrk
#   with the same connections for the same time; the server's peak RSS under that load.
#
#   bench/listserver/run_listserver_bench.sh [build folder] [rounds] [seconds] [connections]
#   (defaults: build, 3, 5, 8)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$root/build}" 2>/dev/null && pwd) || { echo "no build folder '${1:-$root/build}'" >&2; exit 2; }
rounds=${2:-3}
seconds=${3:-5}
connections=${4:-8}
stations=${VELMORIA_BENCH_STATIONS:-50000}
# The pages measured: what the player asks for first, a big country, a common word.
pages=("/streams/streamlist11.htm" "/country/Germany" "/search?q=jazz")
names=("start page" "country page (Germany)" "search page (jazz)")

# The load generator and the static peer come from Debian; not needed by any test.
need=()
command -v wrk >/dev/null || need+=(wrk)
command -v nginx >/dev/null || [ -x /usr/sbin/nginx ] || need+=(nginx-light)
if [ ${#need[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  echo "installing ${need[*]} (apt)" >&2
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi
nginx=$(command -v nginx || echo /usr/sbin/nginx)
for c in curl python3 wrk; do command -v $c >/dev/null || { echo "missing '$c'" >&2; exit 2; }; done
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY no_proxy NO_PROXY

cmake --build "$build" --target velmoria-listserver >/dev/null
server=$build/bin/velmoria-listserver

work=$(mktemp -d /tmp/velmoria-listserver-bench.XXXXXX)
server_pid="" nginx_pid=""
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  if [ -n "$nginx_pid" ]; then kill -QUIT "$nginx_pid" 2>/dev/null || true; wait "$nginx_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
trap "exit 130" INT TERM
# Nothing of the user's own: the server's data and settings live in the temp folder.
export XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache

free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
now_ms() { date +%s%3N; }
median() { sort -n | awk '{ v[NR] = $1 } END { if (NR == 0) print "-"; else if (NR % 2) print v[(NR + 1) / 2]; else printf "%.3f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }

echo "== catalogue: $stations stations (seed 23)"
python3 "$here/make_catalogue.py" "$work/cat" --stations "$stations" >"$work/files"
mapfile -t files <"$work/files"
for f in "${files[@]}"; do echo "  $f $(stat -c %s "$f") bytes"; done

echo "== import ($rounds rounds, a new catalogue each)"
db=$work/catalogue.sqlite
imports=() import_cpu=()
TIMEFORMAT='%R %U %S'
for ((r = 1; r <= rounds; r++)); do
  rm -f "$db" "$db-wal" "$db-shm" "$db-journal"
  { time "$server" import --db "$db" "${files[@]}" 2>"$work/import.log"; } 2>"$work/import.time" ||
    { cat "$work/import.log" >&2; exit 1; }
  read -r wall user sys <"$work/import.time"
  imports+=("$(awk -v w="$wall" 'BEGIN { printf "%d", w * 1000 }')")
  import_cpu+=("$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%d", (u + s) * 1000 }')")
  echo "  round $r: ${imports[-1]} ms, CPU ${import_cpu[-1]} ms ($(tail -1 "$work/import.log"))"
done

# nginx, as a user may run it: its own config in the temp folder, one loopback port.
www=$work/www
mkdir -p "$www/streams" "$www/country" "$work/nginx/tmp"
chmod 755 "$work"
nginx_port=$(free_port)
cat >"$work/nginx/nginx.conf" <<EOF
user $(id -un);
worker_processes auto;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 512; }
http {
  access_log off;
  client_body_temp_path $work/nginx/tmp; proxy_temp_path $work/nginx/tmp;
  fastcgi_temp_path $work/nginx/tmp; uwsgi_temp_path $work/nginx/tmp; scgi_temp_path $work/nginx/tmp;
  default_type "text/html; charset=utf-8";
  server {
    listen 127.0.0.1:$nginx_port;
    root $www;
    add_header Cache-Control "no-cache, no-store";
  }
}
EOF

start_server() {
  # Each round from the catalogue as imported: the plays of a round change the start page.
  rm -f "$work/round.sqlite"*
  cp "$db" "$work/round.sqlite"
  port=$(free_port)
  "$server" serve --port "$port" --db "$work/round.sqlite" --demo-world 127.0.0.1:9 >"$work/serve.log" 2>&1 &
  server_pid=$!
  local i
  for ((i = 0; i < 100; i++)); do
    curl -s -o /dev/null "http://127.0.0.1:$port/velmoria.upd" && return 0
    sleep 0.1
  done
  echo "the list server did not start:" >&2; cat "$work/serve.log" >&2; return 1
}
stop_server() { kill "$server_pid"; wait "$server_pid" 2>/dev/null || true; server_pid=""; }
kb() { awk -v k="$1:" '$1 == k { print $2 }' "/proc/$server_pid/status"; }

# wrk for the time given: prints the time per request over all connections (ms) and the
# mean latency (ms); fails on errors or answers other than 200.
load() {
  local out rps lat
  out=$(wrk -t2 -c"$connections" -d"${seconds}s" --timeout 10s "$1")
  if grep -qE 'Non-2xx|Socket errors' <<<"$out"; then echo "wrk: errors on $1:" >&2; echo "$out" >&2; return 1; fi
  rps=$(awk '/^Requests\/sec:/ { print $2 }' <<<"$out")
  lat=$(awk '$1 == "Latency" { v = $2; if (v ~ /us$/) { sub(/us/, "", v); v /= 1000 } else if (v ~ /ms$/) sub(/ms/, "", v); else if (v ~ /s$/) { sub(/s/, "", v); v *= 1000 } print v }' <<<"$out")
  awk -v r="$rps" -v l="$lat" 'BEGIN { printf "%.4f %.3f %d\n", 1000 / r, l, r }'
}

echo "== pages ($rounds rounds; wrk, 2 threads, $connections connections, ${seconds} s each)"
declare -A ours peer
hwm=() idle=() cold=() remade=()
for ((r = 1; r <= rounds; r++)); do
  start_server
  idle+=("$(kb VmRSS)")
  for i in "${!pages[@]}"; do
    p=${pages[$i]}
    # The first answer of a fresh server, then the page as nginx's file.
    c=$(curl -s -o "$work/page" -w '%{time_total}' "http://127.0.0.1:$port$p")
    cold+=("$i $(awk -v t="$c" 'BEGIN { printf "%.1f", t * 1000 }')")
    file=$www${p%%\?*}
    [ -s "$file" ] || cp "$work/page" "$file"
    cmp -s "$work/page" "$file" || echo "  note: $p differs from the first round's" >&2
  done
  if [ -z "$nginx_pid" ]; then
    "$nginx" -p "$work/nginx" -c "$work/nginx/nginx.conf" -g 'daemon off;' 2>"$work/nginx/stderr" &
    nginx_pid=$!
    for ((i = 0; i < 50; i++)); do curl -s -o /dev/null "http://127.0.0.1:$nginx_port/streams/streamlist11.htm" && break; sleep 0.1; done
    for p in "${pages[@]}"; do
      curl -s "http://127.0.0.1:$nginx_port$p" | cmp -s - "$www${p%%\?*}" || { echo "nginx does not serve $p:" >&2; cat "$work/nginx/stderr" "$work/nginx/error.log" >&2; exit 1; }
    done
  fi
  for i in "${!pages[@]}"; do
    p=${pages[$i]}
    # Who goes first alternates with the rounds.
    if ((r % 2)); then
      o=$(load "http://127.0.0.1:$port$p"); n=$(load "http://127.0.0.1:$nginx_port$p")
    else
      n=$(load "http://127.0.0.1:$nginx_port$p"); o=$(load "http://127.0.0.1:$port$p")
    fi
    ours[$i]+="$o;" peer[$i]+="$n;"
    echo "  round $r ${names[$i]}: list server $o, nginx $n (ms/request, mean latency ms, requests/s)"
  done
  # A play changes the most played: the next start page is made anew.
  for ((i = 0; i < 5; i++)); do
    curl -s -o /dev/null "http://127.0.0.1:$port/streams/radio1.mp3"
    remade+=("$(curl -s -o /dev/null -w '%{time_total}' "http://127.0.0.1:$port${pages[0]}" | awk '{ printf "%.1f", $1 * 1000 }')")
  done
  echo "  round $r start page made anew after a play: ${remade[*]: -5} ms"
  hwm+=("$(kb VmHWM)")
  echo "  round $r list server RSS: now $(kb VmRSS) kB, peak (VmHWM) ${hwm[-1]} kB"
  stop_server
done

echo
echo "== $stations stations; goals: import 10 s, pages 2.0x nginx, peak RSS 100 MB"
printf '%-34s %14s %14s %7s\n' "measure (median of $rounds)" "list server" "nginx" "ratio"
printf '%-34s %11s ms\n' "import, ${#files[@]} M3U files" "$(printf '%s\n' "${imports[@]}" | median)"
printf '%-34s %11s ms\n' "  CPU of it (user + system)" "$(printf '%s\n' "${import_cpu[@]}" | median)"
for i in "${!pages[@]}"; do
  o=$(tr ';' '\n' <<<"${ours[$i]}" | awk 'NF { print $1 }' | median)
  n=$(tr ';' '\n' <<<"${peer[$i]}" | awk 'NF { print $1 }' | median)
  printf '%-34s %11s ms %11s ms %7s\n' "${names[$i]}, per request" "$o" "$n" "$(ratio "$o" "$n")"
  printf '%-34s %11s ms\n' "  first answer of a fresh server" "$(printf '%s\n' "${cold[@]}" | awk -v i="$i" '$1 == i { print $2 }' | median)"
done
printf '%-34s %11s ms\n' "start page made anew after a play" "$(printf '%s\n' "${remade[@]}" | median)"
printf '%-34s %11s MB\n' "server peak RSS under the load" "$(printf '%s\n' "${hwm[@]}" | median | awk '{ printf "%.1f", $1 / 1024 }')"
printf '%-34s %11s MB\n' "  idle, before the first page" "$(printf '%s\n' "${idle[@]}" | median | awk '{ printf "%.1f", $1 / 1024 }')"
