#!/usr/bin/env bash
# Runtime update benchmark: `vellomar-launcher --update-only` installing a runtime archive into
# a fresh game folder, against three pipelines built from standard Debian tools, all in the
# same run and all fetching the same archive from python3's http.server on loopback. Every side
# verifies the SHA-256 digest before it unpacks anything, unpacks every file, and has what it
# wrote on disk before its time stops (the launcher flushes its own files; each peer ends with
# `sync -f` on its own folder, which flushes that folder's file system and no other):
#
#   unzip     curl -o archive; sha256sum -c; unzip -o archive; sync -f
#   bsdtar    curl | tee archive | openssl dgst -sha256 (one pass); compare; bsdtar -xf archive;
#             sync -f
#   bsdtar-N  the same download, then N bsdtar processes (one per core), each extracting its
#             own share of the files (bench/bsdtar_parallel.sh); sync -f
#
# With --tiny-files N it measures instead an archive of N tiny files (the cost is in the
# entries, not the bytes), the launcher with its default number of extraction workers against
# the same launcher with one (VELLOMAR_EXTRACTION_WORKERS=1, side "launcher-1"), with the peak
# memory of both. With --deep-folders N it measures an archive of 100 small files, each N
# folders deep (the cost is in the names' length), the launcher with its default workers
# against the same launcher with one and with sixteen (sides "launcher-1" and "launcher-16"),
# with the peak memory of each. With --colliding N (an archive whose N files all meet the
# staging names of N + 1 other entries) and --staging-folders SHAPE (folders named like staging
# files; see make_runtime_archive.py for the shapes) it compares the same three sides, with the
# CPU time and peak memory of each; the shapes "long1" and "long10" pass the path limit, and
# there the failure naming the entry is what every side must end with.
#
# Each round runs the four sides one after the other, in an order that rotates from round to
# round, and gives one ratio per peer (launcher time divided by the peer's time in the same
# round); the summary shows the median, minimum and maximum of those ratios per peer. After
# each round the launcher's installation is compared byte for byte with every peer's (diff -r,
# its state file and update lock aside). The launcher's peak resident memory comes from GNU time, and the load
# average is printed before and after each size so that a busy machine shows in the figures.
# What it shares with windows_update_bench.sh (archives, server, timed runs) is in
# update_bench_common.sh.
#
# Usage: bench/update_bench.sh [options]
#   --sizes "256 1024"   archive sizes in MiB (default: 256 1024)
#   --rounds N           rounds per size (default: 5 up to 256 MiB, 3 above)
#   --launcher PATH      the launcher to measure (default: build/src/main/vellomar-launcher)
#   --work DIR           working folder; archives already built there are reused (default: a
#                        new temporary folder, removed at the end)
#   --jobs N             processes of the parallel bsdtar peer (default: nproc)
#   --tiny-files N       the tiny-files comparison above instead of the sized archives
#   --deep-folders N     the deep-folders comparison above instead of the sized archives
#   --colliding N        the colliding staging names above instead of the sized archives
#   --staging-folders S  folders named like staging files (300, long1, long10), likewise
#
# It needs python3, zip, curl, sha256sum, openssl, unzip, bsdtar (libarchive-tools) and GNU
# time (/usr/bin/time); scripts/setup.sh installs them. It is not part of the test suite.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
sizes="256 1024"
rounds=""
launcher="$root/build/src/main/vellomar-launcher"
work=""
jobs="$(nproc)"
tiny=""
deep=""
colliding=""
staging_folders=""
expected_failure=""  # text the launcher's error must hold, for archives it must refuse

while [ $# -gt 0 ]; do
  case "$1" in
    --sizes) sizes="$2"; shift 2 ;;
    --rounds) rounds="$2"; shift 2 ;;
    --launcher) launcher="$2"; shift 2 ;;
    --work) work="$2"; shift 2 ;;
    --jobs) jobs="$2"; shift 2 ;;
    --tiny-files) tiny="$2"; shift 2 ;;
    --deep-folders) deep="$2"; shift 2 ;;
    --colliding) colliding="$2"; shift 2 ;;
    --staging-folders) staging_folders="$2"; shift 2 ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
done

# shellcheck source=bench/update_bench_common.sh
source "$root/bench/update_bench_common.sh"
require_tools python3 zip unzip curl sha256sum openssl bsdtar /usr/bin/time
[ -x "$launcher" ] || { echo "no launcher at $launcher (build first, or pass --launcher)" >&2; exit 2; }

make_work_folder
# The archives measured ("tiny<N>" for the tiny files, "deep<N>" for the deep folders) and the
# sides each is measured against.
if [ -n "$tiny" ]; then
  archives=("tiny$tiny")
  peers=(launcher-1)
elif [ -n "$deep" ]; then
  archives=("deep$deep")
  peers=(launcher-1 launcher-16)
elif [ -n "$colliding" ]; then
  archives=("colliding$colliding")
  peers=(launcher-1 launcher-16)
elif [ -n "$staging_folders" ]; then
  archives=("folders-$staging_folders")
  peers=(launcher-1 launcher-16)
  # The long names pass the path limit: every side must fail on the first of them.
  case "$staging_folders" in
    long*) expected_failure="in the game folder is longer than the system allows" ;;
  esac
else
  read -r -a archives <<<"$sizes"
  peers=(unzip bsdtar "bsdtar-$jobs")
fi
cleanup() {
  stop_loopback_server
  rm -rf "$work/launcher" "$work"/launcher-* "$work/side"
  if [ "$keep_work" -eq 0 ]; then rm -rf "$work"; fi
}
trap cleanup EXIT

if [ -n "$tiny" ]; then
  build_tiny_archive "$tiny"
elif [ -n "$deep" ]; then
  build_deep_archive "$deep"
elif [ -n "$colliding" ]; then
  build_named_archive "colliding$colliding" --colliding "$colliding"
elif [ -n "$staging_folders" ]; then
  build_named_archive "folders-$staging_folders" --staging-folders "$staging_folders"
else
  build_archives
fi
start_loopback_server

# Runs one side into $work/side/<side>/game under GNU time; fails with the side's last line.
run_side() {  # side size sha256 report-file
  local side="$1" size="$2" sha="$3" report="$4"
  local dir="$work/side/$side"
  fresh_side "$side"
  case "$side" in
    launcher)
      timed_run "$side" "$report" "$work/launcher/vellomar-launcher" --update-only
      ;;
    launcher-*)
      timed_run "$side" "$report" env VELLOMAR_EXTRACTION_WORKERS="${side#launcher-}" \
        "$work/$side/vellomar-launcher" --update-only
      ;;
    unzip)
      timed_run "$side" "$report" bash -c '
        set -euo pipefail
        curl -sS --fail -o "$1/runtime.zip" "$2"
        echo "$3  $1/runtime.zip" | sha256sum -c --quiet
        unzip -q -o "$1/runtime.zip" -d "$1/game"
        sync -f "$1"
      ' peer "$dir" "$base/runtime-$size.zip" "$sha"
      ;;
    bsdtar)
      timed_run "$side" "$report" bash -c '
        set -euo pipefail
        digest="$(curl -sS --fail "$2" | tee "$1/runtime.zip" | openssl dgst -sha256 -r | cut -d" " -f1)"
        [ "$digest" = "$3" ] || { echo "digest mismatch: $digest" >&2; exit 1; }
        bsdtar -xf "$1/runtime.zip" -C "$1/game"
        sync -f "$1"
      ' peer "$dir" "$base/runtime-$size.zip" "$sha"
      ;;
    bsdtar-*)
      timed_run "$side" "$report" bash -c '
        set -euo pipefail
        digest="$(curl -sS --fail "$2" | tee "$1/runtime.zip" | openssl dgst -sha256 -r | cut -d" " -f1)"
        [ "$digest" = "$3" ] || { echo "digest mismatch: $digest" >&2; exit 1; }
        "$5" "$1/runtime.zip" "$1/game" "$4"
        sync -f "$1"
      ' peer "$dir" "$base/runtime-$size.zip" "$sha" "$jobs" "$root/bench/bsdtar_parallel.sh"
      ;;
  esac
}

# --- measurements ---------------------------------------------------------------------------
sides=(launcher "${peers[@]}")
summary=()
declare -A times_all=()
for size in "${archives[@]}"; do
  archive_facts "$size"
  write_manifest "$size" "$sha" "$bytes"
  for side in "${sides[@]}"; do
    case "$side" in
      launcher*) prepare_launcher_copy "$launcher" "$work/$side" vellomar-launcher "$size" \
        "$work/side/$side/game" ;;
    esac
  done
  size_rounds="${rounds:-$([ "${size//[!0-9]/}" -le 256 ] || [ -n "$tiny$deep$colliding$staging_folders" ] && echo 5 || echo 3)}"
  load_before="$(load_average)"
  echo "== $mib MiB, $files files, $size_rounds rounds; load average before: $load_before" >&2

  declare -A times=() ratios=() peaks=() cpus=()
  for round in $(seq 1 "$size_rounds"); do
    # Rotate the order so that no side always meets the same cache and writeback state.
    order=()
    for i in "${!sides[@]}"; do order+=("${sides[$(((i + round - 1) % ${#sides[@]}))]}"); done
    line="round $round:"
    for side in "${order[@]}"; do
      run_side "$side" "$size" "$sha" "$work/$side.time"
      times[$side]="$(wall_seconds "$work/$side.time")"
      line+="  $side $(printf '%.2f' "${times[$side]}") s"
      case "$side" in
        launcher*)
          peaks[$side]+="$(peak_kib "$work/$side.time") "
          cpus[$side]+="$(cpu_seconds "$work/$side.time") "
          ;;
      esac
    done
    [ -n "$expected_failure" ] || [ -f "$work/side/launcher/game/.vellomar-runtime.json" ] ||
      { echo "the launcher left no .vellomar-runtime.json" >&2; exit 1; }
    for peer in "${peers[@]}"; do
      if ! diff -rq -x .vellomar-runtime.json -x .vellomar-runtime-update.lock \
        "$work/side/launcher/game" "$work/side/$peer/game" >&2; then
        echo "the launcher's installation differs from the $peer peer's" >&2
        exit 1
      fi
      ratios[$peer]+="$(quotient "${times[launcher]}" "${times[$peer]}") "
      times_all[$size.$peer]+="${times[$peer]} "
    done
    times_all[$size.launcher]+="${times[launcher]} "
    echo "$line  (trees identical)" >&2
    rm -rf "$work/side"
  done
  load_after="$(load_average)"

  summary+=("$mib MiB archive, $files files, $size_rounds rounds, load average $load_before before and $load_after after")
  for side in "${sides[@]}"; do
    read -r t_median t_min t_max <<<"$(printf '%s\n' ${times_all[$size.$side]} | spread)"
    line="$(printf '  %-10s median %s s (min %s, max %s)' "$side" "$t_median" "$t_min" "$t_max")"
    if [ "$side" != launcher ]; then
      read -r r_median r_min r_max <<<"$(printf '%s\n' ${ratios[$side]} | spread)"
      line+="$(printf '; launcher / %s per round: median %s, min %s, max %s' \
        "$side" "$r_median" "$r_min" "$r_max")"
    fi
    if [ -n "${cpus[$side]:-}" ] && [ -n "$colliding$staging_folders" ]; then
      read -r c_median c_min c_max <<<"$(printf '%s\n' ${cpus[$side]} | spread)"
      line+="$(printf '; CPU median %s s (min %s, max %s)' "$c_median" "$c_min" "$c_max")"
    fi
    if [ -n "${peaks[$side]:-}" ]; then
      peak="$(printf '%s\n' ${peaks[$side]} | sort -g | tail -n 1)"
      line+="$(printf '; peak memory %.1f MiB' "$(awk -v k="$peak" 'BEGIN { print k / 1024 }')")"
    fi
    summary+=("$line")
  done
  unset times ratios peaks cpus
done

echo
cpu_line
for line in "${summary[@]}"; do echo "$line"; done
