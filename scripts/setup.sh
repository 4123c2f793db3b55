#!/usr/bin/env bash
# Installs what the project needs to build, run and test on a Debian machine.
# Safe to run again: it installs only what is missing.
# With --windows it also installs the MinGW-w64 cross compiler and Wine, and builds the Windows
# libraries (scripts/windows-libraries.sh, cached outside the work tree).
set -euo pipefail
windows=false
[ "${1:-}" = "--windows" ] && windows=true

packages=(
  # toolchain
  g++ cmake make pkg-config
  # libraries
  libgtest-dev nlohmann-json3-dev libcurl4-openssl-dev libssl-dev libzip-dev
  # deflate decoding and CRC-32: ISA-L where it exists, zlib as the fallback
  libisal-dev zlib1g-dev
  # the window: SDL2, Dear ImGui (with its backends' sources and stb), OpenGL, Mesa's drivers
  libsdl2-dev libimgui-dev libstb-dev libgl-dev libgl1-mesa-dri
  # data embedded at build time
  ca-certificates fonts-dejavu-core
  # test and benchmark tools: archives, local servers, certificates, the peer pipelines
  zip unzip python3 openssl curl time libarchive-tools
  # window tests and benchmark: a virtual display, its authority, input and screenshots
  xvfb xauth xdotool imagemagick
  # the locale sources a test builds a comma-decimal locale from
  locales
  # the power-cut test: XFS images and the shutdown that stops a file system without its log
  # (mkfs.ext4, losetup and mount come with the base system); strace stops the launcher at a
  # chosen system call
  xfsprogs strace
)
if $windows; then
  packages+=(
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix libz-mingw-w64-dev wine64
    # Wine's preloader keeps the fixed addresses a Windows process needs (its shared user data
    # page among them) free before anything else lands there; without it a process start now
    # and then fails ("failed to map the shared user data"), and CreateProcess says
    # ERROR_INTERNAL_ERROR. `script` (bsdutils) lends the console tests a terminal.
    wine64-preloader bsdutils
    # Debian's source packages of the Linux build's libraries, fetched at the same versions
    dpkg-dev xz-utils libsdl2-dev libimgui-dev libstb-dev googletest
  )
fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
if [ ${#missing[@]} -ne 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing: ${missing[*]}" >&2
  $sudo apt-get update >&2
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}" >&2
fi

if $windows; then
  bash "$(dirname "${BASH_SOURCE[0]}")/windows-libraries.sh" >/dev/null
fi
