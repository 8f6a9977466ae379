#!/usr/bin/env bash
# Installs the build tools and libraries this project needs, only those that are missing.
set -euo pipefail
packages=(cmake g++ make ninja-build libreadline-dev libncurses-dev libgtest-dev libgmock-dev
  man-db groff-base nlohmann-json3-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  sudo=""
  [[ $(id -u) -ne 0 ]] && sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
