#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need; skips what is present.
set -euo pipefail
packages=(
  build-essential cmake pkg-config ninja-build
  libmsi-dev libglib2.0-dev msitools gcab cabextract wixl
  libmspack-dev
  zlib1g-dev libgtest-dev libgmock-dev googletest libbenchmark-dev
  openjdk-17-jdk-headless
  chromium iproute2 util-linux binutils
  g++-mingw-w64-i686-posix mingw-w64 binutils-mingw-w64-i686 libz-mingw-w64-dev xvfb
  python3 x11-utils xdotool imagemagick
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
