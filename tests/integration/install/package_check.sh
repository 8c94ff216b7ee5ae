#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package as built from this build: Debian's lintian finds no error and no
# warning in it, and it carries its licence, its changelog, its maintainer's address and
# the manual pages of both programs.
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
for program in velmoria dorvik; do
  page=$work/root/usr/share/man/man1/$program.1.gz
  check "a manual page for $program" '[ -s "$page" ] && zcat "$page" | grep -q "^\.SH NAME"'
done
metainfo=$work/root/usr/share/metainfo/org.velmoria.Velmoria.metainfo.xml
check "the metainfo names the licence" 'grep -q "<project_license>GPL-3.0-or-later</project_license>" "$metainfo"'
check "and passes appstreamcli validate --no-net" 'appstreamcli validate --no-net "$metainfo" >"$work/appstream.log" 2>&1'
exit $fail
