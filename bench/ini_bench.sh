#!/usr/bin/env bash
# config.ini benchmark: the launcher reading a config.ini of many keys, against python3's
# configparser reading the same bytes and a plain read of them (cat), all in the same run.
#
#   document      IniDocument::load of the file (bench/ini_load_bench.cpp)
#   boot          what a direct boot reads before the game starts: load_game_config, then
#                 scan_save_slots, each of which loads the file
#   configparser  python3's configparser.ConfigParser reading the file (no interpolation,
#                 repeated keys allowed), the peer
#   cat           the bytes read and thrown away, the floor
#
# The file has the launcher's [Display] and [Profile] keys and N more keys in [Profile]
# (Key<i>=<i mod 1000>, CRLF lines), so every line joins the section the launcher looks in.
# Each side runs as a process of its own, in an order that rotates from round to round; the
# summary gives the median wall time of each side, the ratios of the launcher's sides to the
# peer's (medians of the paired rounds) and the peak resident memory of each side (GNU time).
#
# Usage: bench/ini_bench.sh [--keys "50000 1000000"] [--rounds N]
# It builds what it measures in build-bench/ and is not part of the test suite.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
keys="50000 1000000"
rounds=5
while [ $# -gt 0 ]; do
  case "$1" in
    --keys) keys="$2"; shift 2 ;;
    --rounds) rounds="$2"; shift 2 ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
done

build="$root/build-bench"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELLOMAR_BENCH=ON \
  -DVELLOMAR_TESTS=OFF >&2
cmake --build "$build" -j3 --target ini_load_bench >&2
bench="$build/bench/ini_load_bench"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Runs one side; prints "<seconds> <peak KiB>".
run_side() {
  local side="$1" game="$2" start end
  start=$(date +%s%N)
  case "$side" in
    document) /usr/bin/time -f %M -o "$work/peak" "$bench" document "$game/config.ini" >/dev/null ;;
    boot) /usr/bin/time -f %M -o "$work/peak" "$bench" boot "$game" >/dev/null ;;
    configparser)
      /usr/bin/time -f %M -o "$work/peak" python3 -c '
import configparser, sys
parser = configparser.ConfigParser(interpolation=None, strict=False)
parser.read(sys.argv[1], encoding="utf-8")
print(sum(len(parser[name]) for name in parser.sections()))' "$game/config.ini" >/dev/null ;;
    cat) /usr/bin/time -f %M -o "$work/peak" cat "$game/config.ini" >/dev/null ;;
  esac
  end=$(date +%s%N)
  echo "$(( (end - start) / 1000 ))e-6 $(cat "$work/peak")"
}

sides=(document boot configparser cat)
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
for n in $keys; do
  game="$work/game-$n"
  mkdir -p "$game"
  python3 - "$n" "$game/config.ini" <<'PY'
import sys
count = int(sys.argv[1])
with open(sys.argv[2], "w", newline="") as out:
    out.write("[Display]\r\nWidth=1280\r\nHeight=720\r\n[Profile]\r\nSaveSlot=2\r\nSlot2Name=Kim\r\n")
    for i in range(count):
        out.write(f"Key{i}={i % 1000}\r\n")
PY
  "$bench" boot "$game" | grep -q "width=1280 slot=2 name=Kim" || {
    echo "the launcher did not read the file's values" >&2
    exit 1
  }
  : >"$work/results-$n"
  for round in $(seq 1 "$rounds"); do
    for i in "${!sides[@]}"; do
      side="${sides[$(( (i + round) % ${#sides[@]} ))]}"
      echo "$round $side $(run_side "$side" "$game")" >>"$work/results-$n"
    done
  done
  python3 - "$n" "$(stat -c %s "$game/config.ini")" "$work/results-$n" <<'PY'
import statistics, sys
count, size, path = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
rows = [line.split() for line in open(path)]
times, peaks = {}, {}
for round_, side, seconds, peak in rows:
    times.setdefault(side, {})[round_] = float(seconds)
    peaks[side] = max(peaks.get(side, 0), int(peak))
print(f"{count} keys, {size / 1e6:.1f} MB, {len(times['boot'])} rounds")
for side in ("document", "boot", "configparser", "cat"):
    print(f"  {side:13} median {statistics.median(times[side].values()):8.3f} s"
          f"   peak {peaks[side] / 1024:7.1f} MiB")
for side in ("document", "boot"):
    ratios = [times[side][r] / times["configparser"][r] for r in times[side]]
    print(f"  {side} / configparser: median {statistics.median(ratios):.2f}"
          f" (min {min(ratios):.2f}, max {max(ratios):.2f})")
PY
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
