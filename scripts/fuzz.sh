#!/usr/bin/env bash
# Fuzzes the box frame parser with libFuzzer (clang, AddressSanitizer, UndefinedBehaviorSanitizer)
# for a bounded time: scripts/fuzz.sh [seconds, default 60]. Builds in build-fuzz/ (or
# $TPOS_FUZZ_BUILD_DIR); the normal build never needs clang. A crashing input is written to
# tests/core/offline/box_corpus/, where pos_tests replays it from then on: commit it with the fix.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TPOS_FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${1:-60}
regressions=$root/tests/core/offline/box_corpus
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DTPOS_FUZZ=ON -DTPOS_BUILD_TESTS=OFF \
    -DTPOS_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target box_frame_fuzz
mkdir -p "$build/box_frame_corpus"
"$build/fuzz/box_frame_fuzz" -max_total_time="$seconds" -max_len=4096 -artifact_prefix="$regressions/" \
    "$build/box_frame_corpus" "$regressions"
