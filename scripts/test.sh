#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once in the normal build, then once more
# built with AddressSanitizer and UndefinedBehaviorSanitizer (TPOS_SKIP_SANITIZE=1 skips that pass).
# Each pass builds only what its tests run. A pass fails when ctest finds no test, when a test fails,
# and when a test skips: a skip hides a part that should have been tested.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/fetch-fonts.sh"
"$root/scripts/fetch-pusher-js.sh"
export TPOS_FONTS_FETCHED=1 TPOS_PUSHER_JS_FETCHED=1
export TPOS_TARGETS="pos_tests pos_fault_tests tarvelo_pos"
jobs=${TPOS_TEST_JOBS:-$(nproc)}
started=$SECONDS

stamp() { echo "test.sh: $1 after $((SECONDS - started)) s"; }

# Runs ctest in build folder $1 (further arguments go to ctest) and fails on any skipped test.
run_tests() {
    local dir=$1
    shift
    local log
    log=$(mktemp)
    local status=0
    ctest --test-dir "$dir" --output-on-failure --no-tests=error -j "$jobs" "$@" 2>&1 | tee "$log" || status=$?
    if [ "$status" -eq 0 ] && grep -q '(Skipped)$' "$log"; then
        echo "test.sh: the tests above skipped; every test must run here" >&2
        grep '(Skipped)$' "$log" >&2
        status=1
    fi
    rm -f "$log"
    return "$status"
}

# Both passes compile as a unity build, 16 files at a time (about half the build time on two cores;
# README). Should a batch fail (two files of a target with the same file-local name: see
# docs/conventions.md), the pass says so and builds file by file, so that the tests still run.
# TPOS_UNITY_BUILD=OFF builds file by file from the start.
unity=${TPOS_UNITY_BUILD:-ON}

# Builds folder $1 (further arguments go to build.sh). Warnings are errors here, and the debug
# information is line tables only (what backtraces and the sanitizers' reports need; a fifth less
# compile time). The folder keeps both settings, as it keeps the unity build; a folder of your own
# warns and builds on, with full debug information.
build_pass() {
    local dir=$1
    shift
    local options=(-DCMAKE_COMPILE_WARNING_AS_ERROR=ON -DTPOS_DEBUG_INFO=lines)
    if [ "$unity" = ON ]; then
        TPOS_BUILD_DIR=$dir "$root/scripts/build.sh" -DTPOS_UNITY_BUILD=ON "${options[@]}" "$@" && return 0
        echo "test.sh: the unity build failed (see the first error above; a file-local name clash is" \
            "fixed as docs/conventions.md says); building file by file" >&2
    fi
    TPOS_BUILD_DIR=$dir "$root/scripts/build.sh" -DTPOS_UNITY_BUILD=OFF "${options[@]}" "$@"
}

build=${TPOS_BUILD_DIR:-$root/build}
build_pass "$build" "$@"
stamp "normal build"
run_tests "$build"
stamp "normal tests"

if [ "${TPOS_SKIP_SANITIZE:-0}" != 1 ]; then
    asan=${build}-asan
    build_pass "$asan" -DTPOS_SANITIZE=ON -DTPOS_BUILD_BENCH=OFF "$@"
    stamp "sanitizer build"
    # Leak checks are off here: a task still waiting on a request when its test ends keeps its
    # coroutine frame, which LeakSanitizer reports although nothing leaks while the program runs.
    # Run with ASAN_OPTIONS=detect_leaks=1 to look at them by hand.
    ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0} run_tests "$asan"
    stamp "sanitizer tests"
fi
