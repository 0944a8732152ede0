#!/usr/bin/env bash
# Configures and builds into build/ (or $TPOS_BUILD_DIR). Arguments go to CMake; TPOS_TARGETS
# (space-separated) builds only those targets; TPOS_BUILD_JOBS sets how many compile at once. The options this command relies on are set each
# time, so a folder another command configured differently never builds the wrong thing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TPOS_BUILD_DIR:-$root/build}
# Clang is the project's compiler: GCC 12 miscompiles the code's coroutines (docs/conventions.md),
# and the configure step refuses it (cmake/TposCompilerCheck.cmake), however CXX is set.
if [ -z "${CXX:-}" ]; then
    if command -v clang++ >/dev/null 2>&1; then
        export CC=clang CXX=clang++
    else
        echo "build.sh: clang++ is not installed (scripts/install-deps.sh installs it); configuring" \
            "with the default compiler, which the configure step refuses if it is GCC 12" >&2
    fi
fi
# test.sh fetches once for both of its builds. The realtime protocol's JavaScript client serves a
# test only: a build of named targets without pos_tests (the run command's) goes without it.
[ "${TPOS_FONTS_FETCHED:-0}" = 1 ] || "$root/scripts/fetch-fonts.sh"
if [ "${TPOS_PUSHER_JS_FETCHED:-0}" != 1 ] && { [ -z "${TPOS_TARGETS:-}" ] || [[ " $TPOS_TARGETS " == *" pos_tests "* ]]; }; then
    "$root/scripts/fetch-pusher-js.sh"
fi
# With ccache installed, every compile goes through scripts/ccache-launcher.sh, which holds the
# settings that let clones at other paths share the cache.
launcher=()
if command -v ccache >/dev/null 2>&1; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER="$root/scripts/ccache-launcher.sh"
        -DCMAKE_CXX_COMPILER_LAUNCHER="$root/scripts/ccache-launcher.sh")
fi
cmake -S "$root" -B "$build" -G Ninja "${launcher[@]}" -DTPOS_BUILD_TESTS=ON -DTPOS_SANITIZE=OFF "$@" >/dev/null
targets=()
for target in ${TPOS_TARGETS:-}; do
    targets+=(--target "$target")
done
# One compile per core this process may use (nproc follows taskset); TPOS_BUILD_JOBS overrides.
cmake --build "$build" -j "${TPOS_BUILD_JOBS:-$(nproc)}" "${targets[@]}"
