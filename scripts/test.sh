#!/usr/bin/env bash
# Installs what is needed, then builds and runs the whole test suite twice, a normal build and
# one with AddressSanitizer and UndefinedBehaviorSanitizer, and everything but the window tests
# a third time with ThreadSanitizer (for the archive extraction's worker threads and the update
# workers). Last, the Windows build, cross-compiled with MinGW-w64, runs its tests under Wine.
# Warnings are errors.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/setup.sh" --windows
jobs="$(nproc)"

# run_suite DIR CMAKE_OPTIONS...; TEST_SELECTION may hold ctest options that narrow the tests.
run_suite() {
  local dir="$1"
  shift
  cmake -S "$root" -B "$dir" -DVELLOMAR_WERROR=ON "$@"
  cmake --build "$dir" -j"$jobs"
  # shellcheck disable=SC2086
  ctest --test-dir "$dir" --output-on-failure -j"$jobs" ${TEST_SELECTION:-}
}

run_suite "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  LSAN_OPTIONS="suppressions=$root/tests/lsan_suppressions.txt" \
  run_suite "$root/build-asan" -DCMAKE_BUILD_TYPE=Debug -DVELLOMAR_SANITIZE=ON
# The window tests (label ui) stay out: they draw through Mesa's software OpenGL, whose threads
# the sanitizer cannot see into, and under its slowdown their on-screen waits run out of time.
TEST_SELECTION="-LE ui" TSAN_OPTIONS="halt_on_error=1 suppressions=$root/tests/thread_sanitizer.supp" \
  run_suite "$root/build-tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELLOMAR_THREAD_SANITIZE=ON

# The Windows libraries come from a cache outside the work tree; the first run builds them.
windows_prefixes="$(bash "$root/scripts/windows-libraries.sh")"
run_suite "$root/build-windows" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_PREFIX_PATH="$windows_prefixes"
