#!/usr/bin/env bash
# Installs what is needed, then builds and runs the whole test suite three times: a normal
# build, one with AddressSanitizer and UndefinedBehaviorSanitizer, and one with
# ThreadSanitizer for the archive extraction's worker threads. Warnings are errors.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/setup.sh"
jobs="$(nproc)"

run_suite() {
  local dir="$1"
  shift
  cmake -S "$root" -B "$dir" -DVELLOMAR_WERROR=ON "$@"
  cmake --build "$dir" -j"$jobs"
  ctest --test-dir "$dir" --output-on-failure -j"$jobs"
}

run_suite "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  LSAN_OPTIONS="suppressions=$root/tests/lsan_suppressions.txt" \
  run_suite "$root/build-asan" -DCMAKE_BUILD_TYPE=Debug -DVELLOMAR_SANITIZE=ON
TSAN_OPTIONS="halt_on_error=1 suppressions=$root/tests/thread_sanitizer.supp" \
  run_suite "$root/build-tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELLOMAR_THREAD_SANITIZE=ON
