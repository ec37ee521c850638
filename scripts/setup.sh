#!/usr/bin/env bash
# Installs what the build and the tests need on a Debian machine, only what is
# missing, without questions. Safe to run again.
set -euo pipefail

packages=(
  cmake g++ make pkg-config git
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libgif-dev libpng-dev zlib1g-dev libjpeg62-turbo-dev
  console-data
  libsqlite3-dev
  clang libclang-rt-14-dev
  xvfb xauth xdotool x11-utils libx11-dev
  imagemagick
  python3-vobject khard abook
  desktop-file-utils man-db
  glusterfs-server glusterfs-client fuse3
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
