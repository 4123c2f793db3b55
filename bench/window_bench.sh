#!/usr/bin/env bash
# Window benchmark, under a virtual display of its own (Xvfb, Mesa's software OpenGL), side by
# side in one run with a minimal SDL2 + Dear ImGui window that repaints every 33 ms and draws
# one label (bench/minimal_window.cpp):
#   - idle CPU over 20 s after the start check (goal: at most 1.7 times the minimal window's);
#   - time from start to the first presented frame, median of 10 starts each, taken by a
#     preloaded probe (bench/first_frame_probe.c) that notes the first buffer swap (goal: at
#     most 1.5 times the minimal window's);
#   - the frame body without GL rendering, headless (bench/frame_body_bench.cpp): median and
#     99th percentile, the launcher's busy and idle frames and the minimal window's;
#   - a runtime update of a 256 MiB archive started from the window (auto_update armed)
#     against --update-only of the same archive, from python3's http.server on loopback: the
#     median time until the runtime state file is written and the peak memory (goal: at most
#     1.05 times).
# Under software rendering all drawing costs CPU, so the launcher's fuller frame costs more.
#
# Usage: bench/window_bench.sh [--size-mib N] [--rounds N] [--idle-seconds S] [--starts N]
# It builds what it measures in build-bench/ and is not part of the test suite.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
size=256
extra=()
while [ $# -gt 0 ]; do
  case "$1" in
    --size-mib) size="$2"; shift 2 ;;
    --rounds|--idle-seconds|--starts) extra+=("$1" "$2"); shift 2 ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
done

bash "$root/scripts/setup.sh"
build="$root/build-bench"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELLOMAR_BENCH=ON \
  -DVELLOMAR_TESTS=OFF >&2
cmake --build "$build" -j"$(nproc)" --target vellomar-launcher minimal_window first_frame_probe \
  frame_body_bench >&2

archives="$build/archives"
mkdir -p "$archives"
archive="$archives/runtime-$size.zip"
if [ ! -f "$archive" ]; then
  echo "building a runtime archive of about $size MiB..." >&2
  python3 "$root/bench/make_runtime_archive.py" --size-mib "$size" --tree "$archives/tree" \
    --out "$archive" >&2
  rm -rf "$archives/tree"
fi

python3 "$root/bench/window_bench.py" \
  --launcher "$build/src/main/vellomar-launcher" \
  --minimal "$build/bench/minimal_window" \
  --probe "$build/bench/libfirst_frame_probe.so" \
  --frame-bench "$build/bench/frame_body_bench" \
  --archive "$archive" "${extra[@]}"
