#!/usr/bin/env bash
# Configures and builds into build/ (or $TPOS_BUILD_DIR). Extra arguments go to CMake.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TPOS_BUILD_DIR:-$root/build}
# Clang is the project's compiler: GCC 12 miscompiles some coroutine code (docs/ARCHITECTURE.md).
if [ -z "${CXX:-}" ] && command -v clang++ >/dev/null 2>&1; then
    export CC=clang CXX=clang++
fi
"$root/scripts/fetch-fonts.sh"
cmake -S "$root" -B "$build" -G Ninja "$@" >/dev/null
cmake --build "$build"
