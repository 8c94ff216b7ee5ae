#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The player installed into a fresh prefix: the layout, the desktop's files valid for the
# desktop's own validators, nothing of the build tree compiled in, and the installed
# player started from a read-only prefix with everything it writes in the XDG folders.
set -u
build=$1 source=$2 access_log=$3 work=$4
fail=0
check() { if eval "$2"; then echo "ok   - $1"; else echo "FAIL - $1"; fail=1; fi; }

rm -rf "$work"; mkdir -p "$work"
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1
check "cmake --install into a fresh prefix" '[ $? -eq 0 ]'
app=$prefix/lib/velmoria
share=$prefix/share

for f in "$app/velmoria" "$app/dorvik"; do
  check "installed: ${f#$prefix/}" '[ -x "$f" ]'
done
check "installed: the media component" '[ -s "$app/components/mediaplayer.so" ]'
check "installed: the resource library" '[ -s "$app/velmoria.rcc" ]'
for p in velmoria dorvik; do
  check "bin/$p leads to the application folder" '[ "$(readlink -f "$prefix/bin/$p")" = "$(readlink -f "$app/$p")" ]'
done

# The desktop's files and their validators.
for entry in velmoria dorvik; do
  f=$share/applications/$entry.desktop
  check "$entry.desktop passes desktop-file-validate" 'desktop-file-validate "$f"'
  exec_program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$f")
  check "$entry.desktop starts $prefix/bin/$entry ($exec_program)" '[ "$exec_program" = "$prefix/bin/$entry" ]'
done
metainfo=$share/metainfo/org.velmoria.Velmoria.metainfo.xml
check "the metainfo passes appstreamcli validate --no-net" 'appstreamcli validate --no-net "$metainfo" >"$work/appstream.log" 2>&1'
sed 's/^/  appstream: /' "$work/appstream.log" | grep -v 'Validation was successful' | head -20
check "the metainfo launches velmoria.desktop" 'grep -q "<launchable type=\"desktop-id\">velmoria.desktop</launchable>" "$metainfo"'

# dorvik's file type: the installed package builds into a mime database that knows *.wxm.
mkdir -p "$work/mime"; cp -r "$share/mime/packages" "$work/mime/"
check "the list-file type builds into a mime database" 'update-mime-database "$work/mime" 2>"$work/mime.log" && grep -q "application/x-wexmoor:\*\.wxm" "$work/mime/globs2"'
check "dorvik.desktop opens the list-file type" 'grep -qx "MimeType=application/x-wexmoor;" "$share/applications/dorvik.desktop"'

# Icons: scalable and the usual sizes, each at its size.
for name in apps/velmoria mimetypes/application-x-wexmoor; do
  check "scalable icon $name" '[ -s "$share/icons/hicolor/scalable/$name.svg" ]'
  for size in 16 22 24 32 48 64 128 256; do
    png=$share/icons/hicolor/${size}x${size}/$name.png
    check "icon $name at $size" '[ "$(identify -format "%wx%h" "$png" 2>/dev/null)" = "${size}x${size}" ]'
  done
done

# No path of the build or source tree in what the programs read at run time (debug
# information may name the sources; it is never read by the running program).
for f in "$app/velmoria" "$app/dorvik" "$app/components/mediaplayer.so"; do
  runpath=$(readelf -d "$f" | grep -E 'RPATH|RUNPATH')
  check "${f#$prefix/}: no run-time library path ($runpath)" '[ -z "$runpath" ]'
  for section in .rodata .data; do
    check "${f#$prefix/}: no build or source path in $section" \
      '! readelf -p $section "$f" 2>/dev/null | grep -qF -e "$build" -e "$source"'
  done
done
check "the resource library names no build path" '! grep -aqF -e "$build" -e "$source" "$app/velmoria.rcc"'

# The installed player from a read-only prefix, as a user without write access to it
# starts it: a fresh home, the XDG variables unset (their defaults below the home).
if ! unshare -m true 2>/dev/null; then
  echo "FAIL - a private mount namespace is needed for the read-only prefix (unshare -m)"
  exit 1
fi
home=$work/home; mkdir -p "$home" "$work/runtime" "$work/cwd"; chmod 700 "$work/runtime"
title='^Velmoria - Rare KLX Player$'
requests() { grep -c 'GET /streams/streamlist11.htm' "$access_log" 2>/dev/null; }
before=$(requests)
touch "$work/before"
cat >"$work/run.sh" <<RUN
set -u
mount --bind "$prefix" "$prefix" && mount -o remount,ro,bind "$prefix" || exit 90
touch "$prefix/probe" 2>/dev/null && exit 91
cd "$work/cwd"
env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME -u XDG_STATE_HOME \
  -u VELMORIA_HKCU_DIR -u VELMORIA_SYSTEM_DIR HOME="$home" XDG_RUNTIME_DIR="$work/runtime" \
  VELMORIA_HKLM_DIR="$work/hklm" "$prefix/bin/velmoria" >"$work/out.log" 2>"$work/err.log" &
pid=\$!
for _ in \$(seq 150); do
  [ "\$(grep -c 'GET /streams/streamlist11.htm' "$access_log" 2>/dev/null)" -gt "$before" ] && break
  sleep 0.2
done
sleep 2
xdotool search --onlyvisible --name '$title' getwindowgeometry 2>/dev/null >"$work/geometry"
kill \$pid; wait \$pid 2>/dev/null
exit 0
RUN
unshare -m bash "$work/run.sh"; status=$?
check "the prefix is read-only for the run ($status)" '[ $status -eq 0 ]'
check "the installed player asks for the channel list" '[ "$(requests)" -gt "$before" ]'
# Without its component the player shows only the unsupported-version message.
check "the main window shows, so the component was found" 'grep -q "Geometry: 802x517" "$work/geometry"'
grep -v '^Sandboxing disabled by user\.$' "$work/err.log" >"$work/err.other"
check "nothing printed to the terminal" '[ ! -s "$work/out.log" ] && [ ! -s "$work/err.other" ]'
sed 's/^/  stderr: /' "$work/err.other" | head -10
check "the browser cache is in the XDG cache folder" '[ -d "$home/.cache/velmoria" ]'
outside=$(find "$home" -mindepth 1 -maxdepth 1 ! -name .config ! -name .cache ! -name .local)
check "nothing in the home outside the XDG folders ($outside)" '[ -z "$outside" ]'
written=$(find "$work" -newer "$work/before" -type f ! -path "$home/*" ! -path "$work/runtime/*" ! -path "$work/hklm/*" \
  ! -name run.sh ! -name out.log ! -name err.log ! -name err.other ! -name geometry)
check "nothing written elsewhere ($written)" '[ -z "$written" ]'

exit $fail
