#!/usr/bin/env bash
# Installs what is needed, builds the launcher and runs it with the given arguments.
# Build output goes to standard error so the launcher's own output stays clean.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >&2
cmake --build "$root/build" --target vellomar-launcher -j"$(nproc)" >&2
exec "$root/build/src/main/vellomar-launcher" "$@"
