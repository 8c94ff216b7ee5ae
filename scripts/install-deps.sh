#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what the build, the tests and the demo need, and nothing when it is all there.
set -euo pipefail
pkgs=(
  cmake g++ pkg-config make
  qt6-base-dev qt6-webengine-dev libqt6opengl6-dev libgl-dev
  qt6-httpserver-dev qt6-websockets-dev libqt6sql6-sqlite
  libmpv-dev mpv libavformat-dev libtag1-dev ccache
  libgtest-dev libbenchmark-dev
  xvfb xauth x11-utils xdotool libx11-dev
  dbus-daemon playerctl
  ffmpeg icecast2 curl tinyproxy openssl
  valgrind imagemagick
  pulseaudio pulseaudio-utils
  clang libclang-rt-14-dev
  librsvg2-bin fonts-dejavu-core
  shared-mime-info desktop-file-utils xdg-utils libglib2.0-bin appstream dpkg-dev
  trayer dbus
  lintian
  nginx-light systemd iso-codes iso-flags-png-320x240
  goodvibes gstreamer1.0-plugins-good gstreamer1.0-pulseaudio
)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  echo "installing: ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  # The proxy tests start their own tinyproxy; the package's system service is not wanted.
  if [[ " ${missing[*]} " == *" tinyproxy "* ]] && command -v systemctl >/dev/null 2>&1; then
    "${sudo_cmd[@]}" systemctl disable --now tinyproxy >/dev/null 2>&1 || true
  fi
  # Likewise nginx: the export's tests start their own on a port of their own.
  if [[ " ${missing[*]} " == *" nginx-light "* ]] && command -v systemctl >/dev/null 2>&1; then
    "${sudo_cmd[@]}" systemctl disable --now nginx >/dev/null 2>&1 || true
  fi
fi
