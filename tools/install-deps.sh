#!/usr/bin/env bash
# Installs the Debian 12 packages that building, testing and running Vellico need.
# Safe to run again: packages already present are left alone.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  clang libclang-rt-dev clang-format
  libgtest-dev libgmock-dev libbenchmark-dev
  libsqlite3-dev sqlite3
  qt6-base-dev qt6-multimedia-dev libgl-dev libxcb1-dev
  xvfb openbox xclip x11-utils xdotool trayer imagemagick
  xdg-utils valgrind
  desktop-file-utils appstream groff-base
  libglib2.0-dev libgumbo-dev
  firefox-esr
  pulseaudio
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
