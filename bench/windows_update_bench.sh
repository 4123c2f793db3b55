#!/usr/bin/env bash
# The runtime update of the Windows build under Wine beside the Linux build's, in the same run:
# `vellomar-launcher --update-only` and `wine64 vellomar-launcher.exe --update-only`, each
# installing the same runtime archive from the same python3 http.server on 127.0.0.1 (plain
# http, which both builds accept for this computer) into a fresh game folder of its own. Each
# round also times `wine64 vellomar-launcher.exe --version`, which starts the same program under
# Wine and exits at once: Wine's own start-up cost, so that the ratio can be read fairly.
#
# Each round runs the three one after the other, in an order that rotates from round to round,
# and gives one paired ratio, the Windows run's time divided by the Linux run's, and the same
# ratio with that round's Wine start-up taken off the Windows time. A round counts only when
# both game folders hold the same files byte for byte (diff -r) and the same installed runtime
# record (its installation time aside). The summary shows the median, minimum and maximum of
# the times and ratios, each side's CPU time (user and system) and peak resident memory (GNU
# time; on the Windows side that is Wine's process with the program in it, the Wine server's
# own work not included) and the load average before and after each size.
#
# Wine runs in a prefix of the benchmark's own under /tmp, made once per run (its set-up time is
# printed) and removed at the end. Its server is kept running between the rounds (wineserver
# -p), as Windows itself would be, and one untimed round comes before the timed ones, so no
# round pays for starting Wine's server or its services or for the first loads from disk.
#
# Usage: bench/windows_update_bench.sh [options]
#   --sizes "256"              archive sizes in MiB (default: 256)
#   --rounds N                 rounds per size (default: 5)
#   --launcher PATH            the Linux launcher (default: build/src/main/vellomar-launcher)
#   --windows-launcher PATH    the Windows launcher (default:
#                              build-windows/src/main/vellomar-launcher.exe, made by
#                              scripts/build-windows.sh)
#   --wine PATH                Wine's 64-bit loader (default: /usr/lib/wine/wine64)
#   --work DIR                 working folder; archives already built there are reused (default:
#                              a new temporary folder, removed at the end)
#
# It needs what update_bench.sh needs and wine64 (scripts/setup.sh --windows). It is not part of
# the test suite.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
sizes="256"
rounds=5
launcher="$root/build/src/main/vellomar-launcher"
windows_launcher="$root/build-windows/src/main/vellomar-launcher.exe"
wine=/usr/lib/wine/wine64
work=""

while [ $# -gt 0 ]; do
  case "$1" in
    --sizes) sizes="$2"; shift 2 ;;
    --rounds) rounds="$2"; shift 2 ;;
    --launcher) launcher="$2"; shift 2 ;;
    --windows-launcher) windows_launcher="$2"; shift 2 ;;
    --wine) wine="$2"; shift 2 ;;
    --work) work="$2"; shift 2 ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
done

# shellcheck source=bench/update_bench_common.sh
source "$root/bench/update_bench_common.sh"
require_tools python3 zip sha256sum bsdtar /usr/bin/time
[ -x "$launcher" ] || { echo "no launcher at $launcher (build first, or pass --launcher)" >&2; exit 2; }
[ -f "$windows_launcher" ] ||
  { echo "no Windows launcher at $windows_launcher (run scripts/build-windows.sh)" >&2; exit 2; }
[ -x "$wine" ] || { echo "no wine64 at $wine (run scripts/setup.sh --windows)" >&2; exit 2; }
wineserver="$(dirname "$wine")/wineserver"

make_work_folder
wine_prefix="$(mktemp -d /tmp/vellomar-wine-bench-XXXXXX)"
# Wine's .NET and HTML engines are not needed, and a new prefix would try to fetch them.
export WINEPREFIX="$wine_prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
  stop_loopback_server
  # Only this prefix's server and the programs in it.
  "$wineserver" -k 2>/dev/null || true
  rm -rf "$wine_prefix" "$work/linux" "$work/windows" "$work/side"
  if [ "$keep_work" -eq 0 ]; then rm -rf "$work"; fi
}
trap cleanup EXIT

echo "making the Wine prefix $wine_prefix..." >&2
prefix_start="$(date +%s.%N)"
"$wine" wineboot --init >"$work/wineboot.log" 2>&1
"$wineserver" -w
prefix_seconds="$(awk -v a="$prefix_start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }')"
"$wineserver" -p

build_archives
start_loopback_server

run_side() {  # side report-file
  local side="$1" report="$2"
  fresh_side "$side"
  case "$side" in
    linux) timed_run "$side" "$report" "$work/linux/vellomar-launcher" --update-only ;;
    windows) timed_run "$side" "$report" "$wine" "$work/windows/vellomar-launcher.exe" --update-only ;;
    wine-start)
      timed_run "$side" "$report" "$wine" "$work/windows/vellomar-launcher.exe" --version
      grep -q '^vellomar-launcher ' "$work/side/$side/out" ||
        { echo "wine-start printed no version line" >&2; return 1; }
      ;;
  esac
}

# The installed runtime record without its installation time.
runtime_record() { grep -v '"installed_at"' "$1/.vellomar-runtime.json"; }

same_installation() {
  local linux_game="$work/side/linux/game" windows_game="$work/side/windows/game" game
  for game in "$linux_game" "$windows_game"; do
    [ -f "$game/.vellomar-runtime.json" ] || { echo "no .vellomar-runtime.json in $game" >&2; return 1; }
  done
  diff -rq -x .vellomar-runtime.json "$linux_game" "$windows_game" >&2 &&
    diff <(runtime_record "$linux_game") <(runtime_record "$windows_game") >&2
}

# --- measurements ---------------------------------------------------------------------------
sides=(linux windows wine-start)
summary=()
for size in $sizes; do
  archive_facts "$size"
  write_manifest "$size" "$sha" "$bytes"
  prepare_launcher_copy "$launcher" "$work/linux" vellomar-launcher "$size" "$work/side/linux/game"
  prepare_launcher_copy "$windows_launcher" "$work/windows" vellomar-launcher.exe "$size" \
    "Z:$work/side/windows/game"
  load_before="$(load_average)"
  echo "== $mib MiB, $files files, $rounds rounds; load average before: $load_before" >&2
  # One untimed round first: the first Windows program in a new Wine session starts Wine's own
  # services, and the first update loads the network and hashing libraries from disk.
  for side in "${sides[@]}"; do run_side "$side" "$work/$side.time"; done
  same_installation || { echo "the warm-up installations differ" >&2; exit 1; }
  rm -rf "$work/side"

  declare -A times=() times_all=() peaks=() cpu_all=()
  ratios="" net_ratios=""
  for round in $(seq 1 "$rounds"); do
    # Rotate the order so that no side always meets the same cache and writeback state.
    order=()
    for i in "${!sides[@]}"; do order+=("${sides[$(((i + round - 1) % ${#sides[@]}))]}"); done
    line="round $round:"
    for side in "${order[@]}"; do
      run_side "$side" "$work/$side.time"
      times[$side]="$(wall_seconds "$work/$side.time")"
      line+="  $side $(printf '%.2f' "${times[$side]}") s"
    done
    if ! same_installation; then
      echo "round $round: the Windows build's installation differs from the Linux build's" >&2
      exit 1
    fi
    ratio="$(quotient "${times[windows]}" "${times[linux]}")"
    net_ratio="$(quotient "$(awk -v w="${times[windows]}" -v s="${times[wine-start]}" \
      'BEGIN { print w - s }')" "${times[linux]}")"
    ratios+="$ratio " net_ratios+="$net_ratio "
    for side in "${sides[@]}"; do
      times_all[$side]+="${times[$side]} "
      peaks[$side]+="$(peak_kib "$work/$side.time") "
      cpu_all[$side]+="$(cpu_seconds "$work/$side.time") "
    done
    printf '%s  windows / linux %.2f, without the Wine start %.2f  (trees identical)\n' \
      "$line" "$ratio" "$net_ratio" >&2
    rm -rf "$work/side"
  done
  load_after="$(load_average)"

  summary+=("$mib MiB archive, $files files, $rounds rounds, load average $load_before before and $load_after after")
  for side in "${sides[@]}"; do
    read -r t_median t_min t_max <<<"$(printf '%s\n' ${times_all[$side]} | spread)"
    peak="$(printf '%s\n' ${peaks[$side]} | sort -g | tail -n 1)"
    read -r cpu_median _ <<<"$(printf '%s\n' ${cpu_all[$side]} | spread)"
    summary+=("$(printf '  %-10s median %s s (min %s, max %s); CPU (user + system) median %s s; peak memory %.1f MiB' \
      "$side" "$t_median" "$t_min" "$t_max" "$cpu_median" "$(quotient "$peak" 1024)")")
  done
  read -r r_median r_min r_max <<<"$(printf '%s\n' $ratios | spread)"
  summary+=("  windows / linux per round: median $r_median, min $r_min, max $r_max")
  read -r r_median r_min r_max <<<"$(printf '%s\n' $net_ratios | spread)"
  summary+=("  (windows - wine-start) / linux per round: median $r_median, min $r_min, max $r_max")
  unset times times_all peaks cpu_all
done

echo
cpu_line
echo "Wine: $("$wine" --version), prefix made in $prefix_seconds s"
for line in "${summary[@]}"; do echo "$line"; done
