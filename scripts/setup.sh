#!/usr/bin/env bash
# Installs what kerb needs to build and test on Debian 12. Safe to run again.
set -euo pipefail

packages=(build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
          libgtest-dev libgmock-dev googletest libbenchmark-dev
          libsqlite3-dev sqlite3 libssl-dev libfmt-dev nlohmann-json3-dev libglm-dev libcli11-dev
          libsdl2-dev libepoxy-dev libstb-dev fonts-dejavu-core xvfb xauth
          help2man dpkg-dev file libbullet-dev)
# The window: SDL2, OpenGL 3.3 through libepoxy, Dear ImGui, stb (PNG pictures); Xvfb and
# Mesa's software OpenGL let tests and CI draw without a screen.
packages+=(libsdl2-dev libepoxy-dev libgl-dev libimgui-dev libstb-dev
           xvfb xauth mesa-utils libgl1-mesa-dri imagemagick)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    echo "setup: installing ${missing[*]}"
    sudo=""
    [[ $(id -u) -ne 0 ]] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
fi
