#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Demo and test list server: Icecast2 on loopback serving the site in site/ and live
# channels fed by ffmpeg. Everything a run needs or writes lives in the state folder.
#
#   listserver.sh start <statedir> [port]      start and wait until every channel is live
#   listserver.sh stop <statedir>              stop everything started there, and wait
#   listserver.sh title <statedir> <mount> <text>   set an MP3 mount's stream title
#   listserver.sh upd <statedir> <text>        replace the published update file
#   listserver.sh status <statedir>            exit 0 when the world there is running
#   listserver.sh cut <statedir> <mount>       end a channel's feeder: the source dies
#   listserver.sh resume <statedir> <mount>    start a cut channel's feeder again
#
# VELMORIA_WORLD_TITLES=static keeps the stream titles fixed (tests); the default
# rotates the title of radio1.mp3 every 20 s, as a real station would.
# VELMORIA_WORLD_REGISTRY=<file>: start notes the state folder there (one a line).
# VELMORIA_WORLD_LAN=1 also serves on this machine's first non-loopback IPv4 address
# (hostname -I), written to world.env as LAN_ADDRESS (empty when there is none): a web
# engine sends only such addresses through a proxy.
# The same server also answers https on 127.0.0.1 at port + 4 (HTTPS_PORT in world.env)
# with a self-signed certificate made at start (tls-cert.pem in the state folder).
# shellcheck disable=SC2015  # "a && b || true" is meant: b may fail harmlessly
set -euo pipefail
set +m
# Everything here talks to 127.0.0.1; a proxy of the caller must not come between.
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY no_proxy NO_PROXY

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
self="$here/listserver.sh"
default_port=18311
# The https socket's offset from the port: clear of the other worlds' ports and their
# https ports in the test port map (listserver/README.md).
https_offset=4
mp3_mount=/streams/radio1.mp3
ogg_mount=/streams/radio2.ogg
hls_dir=streams/tv1
first_title="Velmoria Test FM - Morning Tone"
rotate_titles=("$first_title" "Velmoria Test FM - Noon Chimes" "Velmoria Test FM - Evening Drift")
ogg_title="Velmoria Test Lounge - Evening Chords"

die() { echo "listserver: $*" >&2; exit 1; }

usage() {
  sed -n '6,12p' "$self" | sed 's/^# \{0,1\}//' >&2
  exit 2
}

need() {
  local c
  for c in "$@"; do
    command -v "$c" >/dev/null 2>&1 || die "missing command '$c' (run scripts/install-deps.sh)"
  done
}

abs_dir() { mkdir -p "$1" && (cd "$1" && pwd); }

# The state folder's settings of a running world.
load_env() {
  state=$(cd "$1" 2>/dev/null && pwd) || die "no state folder '$1'"
  [ -f "$state/world.env" ] || die "no world was started in '$state'"
  # shellcheck disable=SC1091
  . "$state/world.env"
}

# Servers never run as root: icecast refuses it, and the feeders need no more.
runas=()
service_user=""
if [ "$(id -u)" -eq 0 ]; then
  service_user=icecast2
  runas=(setpriv --reuid=icecast2 --regid=icecast --init-groups)
fi

# A process belongs to this world when it carries the world's marker in its
# environment; this guards against pids that were reused after a crash or reboot.
is_ours() {
  local pid=$1 marker=$2
  grep -qzxF "VELMORIA_WORLD=$marker" "/proc/$pid/environ" 2>/dev/null
}

group_alive() { kill -0 -- "-$1" 2>/dev/null; }

# Start a command in a session of its own, so that stop can end its whole group.
# It keeps none of its caller's other descriptors: a test's output pipe held by a server
# would keep the test runner waiting for the test to end.
launch() {
  local name=$1; shift
  (
    for fd in /proc/$BASHPID/fd/*; do
      fd=${fd##*/}
      [ "$fd" -gt 2 ] 2>/dev/null && eval "exec $fd>&-"
    done
    VELMORIA_WORLD="$state" exec setsid "$@" >>"$run/log/$name.log" 2>&1 </dev/null
  ) &
  echo $! >"$state/pids/$name.pid"
}

stop_world() {
  local state_arg=$1 pidfile pid pids=() i
  state=$(cd "$state_arg" 2>/dev/null && pwd) || return 0
  [ -d "$state/pids" ] || return 0
  for pidfile in "$state"/pids/*.pid; do
    [ -f "$pidfile" ] || continue
    pid=$(cat "$pidfile" 2>/dev/null || true)
    if [[ "$pid" =~ ^[0-9]+$ ]] && is_ours "$pid" "$state"; then
      kill -TERM -- "-$pid" 2>/dev/null || kill -TERM "$pid" 2>/dev/null || true
      pids+=("$pid")
    fi
    rm -f "$pidfile"
  done
  for ((i = 0; i < 50; i++)); do
    local left=0
    for pid in "${pids[@]}"; do group_alive "$pid" && left=1; done
    [ $left -eq 0 ] && break
    sleep 0.1
  done
  for pid in "${pids[@]}"; do
    group_alive "$pid" && kill -KILL -- "-$pid" 2>/dev/null || true
  done
  for ((i = 0; i < 20; i++)); do
    local left=0
    for pid in "${pids[@]}"; do group_alive "$pid" && left=1; done
    [ $left -eq 0 ] && break
    sleep 0.1
  done
  # A run folder outside the state folder (see start) is removed; its logs stay.
  if [ -L "$state/run" ]; then
    local target
    target=$(readlink "$state/run")
    rm -rf "$state/log"
    cp -r "$target/log" "$state/log" 2>/dev/null || true
    case "$target" in /tmp/velmoria-world.*) rm -rf "$target" ;; esac
    rm -f "$state/run"
  fi
  return 0
}

random_secret() { head -c 24 /dev/urandom | od -An -tx1 | tr -d ' \n'; }

admin_url() { echo "http://127.0.0.1:$PORT$1"; }

admin_get() {
  curl -fsS --max-time 5 -K "$state/admin.curl" "$@"
}

# The icy title a new listener of an MP3 mount receives, after the burst.
icy_title_seen() {
  local url=$1 text=$2
  # grep ends the download at the first match; curl's broken pipe is no failure.
  { curl -s --max-time 6 -H 'Icy-MetaData: 1' "$url" 2>/dev/null || true; } |
    grep -aqF "StreamTitle='$text';"
}

set_title() {
  local mount=$1 text=$2
  admin_get -o /dev/null -G "$(admin_url /admin/metadata)" \
    --data-urlencode "mount=$mount" --data-urlencode "mode=updinfo" \
    --data-urlencode "song=$text" --data-urlencode "charset=UTF-8"
}

norm_mount() {
  case "$1" in
    /*) echo "$1" ;;
    streams/*) echo "/$1" ;;
    *) echo "/streams/$1" ;;
  esac
}

xml_text() { sed -e 's/&/\&amp;/g' -e 's/</\&lt;/g' -e 's/>/\&gt;/g' -e 's/"/\&quot;/g' <<<"$1"; }

write_config() {
  local port=$1 source_pw=$2 admin_pw=$3 relay_pw=$4
  local xrun xadmin xtls lan_socket=""
  if [ -n "$LAN_ADDRESS" ]; then
    lan_socket="  <listen-socket><port>$port</port><bind-address>$LAN_ADDRESS</bind-address></listen-socket>"
  fi
  xrun=$(xml_text "$run")
  xadmin=$(xml_text "$admin_root")
  xtls=$(xml_text "$run/tls.pem")
  cat >"$run/icecast.xml" <<EOF
<icecast>
  <location>Velmoria test world</location>
  <admin>world@localhost</admin>
  <limits>
    <clients>200</clients>
    <sources>8</sources>
    <queue-size>524288</queue-size>
    <client-timeout>30</client-timeout>
    <header-timeout>15</header-timeout>
    <source-timeout>10</source-timeout>
    <burst-size>65536</burst-size>
  </limits>
  <authentication>
    <source-password>$source_pw</source-password>
    <relay-password>$relay_pw</relay-password>
    <admin-user>admin</admin-user>
    <admin-password>$admin_pw</admin-password>
  </authentication>
  <hostname>127.0.0.1</hostname>
  <listen-socket>
    <port>$port</port>
    <bind-address>127.0.0.1</bind-address>
  </listen-socket>
  <listen-socket>
    <port>$HTTPS_PORT</port>
    <bind-address>127.0.0.1</bind-address>
    <ssl>1</ssl>
  </listen-socket>
$lan_socket
  <mount type="normal">
    <mount-name>$mp3_mount</mount-name>
    <charset>UTF-8</charset>
  </mount>
  <fileserve>1</fileserve>
  <mime-types>$xrun/mime.types</mime-types>
  <paths>
    <basedir>$xrun</basedir>
    <logdir>$xrun/log</logdir>
    <webroot>$xrun/web</webroot>
    <adminroot>$xadmin</adminroot>
    <pidfile>$xrun/icecast.pid</pidfile>
    <ssl-certificate>$xtls</ssl-certificate>
    <alias source="/" destination="/index.html"/>
  </paths>
  <logging>
    <accesslog>access.log</accesslog>
    <errorlog>error.log</errorlog>
    <loglevel>3</loglevel>
    <logsize>100000</logsize>
  </logging>
  <security>
    <chroot>0</chroot>
  </security>
</icecast>
EOF
  # Our own table, so the types do not depend on the machine's /etc/mime.types.
  cat >"$run/mime.types" <<'EOF'
text/html					html htm
text/css					css
text/plain					txt upd
text/xml					xml xsl
application/json				json
image/gif					gif
image/jpeg					jpg jpeg
image/png					png
image/svg+xml					svg
image/x-icon					ico
audio/mpeg					mp3
audio/ogg					ogg oga
application/vnd.apple.mpegurl			m3u8
video/mp2t					ts
audio/x-mpegurl					m3u
video/x-ms-asf					asx
EOF
}

# Short seamless loops, rendered once per start: streaming them costs only encoding.
render_media() {
  local m="$run/media"
  mkdir -p "$m"
  local bells pad
  bells="st(0,mod(floor(t/2),4));st(1,eq(ld(0),1)*-3+eq(ld(0),2)*5+eq(ld(0),3)*7);st(2,4-eq(ld(0),1));st(3,mod(floor(t*4),8));st(4,eq(ld(3),1)*7+eq(ld(3),2)*12+eq(ld(3),3)*(ld(2)+12)+eq(ld(3),4)*19+eq(ld(3),5)*(ld(2)+12)+eq(ld(3),6)*12+eq(ld(3),7)*7);st(5,261.63*pow(2,(ld(1)+ld(4))/12));st(6,mod(t*4,1));st(7,130.81*pow(2,ld(1)/12));0.4*exp(-5*ld(6))*min(1,ld(6)*80)*(sin(2*PI*ld(5)*t)+0.25*sin(4*PI*ld(5)*t))+0.12*sin(PI*mod(t/2,1))*(sin(2*PI*ld(7)*t)+0.7*sin(2*PI*ld(7)*pow(2,ld(2)/12)*t)+0.6*sin(2*PI*ld(7)*1.4983*t))"
  pad="st(0,mod(floor(t/4),4));st(1,eq(ld(0),1)*-4+eq(ld(0),2)*-9+eq(ld(0),3)*-2);st(2,3+eq(ld(0),1)+eq(ld(0),2)+eq(ld(0),3));st(3,220*pow(2,ld(1)/12));st(4,sin(PI*mod(t/4,1)));st(5,mod(t,1));st(6,440*pow(2,(ld(1)+7*eq(mod(floor(t),4),1)+12*eq(mod(floor(t),4),2)+ld(2)*eq(mod(floor(t),4),3))/12));0.2*ld(4)*(sin(2*PI*ld(3)*t)+0.8*sin(2*PI*ld(3)*pow(2,ld(2)/12)*t)+0.7*sin(2*PI*ld(3)*1.4983*t)+0.5*sin(PI*ld(3)*t))*(0.85+0.15*sin(2*PI*0.5*t))+0.3*exp(-5*ld(5))*min(1,ld(5)*60)*sin(2*PI*ld(6)*t)"
  ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i "aevalsrc=exprs='$bells':s=44100:d=8" \
    -ac 2 "$m/bells.wav"
  ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i "aevalsrc=exprs='$pad':s=44100:d=16" \
    -ac 2 "$m/pad.wav"
}

# One channel's feeder (feed-radio1, feed-radio2 or feed-tv1) onto the world's server.
start_feeder() {
  local src="icecast://source:$SOURCE_PASSWORD@127.0.0.1:$PORT"
  local ff=(ffmpeg -hide_banner -loglevel warning -nostdin)
  case $1 in
  feed-radio1) launch feed-radio1 "${runas[@]}" "${ff[@]}" \
    -re -stream_loop -1 -i "$run/media/bells.wav" \
    -c:a libmp3lame -b:a 128k -ar 44100 -ac 2 -id3v2_version 0 -write_xing 0 \
    -content_type audio/mpeg -ice_name "Velmoria Test FM" -ice_genre "Test" \
    -ice_description "Velmoria loopback test station" -ice_public 0 \
    -f mp3 "$src$mp3_mount" ;;
  feed-radio2) launch feed-radio2 "${runas[@]}" "${ff[@]}" \
    -re -stream_loop -1 -i "$run/media/pad.wav" \
    -c:a libvorbis -q:a 1 -ar 44100 -ac 2 \
    -metadata title="$ogg_title" -metadata:s:a:0 title="$ogg_title" \
    -content_type audio/ogg -ice_name "Velmoria Test Lounge" -ice_genre "Test" \
    -ice_description "Velmoria loopback test station" -ice_public 0 \
    -f ogg "$src$ogg_mount" ;;
  feed-tv1) launch feed-tv1 "${runas[@]}" "${ff[@]}" \
    -re -f lavfi -i "testsrc2=size=320x240:rate=15" \
    -re -stream_loop -1 -i "$run/media/pad.wav" \
    -map 0:v -map 1:a \
    -c:v libx264 -preset ultrafast -tune zerolatency -profile:v baseline -pix_fmt yuv420p \
    -b:v 250k -maxrate 300k -bufsize 600k -g 30 -keyint_min 30 -sc_threshold 0 \
    -c:a aac -b:a 64k -ar 44100 -ac 2 \
    -f hls -hls_time 2 -hls_list_size 6 -hls_flags delete_segments+temp_file \
    -hls_segment_filename "$run/web/$hls_dir/seg%06d.ts" "$run/web/$hls_dir/index.m3u8" ;;
  esac
}

start_feeders() {
  local name
  for name in feed-radio1 feed-radio2 feed-tv1; do start_feeder "$name"; done
}

fail_start() {
  echo "listserver: $*" >&2
  local f
  for f in "$run"/log/error.log "$run"/log/feed-*.log; do
    [ -s "$f" ] && { echo "--- $f" >&2; tail -n 5 "$f" >&2; }
  done
  stop_world "$state"
  exit 1
}

wait_for() {
  local what=$1 tries=$2; shift 2
  local i
  for ((i = 0; i < tries; i++)); do
    "$@" && return 0
    [ -f "$state/pids/icecast.pid" ] && ! group_alive "$(cat "$state/pids/icecast.pid")" &&
      fail_start "icecast ended while waiting for $what"
    sleep 0.25
  done
  fail_start "timed out waiting for $what"
}

server_is_ours() {
  [ "$(curl -s --max-time 2 "http://127.0.0.1:$PORT/world-id.txt" 2>/dev/null)" = "$WORLD_ID" ]
}

https_is_ours() {
  [ "$(curl -s --max-time 2 --cacert "$state/tls-cert.pem" \
    "https://127.0.0.1:$HTTPS_PORT/world-id.txt" 2>/dev/null)" = "$WORLD_ID" ]
}

# A new self-signed certificate per start. Icecast takes key and certificate in one
# file (in the run folder, readable by the server only); clients that want to verify
# it find the certificate alone in the state folder.
make_certificate() {
  openssl req -x509 -newkey rsa:2048 -nodes -days 7 -subj "/CN=127.0.0.1" \
    -addext "subjectAltName=IP:127.0.0.1,DNS:localhost" \
    -keyout "$run/tls.key" -out "$state/tls-cert.pem" >/dev/null 2>&1 ||
    die "openssl could not make the certificate"
  (umask 077 && cat "$run/tls.key" "$state/tls-cert.pem" >"$run/tls.pem")
  rm -f "$run/tls.key"
}

mounts_live() {
  local list
  list=$(admin_get "$(admin_url /admin/listmounts)" 2>/dev/null) || return 1
  grep -qF "mount=\"$mp3_mount\"" <<<"$list" && grep -qF "mount=\"$ogg_mount\"" <<<"$list"
}

hls_ready() {
  local n
  n=$(grep -c '^#EXTINF' "$run/web/$hls_dir/index.m3u8" 2>/dev/null) || return 1
  [ "$n" -ge 2 ]
}

first_title_seen() { icy_title_seen "$(admin_url "$mp3_mount")" "$first_title"; }

# The first IPv4 address of this machine outside 127.0.0.0/8, or nothing.
lan_address() {
  local a
  for a in $(hostname -I 2>/dev/null); do
    if [[ "$a" =~ ^[0-9]{1,3}(\.[0-9]{1,3}){3}$ ]] && [[ "$a" != 127.* ]]; then
      echo "$a"
      return 0
    fi
  done
}

start_world() {
  local state_arg=$1
  PORT=${2:-$default_port}
  [[ "$PORT" =~ ^[0-9]+$ ]] && [ "$PORT" -ge 1024 ] && [ "$PORT" -le 65535 ] || die "bad port '$PORT'"
  need icecast2 ffmpeg curl setsid openssl
  [ ${#runas[@]} -eq 0 ] || { need setpriv; id "$service_user" >/dev/null 2>&1 || die "no user $service_user"; }

  state=$(abs_dir "$state_arg")
  stop_world "$state"
  # Tests name a file where every world they start is noted, so that one place can stop
  # them all after a crash or a time-out.
  if [ -n "${VELMORIA_WORLD_REGISTRY:-}" ]; then echo "$state" >>"$VELMORIA_WORLD_REGISTRY"; fi
  mkdir -p "$state/pids"
  rm -f "$state/world.env"
  HTTPS_PORT=$((PORT + https_offset))
  [ "$HTTPS_PORT" -le 65535 ] || die "bad port '$PORT': no room for the https port"
  local rc p
  for p in "$PORT" "$HTTPS_PORT"; do
    rc=0
    curl -s --max-time 1 -o /dev/null "http://127.0.0.1:$p/" || rc=$?
    # 7: nothing listens there, as it should be.
    [ "$rc" -eq 7 ] || die "port $p is in use (another world, perhaps from another build folder?)"
  done

  # The run folder must be reachable by the service user; a state folder under a
  # private home is not, and then the run folder goes to /tmp instead.
  rm -rf "$state/run" "$state/log"
  run="$state/run"
  mkdir -p "$run"
  if [ -n "$service_user" ]; then
    chmod 755 "$state"
    chown "$service_user" "$run"
    if ! "${runas[@]}" test -w "$run" -a -x "$run"; then
      rm -rf "$run"
      run=$(mktemp -d /tmp/velmoria-world.XXXXXXXX)
      chmod 755 "$run"
      ln -s "$run" "$state/run"
    fi
  fi
  mkdir -p "$run/log" "$run/web"

  admin_root=/usr/share/icecast2/admin
  SOURCE_PASSWORD=$(random_secret)
  local admin_pw relay_pw
  admin_pw=$(random_secret)
  relay_pw=$(random_secret)
  WORLD_ID=$(random_secret)

  (
    umask 077
    printf 'ADMIN_USER=admin\nADMIN_PASSWORD=%s\nSOURCE_PASSWORD=%s\n' "$admin_pw" "$SOURCE_PASSWORD" \
      >"$state/credentials"
    printf 'user = "admin:%s"\n' "$admin_pw" >"$state/admin.curl"
  )
  chmod 600 "$state/credentials" "$state/admin.curl"

  cp -r "$here/site/." "$run/web/"
  local f
  for f in status-json.xsl xml2json.xslt; do
    for d in /usr/share/icecast2/web /etc/icecast2/web; do
      [ -f "$d/$f" ] && { cp "$d/$f" "$run/web/$f"; break; }
    done
  done
  echo -n "$WORLD_ID" >"$run/web/world-id.txt"
  mkdir -p "$run/web/$hls_dir"
  LAN_ADDRESS=""
  if [ "${VELMORIA_WORLD_LAN:-0}" = 1 ]; then
    LAN_ADDRESS=$(lan_address)
  fi
  write_config "$PORT" "$SOURCE_PASSWORD" "$admin_pw" "$relay_pw"
  make_certificate
  render_media
  if [ -n "$service_user" ]; then
    chown -R "$service_user:icecast" "$run"
  fi
  chmod 600 "$run/icecast.xml" "$run/tls.pem"

  {
    printf 'PORT=%q\n' "$PORT"
    printf 'HTTPS_PORT=%q\n' "$HTTPS_PORT"
    printf 'RUN=%q\n' "$run"
    printf 'WORLD_ID=%q\n' "$WORLD_ID"
    printf 'TITLES=%q\n' "${VELMORIA_WORLD_TITLES:-rotate}"
    printf 'LAN_ADDRESS=%q\n' "$LAN_ADDRESS"
  } >"$state/world.env"

  launch icecast "${runas[@]}" icecast2 -c "$run/icecast.xml"
  wait_for "the server on port $PORT" 40 server_is_ours
  wait_for "https on port $HTTPS_PORT" 20 https_is_ours
  start_feeders
  wait_for "the live mounts" 80 mounts_live
  set_title "$mp3_mount" "$first_title" || fail_start "could not set the stream title"
  wait_for "the stream title" 6 first_title_seen
  wait_for "the HLS playlist" 80 hls_ready
  if [ "${VELMORIA_WORLD_TITLES:-rotate}" != static ]; then
    launch rotate-titles bash "$self" _rotate "$state"
  fi
  echo "Velmoria test world at http://127.0.0.1:$PORT/ (state $state)"
}

rotate_loop() {
  load_env "$1"
  local i=0
  while :; do
    sleep 20
    i=$(((i + 1) % ${#rotate_titles[@]}))
    set_title "$mp3_mount" "${rotate_titles[$i]}" >/dev/null 2>&1 || true
  done
}

title_cmd() {
  load_env "$1"
  local mount text pid
  mount=$(norm_mount "$2")
  text=$3
  # Ogg listeners keep the title of the stream's own comment header.
  [[ "$mount" == *.mp3 ]] || die "only MP3 mounts take a title; $mount keeps its own"
  # A title set by hand stays: the demo rotation ends.
  if [ -f "$state/pids/rotate-titles.pid" ]; then
    pid=$(cat "$state/pids/rotate-titles.pid")
    is_ours "$pid" "$state" && kill -TERM -- "-$pid" 2>/dev/null || true
    rm -f "$state/pids/rotate-titles.pid"
  fi
  set_title "$mount" "$text" || die "the server refused the title of $mount"
  # New listeners see it after the burst they get first; wait for that.
  local i
  for ((i = 0; i < 3; i++)); do
    icy_title_seen "$(admin_url "$mount")" "$text" && return 0
  done
  die "the title of $mount did not reach new listeners"
}

upd_cmd() {
  load_env "$1"
  local tmp="$RUN/web/.velmoria.upd.$$"
  printf '%s\r\n' "$2" >"$tmp"
  chmod 644 "$tmp"
  mv -f "$tmp" "$RUN/web/velmoria.upd"
}

feeder_of() {
  case "$(norm_mount "$1")" in
    "$mp3_mount") echo feed-radio1 ;;
    "$ogg_mount") echo feed-radio2 ;;
    /"$hls_dir" | /"$hls_dir"/*) echo feed-tv1 ;;
    *) die "no channel $1" ;;
  esac
}

cut_cmd() {
  load_env "$1"
  local name pid i
  name=$(feeder_of "$2")
  pid=$(cat "$state/pids/$name.pid" 2>/dev/null) || die "$name is not running"
  is_ours "$pid" "$state" || die "$name is not running"
  kill -TERM -- "-$pid" 2>/dev/null || true
  for ((i = 0; i < 50; i++)); do
    group_alive "$pid" || break
    sleep 0.1
  done
  group_alive "$pid" && kill -KILL -- "-$pid" 2>/dev/null || true
  rm -f "$state/pids/$name.pid"
}

# A cut channel's feeder starts again; returns once the mount is listed again (and, with
# fixed titles, carries its first title again: a new source starts without one).
resume_cmd() {
  load_env "$1"
  local name pid mount
  name=$(feeder_of "$2")
  mount=$(norm_mount "$2")
  pid=$(cat "$state/pids/$name.pid" 2>/dev/null || true)
  if [[ "$pid" =~ ^[0-9]+$ ]] && is_ours "$pid" "$state" && group_alive "$pid"; then return 0; fi
  # shellcheck disable=SC1091
  SOURCE_PASSWORD=$(. "$state/credentials" && echo "$SOURCE_PASSWORD")
  run=$RUN
  start_feeder "$name"
  [ "$name" = feed-tv1 ] && return 0
  local i
  for ((i = 0; i < 80; i++)); do
    if admin_get "$(admin_url /admin/listmounts)" 2>/dev/null | grep -qF "mount=\"$mount\""; then
      if [ "$name" = feed-radio1 ] && [ "$TITLES" = static ]; then set_title "$mount" "$first_title" || true; fi
      return 0
    fi
    sleep 0.25
  done
  die "$mount did not come back"
}

status_cmd() {
  load_env "$1"
  local pid
  pid=$(cat "$state/pids/icecast.pid" 2>/dev/null) || return 1
  is_ours "$pid" "$state" && server_is_ours
}

cmd=${1:-}
case "$cmd" in
  start) [ $# -ge 2 ] && [ $# -le 3 ] || usage; start_world "$2" "${3:-}" ;;
  stop) [ $# -eq 2 ] || usage; stop_world "$2" ;;
  title) [ $# -eq 4 ] || usage; title_cmd "$2" "$3" "$4" ;;
  upd) [ $# -eq 3 ] || usage; upd_cmd "$2" "$3" ;;
  status) [ $# -eq 2 ] || usage; status_cmd "$2" ;;
  cut) [ $# -eq 3 ] || usage; cut_cmd "$2" "$3" ;;
  resume) [ $# -eq 3 ] || usage; resume_cmd "$2" "$3" ;;
  _rotate) rotate_loop "$2" ;;
  *) usage ;;
esac
