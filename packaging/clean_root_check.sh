#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# By hand, as root (heavy: a Debian 12 root of ~1 GB, fetched from the Debian archive):
#   bash packaging/clean_root_check.sh build/package/velmoria_*.deb [root folder]
# Installs the package into a fresh Debian 12 root with apt, starts the installed player
# from its desktop entry as an ordinary user against the demo list server (on this
# machine's loopback), plays a channel, checks that the player wrote nothing outside the
# user's XDG folders, removes the package with dpkg -r and checks that nothing of it is
# left. Prints one ok/FAIL line per check; the exit status says whether all passed.
set -u
deb=$(readlink -f "$1")
root=${2:-/var/tmp/velmoria-clean-root}
here=$(cd "$(dirname "$0")/.." && pwd)
port=${VELMORIA_CHECK_PORT:-19014}
world=$root.world
fail=0
check() { if eval "$2"; then echo "ok   - $1"; else echo "FAIL - $1"; fail=1; fi; }
in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"; }
as_user() {
  chroot "$root" /usr/bin/env -i PATH=/usr/bin:/bin HOME=/home/tester LANG=C.UTF-8 DISPLAY=:77 \
    XDG_RUNTIME_DIR=/run/user/4242 QTWEBENGINE_DISABLE_SANDBOX=1 VELMORIA_AO=null \
    VELMORIA_LIST_SERVER=127.0.0.1:$port VELMORIA_SITE=127.0.0.1:$port \
    setpriv --reuid=4242 --regid=4242 --init-groups "$@"
}
mounted=()
mount_in() { mkdir -p "$root$2"; mount "${@:3}" "$1" "$root$2" && mounted=("$root$2" "${mounted[@]}"); }
cleanup() {
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null
  [ -n "${player:-}" ] && pkill -TERM -P "$player" 2>/dev/null
  sleep 1
  for m in "${mounted[@]}"; do umount -l "$m" 2>/dev/null; done
  bash "$here/listserver/listserver.sh" stop "$world" >/dev/null 2>&1
}
trap cleanup EXIT

[ "$(id -u)" -eq 0 ] || { echo "run as root"; exit 2; }
[ -f "$deb" ] || { echo "no package: $1"; exit 2; }

# A fresh minimal Debian 12, kept as a pristine copy so that later runs start clean.
if [ ! -d "$root.pristine" ]; then
  command -v debootstrap >/dev/null || DEBIAN_FRONTEND=noninteractive apt-get install -y -qq debootstrap >/dev/null
  debootstrap --variant=minbase bookworm "$root.pristine" http://deb.debian.org/debian >"$root.debootstrap.log" 2>&1 \
    || { echo "debootstrap failed, see $root.debootstrap.log"; exit 2; }
fi
rm -rf "$root"; cp -a "$root.pristine" "$root"
mount_in proc /proc -t proc
mount_in /dev /dev --bind
mount_in /dev/pts /dev/pts --bind
mount_in tmpfs /dev/shm -t tmpfs
mount_in tmpfs /run -t tmpfs
cp /etc/resolv.conf "$root/etc/resolv.conf"

# What the check itself needs (a display and a way to click); not the package's.
in_root apt-get update -qq >/dev/null
DEBIAN_FRONTEND=noninteractive in_root apt-get install -y -qq --no-install-recommends xvfb xauth xdotool x11-utils \
  >"$root.tools.log" 2>&1 || { echo "the check's tools did not install, see $root.tools.log"; exit 2; }
in_root useradd -m -u 4242 -s /bin/sh tester
mkdir -p "$root/run/user/4242"; chown 4242:4242 "$root/run/user/4242"; chmod 700 "$root/run/user/4242"

cp "$deb" "$root/tmp/"
name=$(basename "$deb")
DEBIAN_FRONTEND=noninteractive in_root apt-get install -y -q "/tmp/$name" >"$root.install.log" 2>&1
check "apt install ./$name in a fresh Debian 12" '[ $? -eq 0 ]'
grep -E '^(The following NEW|Need to get)' -A0 "$root.install.log" | sed 's/^/  apt: /'
in_root dpkg -L velmoria >"$root.files"
check "the package lays out /usr/bin/velmoria" 'in_root test -x /usr/bin/velmoria'

# Start from the desktop entry, as the desktop would: its Exec line, as the user.
exec_line=$(sed -n 's/^Exec=//p' "$root/usr/share/applications/velmoria.desktop")
check "the desktop entry names the installed player ($exec_line)" '[ "$exec_line" = /usr/bin/velmoria ]'
bash "$here/listserver/listserver.sh" start "$world" "$port" >/dev/null
check "the demo list server runs on 127.0.0.1:$port" '[ $? -eq 0 ]'
chroot "$root" Xvfb :77 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
sleep 2
touch "$root/tmp/before"; sleep 1
as_user $exec_line >"$root/tmp/player.out" 2>"$root/tmp/player.err" &
player=$!
title='^Velmoria - Rare KLX Player$'
win=""
for _ in $(seq 150); do
  win=$(as_user xdotool search --onlyvisible --name "$title" 2>/dev/null | head -1)
  [ -n "$win" ] && break; sleep 0.2
done
check "the main window shows" '[ -n "$win" ]'
sleep 8   # the channel list loads after the window
listeners() { curl -s "http://127.0.0.1:$port/status-json.xsl" | python3 -c '
import json,sys
s=json.load(sys.stdin)["icestats"].get("source",[]); s=s if isinstance(s,list) else [s]
print(sum(x.get("listeners",0) for x in s if x.get("listenurl","").endswith("/streams/radio1.mp3")))'; }
# "Canada - Maple Classics" (radio1.mp3), where the demo page shows it in the window.
as_user xdotool mousemove --window "$win" "${VELMORIA_CHECK_LINK_X:-640}" "${VELMORIA_CHECK_LINK_Y:-219}" click 1
playing=0
for _ in $(seq 50); do [ "$(listeners)" -ge 1 ] && { playing=1; break; }; sleep 0.2; done
check "a click on the first channel plays it (the server counts a listener)" '[ $playing -eq 1 ]'
sleep 3
pkill -TERM -P "$player" 2>/dev/null
wait "$player" 2>/dev/null; player=""
written=$(cd "$root" && find . -xdev -newer tmp/before -type f \
  ! -path './proc/*' ! -path './dev/*' ! -path './run/*' ! -path './tmp/*' \
  ! -path './home/tester/.config/*' ! -path './home/tester/.cache/*' ! -path './home/tester/.local/*' | head -20)
check "nothing written outside the user's XDG folders${written:+: $written}" '[ -z "$written" ]'
echo "  the user's files: $(cd "$root/home/tester" && find . -type f | wc -l) under $(cd "$root/home/tester" && ls -A | tr '\n' ' ')"

# Removal: none of the package's files is left, nor anything else of it outside the home.
in_root dpkg -r velmoria >"$root.remove.log" 2>&1
check "dpkg -r velmoria" '[ $? -eq 0 ]'
left=""
while read -r f; do [ "$f" = /. ] && continue; [ -e "$root$f" ] && [ ! -d "$root$f" ] && left="$left $f"; done <"$root.files"
check "no file of the package is left${left:+:$left}" '[ -z "$left" ]'
others=$(cd "$root" && find . -xdev \( -iname '*velmoria*' -o -iname '*wexmoor*' -o -iname 'dorvik*' \) \
  ! -path './proc/*' ! -path './home/tester/*' ! -path './tmp/*' ! -path './var/cache/apt/*' | head)
check "nothing of it anywhere but the user's home${others:+: $others}" '[ -z "$others" ]'
exit $fail
