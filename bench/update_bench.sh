#!/usr/bin/env bash
# Runtime update benchmark: `vellomar-launcher --update-only` installing a runtime archive into
# a fresh game folder, against the manual pipeline `curl -o` + `sha256sum` + `unzip -o` on the
# same archive, in the same run, both fetching from python3's http.server on loopback.
#
# For each archive size it prints the median wall time of both, their ratio (launcher divided
# by pipeline: at most 1.0 is the goal, since the launcher digests while it downloads instead
# of reading the file back), the smallest and largest of the paired ratios (the launcher's time
# divided by the pipeline's time of the same round, so a round the whole machine ran slow in
# counts against neither side), each round's paired ratio, and the launcher's peak resident
# memory, which should not grow with the archive.
#
# Usage: bench/update_bench.sh [options]
#   --sizes "256 1024"   archive sizes in MiB (default: 256 1024)
#   --rounds N           timed runs of each side per size, alternating who goes first (default 3)
#   --launcher PATH      the launcher to measure (default: build/src/main/vellomar-launcher)
#   --work DIR           working folder; archives already built there are reused (default: a
#                        new temporary folder, removed at the end)
#   --peer-only          time the manual pipeline only (for checking the script itself)
#
# It needs python3, zip, unzip, curl, sha256sum and GNU time (/usr/bin/time); scripts/setup.sh
# installs them. It is not part of the test suite.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
sizes="256 1024"
rounds=3
launcher="$root/build/src/main/vellomar-launcher"
work=""
peer_only=0

while [ $# -gt 0 ]; do
  case "$1" in
    --sizes) sizes="$2"; shift 2 ;;
    --rounds) rounds="$2"; shift 2 ;;
    --launcher) launcher="$2"; shift 2 ;;
    --work) work="$2"; shift 2 ;;
    --peer-only) peer_only=1; shift ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
done

for tool in python3 zip unzip curl sha256sum /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "missing tool: $tool (run scripts/setup.sh)" >&2; exit 2; }
done
if [ "$peer_only" -eq 0 ] && [ ! -x "$launcher" ]; then
  echo "no launcher at $launcher (build first, or pass --launcher)" >&2
  exit 2
fi

keep_work=1
if [ -z "$work" ]; then
  work="$(mktemp -d "${TMPDIR:-/tmp}/vellomar-bench-XXXXXX")"
  keep_work=0
fi
mkdir -p "$work/www"
work="$(cd "$work" && pwd)"

server_pid=""
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; fi
  rm -rf "$work/launcher" "$work/game" "$work/peer"
  if [ "$keep_work" -eq 0 ]; then rm -rf "$work"; fi
}
trap cleanup EXIT

# --- archives -------------------------------------------------------------------------------
for size in $sizes; do
  archive="$work/www/runtime-$size.zip"
  if [ ! -f "$archive" ]; then
    echo "building a runtime archive of about $size MiB..." >&2
    python3 "$root/bench/make_runtime_archive.py" --size-mib "$size" --tree "$work/tree-$size" \
      --out "$archive" >&2
    rm -rf "$work/tree-$size"
  fi
done

# --- loopback server ------------------------------------------------------------------------
python3 -u -m http.server --bind 127.0.0.1 --directory "$work/www" 0 \
  >"$work/server.log" 2>"$work/server.err" &
server_pid=$!
port=""
for _ in $(seq 1 100); do
  port="$(sed -n 's/.*port \([0-9]*\).*/\1/p' "$work/server.log" | head -n 1)"
  [ -n "$port" ] && break
  sleep 0.05
done
[ -n "$port" ] || { echo "the loopback server did not start" >&2; exit 1; }
base="http://127.0.0.1:$port"

# --- helpers --------------------------------------------------------------------------------
# Seconds of wall time and peak resident kilobytes from a GNU time -v report.
wall_seconds() {
  sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$1" |
    awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; print s }'
}
peak_kib() { sed -n 's/.*Maximum resident set size (kbytes): //p' "$1"; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

prepare_launcher() {  # size sha256 bytes
  local size="$1" sha="$2" bytes="$3"
  rm -rf "$work/launcher"
  mkdir -p "$work/launcher"
  cp "$launcher" "$work/launcher/vellomar-launcher"
  cat >"$work/www/manifest-$size.json" <<EOF
{
  "schema": 1,
  "updated_at": "2025-01-01T00:00:00+00:00",
  "changelog": "update benchmark",
  "launcher": { "linux_x64": null, "windows_x64": null },
  "runtime": {
    "version": "9.$size.0",
    "url": "$base/runtime-$size.zip",
    "sha256": "$sha",
    "size": $bytes,
    "filename": "runtime-$size.zip"
  }
}
EOF
  cat >"$work/launcher/launcher.json" <<EOF
{
  "skip_launcher": false,
  "auto_update": false,
  "skip_videos": false,
  "manifest_url": "$base/manifest-$size.json",
  "wine_binary": "",
  "game_dir": "$work/game"
}
EOF
}

run_launcher() {  # report-file; prints nothing, fails with the launcher's last error line
  rm -rf "$work/game"
  mkdir -p "$work/game"
  sync
  if ! /usr/bin/time -v -o "$1" "$work/launcher/vellomar-launcher" --update-only \
    >"$work/launcher.out" 2>"$work/launcher.err"; then
    echo "launcher --update-only failed: $(tail -n 1 "$work/launcher.err")" >&2
    return 1
  fi
}

run_peer() {  # size sha256 report-file
  local size="$1" sha="$2"
  rm -rf "$work/peer"
  mkdir -p "$work/peer/game"
  sync
  /usr/bin/time -v -o "$3" bash -c '
    set -euo pipefail
    curl -sS --fail -o "$1/runtime.zip" "$2"
    echo "$3  $1/runtime.zip" | sha256sum -c --quiet
    unzip -q -o "$1/runtime.zip" -d "$1/game"
  ' peer "$work/peer" "$base/runtime-$size.zip" "$sha"
}

# The launcher's installation must hold the same files as unzip's (plus its state file).
check_same_tree() {
  if [ ! -f "$work/game/.vellomar-runtime.json" ]; then
    echo "launcher left no .vellomar-runtime.json" >&2
    return 1
  fi
  diff -rq -x .vellomar-runtime.json "$work/game" "$work/peer/game" >&2
}

# --- measurements ---------------------------------------------------------------------------
status=0
results=()
round_lines=()
for size in $sizes; do
  archive="$work/www/runtime-$size.zip"
  bytes="$(stat -c %s "$archive")"
  sha="$(sha256sum "$archive" | cut -d' ' -f1)"
  [ "$peer_only" -eq 1 ] || prepare_launcher "$size" "$sha" "$bytes"

  launcher_times=()
  launcher_peaks=()
  peer_times=()
  paired=()
  for round in $(seq 1 "$rounds"); do
    round_launcher=""
    round_peer=""
    for side in launcher peer; do
      # Alternate which side runs first so neither always meets a warmer cache.
      if [ $((round % 2)) -eq 0 ]; then side=$([ "$side" = launcher ] && echo peer || echo launcher); fi
      if [ "$side" = peer ]; then
        run_peer "$size" "$sha" "$work/peer.time"
        round_peer="$(wall_seconds "$work/peer.time")"
        peer_times+=("$round_peer")
      elif [ "$peer_only" -eq 0 ]; then
        if run_launcher "$work/launcher.time"; then
          round_launcher="$(wall_seconds "$work/launcher.time")"
          launcher_times+=("$round_launcher")
          launcher_peaks+=("$(peak_kib "$work/launcher.time")")
        else
          status=1
        fi
      fi
    done
    if [ -n "$round_launcher" ] && [ -n "$round_peer" ]; then
      paired+=("$(awk -v l="$round_launcher" -v p="$round_peer" 'BEGIN { printf "%.2f", l / p }')")
    fi
    if [ "$peer_only" -eq 0 ] && [ "$status" -eq 0 ] && ! check_same_tree; then
      echo "the launcher's installation differs from unzip's" >&2
      status=1
    fi
    [ "$status" -eq 0 ] || break
  done

  mib="$(awk -v b="$bytes" 'BEGIN { printf "%.1f", b / 1048576 }')"
  peer_median="$(printf '%s\n' "${peer_times[@]}" | median)"
  if [ "${#launcher_times[@]}" -gt 0 ] && [ "$status" -eq 0 ]; then
    launcher_median="$(printf '%s\n' "${launcher_times[@]}" | median)"
    peak="$(printf '%s\n' "${launcher_peaks[@]}" | sort -g | tail -n 1)"
    low="$(printf '%s\n' "${paired[@]}" | sort -g | head -n 1)"
    high="$(printf '%s\n' "${paired[@]}" | sort -g | tail -n 1)"
    results+=("$(awk -v s="$size" -v m="$mib" -v l="$launcher_median" -v p="$peer_median" -v k="$peak" \
      -v lo="$low" -v hi="$high" \
      'BEGIN { printf "%6s MiB  %9s MiB  %10.2f  %11.2f  %6.2f  %6.2f  %6.2f  %10.1f MiB", s, m, l, p, l / p, lo, hi, k / 1024 }')")
    round_lines+=("$(printf '%6s MiB  paired ratio by round: %s' "$size" "${paired[*]}")")
  else
    results+=("$(awk -v s="$size" -v m="$mib" -v p="$peer_median" \
      'BEGIN { printf "%6s MiB  %9s MiB  %10s  %11.2f  %6s  %6s  %6s  %14s", s, m, "-", p, "-", "-", "-", "-" }')")
  fi
done

echo
echo "  target      archive    launcher s   pipeline s   ratio     min     max   launcher peak"
for line in "${results[@]}"; do echo "$line"; done
echo "(ratio: launcher median / pipeline median; min, max: of the paired ratios of the rounds)"
for line in "${round_lines[@]}"; do echo "$line"; done
if [ "$peer_only" -eq 1 ]; then
  echo "(pipeline only: the launcher was not measured)"
elif [ "$status" -ne 0 ]; then
  echo "(no launcher figures: its update failed; see the message above)"
fi
exit "$status"
