#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package as built from this build: Debian's lintian finds no error and no
# warning in it, and it carries its licence, its changelog, its maintainer's address and
# the manual pages of its programs; the list server with its systemd user units.
set -u
build=$1 source=$2 work=$3
fail=0
check() { if eval "$2"; then echo "ok   - $1"; else echo "FAIL - $1"; fail=1; fi; }

rm -rf "$work"; mkdir -p "$work/root"
cpack --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1
check "cpack builds the package" '[ $? -eq 0 ]'
deb=$(ls "$work"/velmoria_*.deb 2>/dev/null | head -1)
check "the package is there ($deb)" '[ -s "$deb" ]'
[ -s "$deb" ] || { sed 's/^/  cpack: /' "$work/cpack.log" | tail -20; exit 1; }
dpkg-deb -x "$deb" "$work/root"
doc=$work/root/usr/share/doc/velmoria

lintian --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1
status=$?
check "lintian finds no error and no warning ($status)" '[ $status -eq 0 ]'
grep -v '^running with root privileges' "$work/lintian.log" | sed 's/^/  lintian: /' | head -30

check "a machine-readable copyright file" \
  '[ "$(head -1 "$doc/copyright")" = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ]'
check "which licenses everything under GPL-3.0-or-later" \
  'grep -qx "Files: \*" "$doc/copyright" && grep -qx "License: GPL-3+" "$doc/copyright"'
check "the licence text beside the sources is the GPL 3" \
  'cmp -s "$source/LICENSE" /usr/share/common-licenses/GPL-3'
version=$(dpkg-deb -f "$deb" Version)
check "the changelog's latest entry is the package's version ($version)" \
  '[ "$(zcat "$doc/changelog.Debian.gz" | head -1)" = "velmoria ($version) unstable; urgency=medium" ]'
maintainer=$(dpkg-deb -f "$deb" Maintainer)
check "a maintainer address off this machine ($maintainer)" \
  '! printf "%s" "$maintainer" | grep -qiE "@(localhost|127\.|\[)|@[^.>]*>"'
for program in velmoria dorvik velmoria-listserver; do
  page=$work/root/usr/share/man/man1/$program.1.gz
  check "a manual page for $program" '[ -s "$page" ] && zcat "$page" | grep -q "^\.SH NAME"'
done
# The list server and its user units: a socket on the player's list server endpoint,
# enabled for every user, that starts the installed program on the first request.
units=$work/root/usr/lib/systemd/user
check "the list server is on the path" '[ -x "$work/root/usr/bin/velmoria-listserver" ]'
check "its user socket listens on the player's list server endpoint" \
  'grep -qx "ListenStream=127.0.0.1:${VELMORIA_LIST_SERVER_PORT:-18311}" "$units/velmoria-listserver.socket"'
check "its service serves with the installed program" \
  'grep -qx "ExecStart=/usr/bin/velmoria-listserver serve" "$units/velmoria-listserver.service"'
check "the socket is enabled for every user" \
  '[ "$(readlink "$units/sockets.target.wants/velmoria-listserver.socket")" = ../velmoria-listserver.socket ]'
check "the package depends on the SQLite driver of the catalogue" \
  'dpkg-deb -f "$deb" Depends | grep -q "libqt6sql6-sqlite"'
# systemd's own check of the units, the service naming the program as unpacked here.
mkdir -p "$work/units" "$work/runtime"; chmod 700 "$work/runtime"
cp "$units"/velmoria-listserver.socket "$units"/velmoria-listserver.service "$work/units/"
sed -i "s|^ExecStart=/usr/bin/|ExecStart=$work/root/usr/bin/|" "$work/units/velmoria-listserver.service"
check "systemd-analyze verifies the units" \
  'XDG_RUNTIME_DIR="$work/runtime" systemd-analyze --user --man=no verify "$work/units/velmoria-listserver.socket" "$work/units/velmoria-listserver.service" >"$work/units.log" 2>&1'
sed 's/^/  systemd-analyze: /' "$work/units.log" | head -10
metainfo=$work/root/usr/share/metainfo/org.velmoria.Velmoria.metainfo.xml
check "the metainfo names the licence" 'grep -q "<project_license>GPL-3.0-or-later</project_license>" "$metainfo"'
check "and passes appstreamcli validate --no-net" 'appstreamcli validate --no-net "$metainfo" >"$work/appstream.log" 2>&1'
exit $fail
