#!/usr/bin/env bash
# Installs what is needed (the MinGW-w64 cross compiler, Wine and the Windows libraries, built
# once into a cache outside the work tree) and cross-builds the Windows x64 launcher:
# build-windows/src/main/vellomar-launcher.exe, one file that needs no DLL beside it.
# Build output goes to standard error; the executable's path is printed on standard output.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/setup.sh" --windows
prefixes="$(bash "$root/scripts/windows-libraries.sh")"
cmake -S "$root" -B "$root/build-windows" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DCMAKE_PREFIX_PATH="$prefixes" >&2
cmake --build "$root/build-windows" --target vellomar-launcher -j"$(nproc)" >&2
echo "$root/build-windows/src/main/vellomar-launcher.exe"
