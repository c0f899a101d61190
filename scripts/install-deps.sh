#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need; only what is missing.
# Uses sudo when not run as root. Safe to run again.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  zlib1g-dev libdeflate-dev libcrypto++-dev libssl-dev
  qt6-base-dev libgl1-mesa-dev fonts-dejavu-core
  libgtest-dev libgmock-dev
  libsqlite3-dev libsqlcipher-dev sqlite3 python3
  xvfb xauth x11-utils poppler-utils
  clang libclang-rt-14-dev
  desktop-file-utils appstream dpkg-dev file man-db
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
