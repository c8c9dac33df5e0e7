#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those still missing.
# Usage: scripts/install-deps.sh [extra package ...]
set -euo pipefail

# xvfb, openbox and xdotool: one test runs the program's windows on a private X display with a
# window manager and drives them with real X input.
packages=(cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev qt6-base-dev libasound2-dev ccache
          xvfb openbox xdotool "$@")

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "Please install as root: ${missing[*]}" >&2; exit 1; }
  sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
# Another apt-get or dpkg may hold the package lock, as the automatic upgrades of a freshly
# booted machine do: wait for it rather than fail at once.
echo "(If another apt-get or dpkg holds the package lock, this waits up to 10 minutes for it.)"
apt_get=($sudo apt-get -o DPkg::Lock::Timeout=600)
if ! "${apt_get[@]}" install -y --no-install-recommends "${missing[@]}"; then
  "${apt_get[@]}" update
  "${apt_get[@]}" install -y --no-install-recommends "${missing[@]}"
fi
