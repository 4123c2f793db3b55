#!/usr/bin/env bash
# The parallel peer of update_bench.sh: unpacks a ZIP archive with N bsdtar processes at once,
# each extracting its own share of the files. The shares come from the archive's listing,
# split greedily by size (largest first, each to the least loaded process) so that every
# process unpacks about the same number of bytes; folders come with the files inside them.
#
# Usage: bsdtar_parallel.sh ARCHIVE DESTINATION N
set -euo pipefail
archive="$1"
destination="$2"
processes="$3"
lists="$(mktemp -d)"
trap 'rm -rf "$lists"' EXIT

bsdtar -tvf "$archive" |
  awk '$1 !~ /^d/ { name = $9; for (i = 10; i <= NF; i++) name = name " " $i; print $5 "\t" name }' |
  sort -t$'\t' -k1,1nr |
  awk -F'\t' -v n="$processes" -v dir="$lists" '
    { best = 0
      for (i = 1; i < n; i++) if (load[i] < load[best]) best = i
      load[best] += $1
      print $2 > (dir "/" best) }'

pids=()
for list in "$lists"/*; do
  bsdtar -xf "$archive" -C "$destination" -T "$list" &
  pids+=($!)
done
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
exit "$status"
