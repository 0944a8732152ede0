#!/usr/bin/env bash
# Installs what is missing, builds, starts the test back-office on 127.0.0.1 and then the terminal.
# Without a display, the window opens on a virtual one (Xvfb :99).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
build=${TPOS_BUILD_DIR:-$root/build}
# Builds only the terminal and the back-office, as a unity build (about half the time of a build file
# by file; TPOS_UNITY_BUILD=OFF builds file by file); the folder's other settings stay as they are.
TPOS_TARGETS="tarvelo_pos test_backoffice" "$root/scripts/build.sh" -DTPOS_UNITY_BUILD="${TPOS_UNITY_BUILD:-ON}"
export TARVELO_POS_HOME=${TARVELO_POS_HOME:-$HOME/.tarvelo_pos_local}
export TARVELO_POS_API_BASE_URL=${TARVELO_POS_API_BASE_URL:-http://127.0.0.1:8787}
mkdir -p "$TARVELO_POS_HOME"
# The back-office keeps its state beside the terminal's data, so a restart of either side changes
# nothing (TPOS_BACKOFFICE_STATE picks another folder; removing it starts a fresh demo store).
backoffice_state=${TPOS_BACKOFFICE_STATE:-${TARVELO_POS_HOME%/}-backoffice}

"$build/test_backoffice" 8787 "--state=$backoffice_state" &
backoffice=$!
pids=("$backoffice")
trap 'kill "${pids[@]}" 2>/dev/null || true' EXIT
# The terminal's first request goes to the back-office: start it once the back-office listens.
for _ in $(seq 1 300); do
    (exec 3<>/dev/tcp/127.0.0.1/8787) 2>/dev/null && break
    if ! kill -0 "$backoffice" 2>/dev/null; then
        echo "run.sh: the test back-office did not start (is port 8787 in use, or is $backoffice_state unreadable?)" >&2
        exit 1
    fi
    sleep 0.1
done
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    Xvfb :99 -screen 0 1366x768x24 >/dev/null 2>&1 &
    pids+=("$!")
    export DISPLAY=:99
    sleep 1
fi
"$build/tarvelo_pos" "$@"
