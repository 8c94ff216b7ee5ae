#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Proves the test world works as the integration tests expect it to:
#   world_check.sh <listserver.sh> <fixture state dir> <fixture port> <spare state dir> <spare port>
# The shared world is only read; everything that changes a world (titles, the update
# file, stopping) is done on a second world on the spare port.
# shellcheck disable=SC2016  # the bash -c snippets expand their own arguments
set -uo pipefail
script=$1 state=$2 port=$3 spare=$4 spare_port=$5
base="http://127.0.0.1:$port"
tmp=$(mktemp -d)
trap 'bash "$script" stop "$spare" >/dev/null 2>&1; rm -rf "$tmp"' EXIT
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok:   $*"; }
check() { local what=$1; shift; if "$@"; then pass "$what"; else fail "$what"; fi; }

content_type() { curl -s -o /dev/null --max-time 5 -w '%{content_type}' "$1"; }

# --- the channel list page --------------------------------------------------------
page="$tmp/list.htm"
check "channel list is served" curl -sf --max-time 5 -o "$page" "$base/streams/streamlist11.htm"
check "channel list is text/html" bash -c '[[ "$1" == text/html* ]]' _ "$(content_type "$base/streams/streamlist11.htm")"

# Every link text reads "Country - Channel" and every stream link names a live channel.
links="$tmp/links.txt"
grep -o '<a href="[^"]*"[^>]*>[^<]*\(<i [^>]*></i>\)\?[^<]*</a>' "$page" |
  sed -E 's#<a href="([^"]*)"[^>]*>(<i [^>]*></i>)?([^<]*)</a>#\1\t\3#' >"$links"
streams=$(grep -c '^stream:' "$links")
check "the page has stream links ($streams)" test "$streams" -ge 14
for country in Germany Hungary Russia Serbia UK USA France Greece Italy Japan Canada Czech Spain Velmoria; do
  check "a channel of $country" grep -qP "^stream:[^\t]+\t\Q$country\E - \S" "$links"
done
bad=$(grep '^stream:' "$links" | grep -cvP '^stream:[^\t]+\t[A-Za-z]+ - [^-].*$')
check "all stream link texts read Country - Channel" test "$bad" -eq 0
check "reload command link" grep -q '^command:reloadstreamlist	' "$links"
check "proxy command link" grep -q '^command:setproxy	' "$links"
targets=$(grep '^stream:' "$links" | cut -f1 | sed 's/^stream://' | sort -u)
for t in $targets; do
  case "$t" in
    radio1.mp3 | radio2.ogg | tv1/index.m3u8) pass "stream target $t is a live channel" ;;
    *) fail "stream target $t is not a live channel" ;;
  esac
done

# --- the other files of the site ---------------------------------------------------
check "home page is text/html" bash -c '[[ "$1" == text/html* ]]' _ "$(content_type "$base/")"
check "faq is text/html" bash -c '[[ "$1" == text/html* ]]' _ "$(content_type "$base/faq.htm")"
check "connect.gif is a GIF" bash -c 'curl -sf --max-time 5 "$1" | head -c 4 | grep -q GIF8' _ "$base/streams/connect.gif"
check "test.jpg is image/jpeg" bash -c '[[ "$1" == image/jpeg* ]]' _ "$(content_type "$base/streams/test.jpg")"
check "update file announces 1.7.2" bash -c '[ "$(curl -sf --max-time 5 "$1" | od -An -c | tr -s " ")" = " 1 . 7 . 2 \r \n" ]' _ "$base/velmoria.upd"

# --- the live channels -----------------------------------------------------------
codec() { ffprobe -v error -select_streams a:0 -show_entries stream=codec_name -of csv=p=0 "$1"; }
check "radio1.mp3 delivers MP3 audio" bash -c 'curl -s --max-time 3 -o "$2" "$1"; [ "$(stat -c %s "$2")" -gt 20000 ]' _ "$base/streams/radio1.mp3" "$tmp/r1.mp3"
check "radio1.mp3 decodes as mp3" test "$(codec "$tmp/r1.mp3")" = mp3
check "radio1.mp3 is audio/mpeg" bash -c '[[ "$1" == audio/mpeg* ]]' _ "$(curl -s -o /dev/null --max-time 2 -w '%{content_type}' "$base/streams/radio1.mp3")"
check "radio2.ogg delivers Ogg pages" bash -c 'curl -s --max-time 3 -o "$2" "$1"; [ "$(stat -c %s "$2")" -gt 10000 ] && head -c 4 "$2" | grep -q OggS' _ "$base/streams/radio2.ogg" "$tmp/r2.ogg"
check "radio2.ogg decodes as vorbis" test "$(codec "$tmp/r2.ogg")" = vorbis
check "radio2.ogg carries its title" grep -aq 'Velmoria Test Lounge - Evening Chords' "$tmp/r2.ogg"
# The same station over https, with the certificate of this run (mpv takes it unchecked).
https_port=$(. "$state/world.env" && echo "${HTTPS_PORT:-}")
check "world.env names the https port" test -n "$https_port"
check "radio1.mp3 over https, certificate verified" bash -c 'curl -s --max-time 3 --cacert "$2" -o "$3" "$1"; [ "$(stat -c %s "$3")" -gt 20000 ]' _ "https://127.0.0.1:$https_port/streams/radio1.mp3" "$state/tls-cert.pem" "$tmp/r1s.mp3"
check "radio1.mp3 over https decodes as mp3" test "$(codec "$tmp/r1s.mp3")" = mp3
check "radio1.mp3 sends its ICY title" bash -c '{ curl -s --max-time 8 -H "Icy-MetaData: 1" "$1" || true; } | grep -aqF "StreamTitle='"'"'Velmoria Test FM - Morning Tone'"'"';"' _ "$base/streams/radio1.mp3"
check "status lists both titles" bash -c 's=$(curl -sf --max-time 5 "$1"); grep -qF "Velmoria Test FM - Morning Tone" <<<"$s" && grep -qF "Velmoria Test Lounge - Evening Chords" <<<"$s"' _ "$base/status-json.xsl"

m3u="$tmp/index.m3u8"
check "HLS playlist is served as a playlist" bash -c '[[ "$1" == application/vnd.apple.mpegurl* ]]' _ "$(content_type "$base/streams/tv1/index.m3u8")"
curl -sf --max-time 5 -o "$m3u" "$base/streams/tv1/index.m3u8"
check "HLS playlist lists segments" test "$(grep -c '^#EXTINF' "$m3u")" -ge 2
seg=$(grep -v '^#' "$m3u" | tail -n 1)
check "HLS segment is MPEG-TS" bash -c 'curl -sf --max-time 5 -o "$2" "$1" && [[ "$(curl -s -o /dev/null -w "%{content_type}" "$1")" == video/mp2t* ]] && head -c 1 "$2" | od -An -tx1 | grep -q 47' _ "$base/streams/tv1/$seg" "$tmp/seg.ts"

# The players that the tests use take every channel.
if command -v mpv >/dev/null; then
  for m in radio1.mp3 radio2.ogg; do
    check "mpv plays $m" timeout 30 mpv --no-config --really-quiet --no-video --ao=null --length=2 "$base/streams/$m"
  done
  check "mpv plays tv1 (HLS)" timeout 40 mpv --no-config --really-quiet --vo=null --ao=null --length=2 "$base/streams/tv1/index.m3u8"
fi

# --- the access log counts page requests --------------------------------------------
# Other tests may load the page meanwhile: count only the requests of our own agent.
log="$state/run/log/access.log"
agent="world_check-$$-$RANDOM"
count() { grep -F '"GET /streams/streamlist11.htm HTTP/1.1" 200 ' "$log" 2>/dev/null | grep -cF "\"$agent\"" || true; }
check "access log has no request of ours yet" test "$(count)" -eq 0
curl -s --max-time 5 -A "$agent" -o /dev/null "$base/streams/streamlist11.htm"
curl -s --max-time 5 -A "$agent" -o /dev/null "$base/streams/streamlist11.htm"
# The server writes a line once it has closed the connection: wait for both, not a guess.
for _ in $(seq 50); do [ "$(count)" -ge 2 ] && break; sleep 0.1; done
check "access log counts page requests" test "$(count)" -eq 2

# --- secrets ------------------------------------------------------------------------
check "credentials are private" test "$(stat -c %a "$state/credentials")" = 600
check "admin needs the credentials" test "$(curl -s -o /dev/null -w '%{http_code}' "$base/admin/stats")" = 401
check "admin accepts the credentials" curl -sf --max-time 5 -o /dev/null -K "$state/admin.curl" "$base/admin/stats"

# --- a second world: titles, update file, a busy port, and a clean stop ------------
check "a second world starts" bash "$script" start "$spare" "$spare_port"
sbase="http://127.0.0.1:$spare_port"
check "both worlds run side by side" curl -sf --max-time 5 -o /dev/null "$sbase/streams/streamlist11.htm"
check "title command changes the ICY title" bash "$script" title "$spare" radio1.mp3 "Velmoria Test FM - Changed Tone"
check "new listeners hear the new title" bash -c '{ curl -s --max-time 8 -H "Icy-MetaData: 1" "$1" || true; } | grep -aqF "StreamTitle='"'"'Velmoria Test FM - Changed Tone'"'"';"' _ "$sbase/streams/radio1.mp3"
check "title command refuses an Ogg mount" bash -c '! bash "$1" title "$2" radio2.ogg "Other - Title" 2>/dev/null' _ "$script" "$spare"
check "status reports the running world" bash "$script" status "$spare"
check "upd command publishes a version" bash "$script" upd "$spare" 1.7.3
check "update file now announces 1.7.3" test "$(curl -sf --max-time 5 "$sbase/velmoria.upd" | tr -d '\r\n')" = 1.7.3

check "cut ends a channel's source" bash "$script" cut "$spare" radio2.ogg
check "the cut channel is gone" bash -c '! curl -sf --max-time 5 "$1" | grep -qF "/streams/radio2.ogg"' _ "$sbase/status-json.xsl"
check "the other channels stay" bash -c 'curl -sf --max-time 5 "$1" | grep -qF "/streams/radio1.mp3"' _ "$sbase/status-json.xsl"
check "resume brings the cut channel back" bash "$script" resume "$spare" radio2.ogg
# A new source has no burst yet: a listener gets what it sends from now on.
check "the resumed channel delivers Ogg pages" bash -c 'curl -s --max-time 4 -o "$2" "$1"; [ "$(stat -c %s "$2")" -gt 4000 ] && head -c 4 "$2" | grep -q OggS' _ "$sbase/streams/radio2.ogg" "$tmp/r2b.ogg"
check "the resumed channel decodes as vorbis" test "$(codec "$tmp/r2b.ogg")" = vorbis
check "resume of a running channel is harmless" bash "$script" resume "$spare" radio1.mp3

busy="$tmp/busy"
check "start on a busy port fails" bash -c '! bash "$1" start "$2" "$3" >/dev/null 2>&1' _ "$script" "$busy" "$port"
check "the fixture world survives it" curl -sf --max-time 5 -o /dev/null "$base/streams/streamlist11.htm"

# environ holds NUL-separated entries; grep -z makes each one a line.
ours() { local f; for f in /proc/[0-9]*/environ; do grep -qzxF "VELMORIA_WORLD=$1" "$f" 2>/dev/null && echo "$f"; done; }
spare_abs=$(cd "$spare" && pwd)
busy_abs=$(cd "$busy" 2>/dev/null && pwd || echo "$busy")
check "the failed start left no process" test -z "$(ours "$busy_abs")"
check "the second world has processes" test -n "$(ours "$spare_abs")"
check "stop succeeds" bash "$script" stop "$spare"
check "status reports the stopped world" bash -c '! bash "$1" status "$2"' _ "$script" "$spare"
check "stop leaves no process behind" test -z "$(ours "$spare_abs")"
check "stop closes the port" bash -c '! curl -s --max-time 2 -o /dev/null "$1"' _ "$sbase/"
check "stop twice is harmless" bash "$script" stop "$spare"

echo "$failures failure(s)"
[ "$failures" -eq 0 ]
