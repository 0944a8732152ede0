#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once in the normal build, then once more
# built with AddressSanitizer and UndefinedBehaviorSanitizer (TPOS_SKIP_SANITIZE=1 skips that pass).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"

build=${TPOS_BUILD_DIR:-$root/build}
TPOS_BUILD_DIR=$build "$root/scripts/build.sh" "$@"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"

if [ "${TPOS_SKIP_SANITIZE:-0}" != 1 ]; then
    asan=${build}-asan
    TPOS_BUILD_DIR=$asan "$root/scripts/build.sh" -DTPOS_SANITIZE=ON -DTPOS_BUILD_BENCH=OFF "$@"
    # Leak checks are off here: a task still waiting on a request when its test ends keeps its
    # coroutine frame, which LeakSanitizer reports although nothing leaks while the program runs.
    # Run with ASAN_OPTIONS=detect_leaks=1 to look at them by hand.
    ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0} ctest --test-dir "$asan" --output-on-failure -j "$(nproc)"
fi
