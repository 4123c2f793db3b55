# shellcheck shell=bash disable=SC2034,SC2154  # the variables are the sourcing script's
# Sourced by update_bench.sh and windows_update_bench.sh, not run on its own: the working
# folder, the runtime archives, the loopback server that serves them, the manifest and
# launcher.json a launcher copy reads, the timed runs and the helpers that read GNU time's
# reports and sum up paired ratios. The sourcing script sets `root`, `sizes` and `work` (empty
# for a new temporary folder) first.

require_tools() {  # tool...
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "missing tool: $tool (run scripts/setup.sh)" >&2; exit 2; }
  done
}

# Makes $work (a new temporary folder when none was given; keep_work says whether it stays).
make_work_folder() {
  keep_work=1
  if [ -z "$work" ]; then
    work="$(mktemp -d "${TMPDIR:-/tmp}/vellomar-bench-XXXXXX")"
    keep_work=0
  fi
  mkdir -p "$work/www"
  work="$(cd "$work" && pwd)"
}

# Builds $work/www/runtime-<size>.zip for every size not built there yet.
build_archives() {
  local size archive
  for size in $sizes; do
    archive="$work/www/runtime-$size.zip"
    if [ ! -f "$archive" ]; then
      echo "building a runtime archive of about $size MiB..." >&2
      python3 "$root/bench/make_runtime_archive.py" --size-mib "$size" --tree "$work/tree-$size" \
        --out "$archive" >&2
      rm -rf "$work/tree-$size"
    fi
  done
}

# Builds $work/www/runtime-tiny<N>.zip, an archive of N tiny files, unless it is there.
build_tiny_archive() {  # N
  local archive="$work/www/runtime-tiny$1.zip"
  if [ ! -f "$archive" ]; then
    echo "building a runtime archive of $1 tiny files..." >&2
    python3 "$root/bench/make_runtime_archive.py" --tiny-files "$1" --tree "$work/tree-tiny$1" \
      --out "$archive" >&2
    rm -rf "$work/tree-tiny$1"
  fi
}

# Builds $work/www/runtime-<label>.zip with make_runtime_archive.py's options, unless it is
# there.
build_named_archive() {  # label option...
  local label="$1" archive="$work/www/runtime-$1.zip"
  shift
  if [ ! -f "$archive" ]; then
    echo "building the runtime archive $label..." >&2
    python3 "$root/bench/make_runtime_archive.py" "$@" --out "$archive" >&2
  fi
}

# Builds $work/www/runtime-deep<N>.zip, 100 files N folders deep, unless it is there.
build_deep_archive() {  # N
  local archive="$work/www/runtime-deep$1.zip"
  if [ ! -f "$archive" ]; then
    echo "building a runtime archive of 100 files $1 folders deep..." >&2
    python3 "$root/bench/make_runtime_archive.py" --deep-folders "$1" --out "$archive" >&2
  fi
}

# python3's http.server on 127.0.0.1 over $work/www; sets server_pid, port and base.
server_pid=""
start_loopback_server() {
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
}

stop_loopback_server() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; fi
  server_pid=""
}

# Sets archive, bytes, files, sha and mib for the archive of one size (or "tiny<N>", "deep<N>",
# another label).
archive_facts() {  # size
  archive="$work/www/runtime-$1.zip"
  bytes="$(stat -c %s "$archive")"
  files="$(bsdtar -tvf "$archive" | grep -vc '^d')"
  sha="$(sha256sum "$archive" | cut -d' ' -f1)"
  mib="$(awk -v b="$bytes" 'BEGIN { printf "%.1f", b / 1048576 }')"
}

# The release manifest of one size (or "tiny<N>", "deep<N>"): that archive as the runtime, no launcher
# build.
write_manifest() {  # size sha256 bytes
  local size="$1" sha="$2" bytes="$3"
  local version="9.${size//[!0-9]/}.0"
  cat >"$work/www/manifest-$size.json" <<EOF
{
  "schema": 1,
  "updated_at": "2025-01-01T00:00:00+00:00",
  "changelog": "update benchmark",
  "launcher": { "linux_x64": null, "windows_x64": null },
  "runtime": {
    "version": "$version",
    "url": "$base/runtime-$size.zip",
    "sha256": "$sha",
    "size": $bytes,
    "filename": "runtime-$size.zip"
  }
}
EOF
}

# A copy of a launcher in a folder of its own, with the launcher.json beside it that points it
# at one size's manifest and a game folder (given as the launcher's own system spells it).
prepare_launcher_copy() {  # program folder file-name size game-dir
  local program="$1" folder="$2" name="$3" size="$4" game_dir="$5"
  rm -rf "$folder"
  mkdir -p "$folder"
  cp "$program" "$folder/$name"
  cat >"$folder/launcher.json" <<EOF
{
  "skip_launcher": false,
  "auto_update": false,
  "skip_videos": false,
  "manifest_url": "$base/manifest-$size.json",
  "wine_binary": "",
  "game_dir": "$game_dir"
}
EOF
}

# An empty $work/side/<side>/game, with earlier writes flushed so they do not slow this run.
fresh_side() {  # side
  rm -rf "$work/side/$1"
  mkdir -p "$work/side/$1/game"
  sync
}

# Runs a command under GNU time with its output in $work/side/<side>/{out,err}; when it fails,
# says so with its last error line and returns 1. With `expected_failure` set (by the sourcing
# script), it is the other way round: the command must fail, with that text in its last line.
timed_run() {  # side report command...
  local side="$1" report="$2" status=0
  shift 2
  /usr/bin/time -v -o "$report" "$@" >"$work/side/$side/out" 2>"$work/side/$side/err" || status=$?
  local last
  last="$(tail -n 1 "$work/side/$side/err")"
  if [ -n "${expected_failure:-}" ]; then
    if [ "$status" -eq 0 ] || [[ "$last" != *"$expected_failure"* ]]; then
      echo "$side did not fail as expected (status $status): ${last:0:200}" >&2
      return 1
    fi
  elif [ "$status" -ne 0 ]; then
    echo "$side failed (status $status): $last" >&2
    return 1
  fi
}

# Seconds of wall time and peak resident kilobytes from a GNU time -v report.
wall_seconds() {
  sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$1" |
    awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; print s }'
}
# Seconds of CPU, user and system together, from a GNU time -v report.
cpu_seconds() {
  awk -F': ' '/User time \(seconds\)|System time \(seconds\)/ { s += $2 } END { print s }' "$1"
}
peak_kib() { sed -n 's/.*Maximum resident set size (kbytes): //p' "$1"; }
# "median min max" of the numbers on standard input.
spread() {
  sort -g | awk '{ v[NR] = $1 } END {
    m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%.2f %.2f %.2f", m, v[1], v[NR] }'
}
quotient() { awk -v a="$1" -v b="$2" 'BEGIN { print a / b }'; }
load_average() { cut -d' ' -f1-3 /proc/loadavg; }
cpu_line() {
  echo "CPU: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'), $(nproc) cores"
}
