#!/usr/bin/env bash
# Installs what is missing, builds, starts the test back-office on 127.0.0.1 and then the terminal.
# Without a display, the window opens on a virtual one (Xvfb, on a free display). The back-office
# listens on port 8787, or on the one TPOS_BACKOFFICE_PORT names (to run a second copy beside a
# first one, give it its own port and its own TARVELO_POS_HOME).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
port=${TPOS_BACKOFFICE_PORT:-8787}

# Something answers on the port: another copy's back-office, or another program.
port_taken() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
# Says which port is taken and how to pick another (a free one, when one is found nearby).
refuse_taken_port() {
    local free=""
    for candidate in $(seq $((port + 1)) $((port + 20))); do
        if [ "$candidate" -le 65535 ] && ! port_taken "$candidate"; then
            free=$candidate
            break
        fi
    done
    {
        echo "run.sh: port $port on 127.0.0.1 is taken (by the test back-office of another copy, or by another program)."
        echo "run.sh: start this copy on another port with TPOS_BACKOFFICE_PORT, and beside another copy with its own folder:"
        echo "run.sh:   TPOS_BACKOFFICE_PORT=${free:-<port>} TARVELO_POS_HOME=~/.tarvelo_pos_second bash scripts/run.sh"
    } >&2
    exit 1
}
if ! [[ "$port" =~ ^[0-9]{1,5}$ ]] || [ "$((10#$port))" -lt 1 ] || [ "$((10#$port))" -gt 65535 ]; then
    echo "run.sh: TPOS_BACKOFFICE_PORT must be a port number from 1 to 65535, not '$port'" >&2
    exit 1
fi
port=$((10#$port))
# The terminal talks to the back-office started here: an address given for it (exported to run the
# terminal by hand, say) that names another port would send this copy to another copy's back-office.
if [ -n "${TPOS_BACKOFFICE_PORT:-}" ] && [ -n "${TARVELO_POS_API_BASE_URL:-}" ]; then
    case "${TARVELO_POS_API_BASE_URL%/}" in
        "http://127.0.0.1:$port" | "http://localhost:$port") ;;
        *)
            echo "run.sh: TARVELO_POS_API_BASE_URL names $TARVELO_POS_API_BASE_URL, not the back-office this command starts on port $port;" >&2
            echo "run.sh: unset it, or set it to http://127.0.0.1:$port" >&2
            exit 1
            ;;
    esac
fi
# Told before the build, which takes minutes; checked again when the back-office starts.
port_taken "$port" && refuse_taken_port

"$root/scripts/install-deps.sh"
build=${TPOS_BUILD_DIR:-$root/build}
# Builds only the terminal and the back-office, as a unity build (about half the time of a build file
# by file; TPOS_UNITY_BUILD=OFF builds file by file); the folder's other settings stay as they are.
TPOS_TARGETS="tarvelo_pos test_backoffice" "$root/scripts/build.sh" -DTPOS_UNITY_BUILD="${TPOS_UNITY_BUILD:-ON}"
export TARVELO_POS_HOME=${TARVELO_POS_HOME:-$HOME/.tarvelo_pos_local}
export TARVELO_POS_API_BASE_URL=${TARVELO_POS_API_BASE_URL:-http://127.0.0.1:$port}
mkdir -p "$TARVELO_POS_HOME"
# The back-office keeps its state beside the terminal's data, so a restart of either side changes
# nothing (TPOS_BACKOFFICE_STATE picks another folder; removing it starts a fresh demo store).
backoffice_state=${TPOS_BACKOFFICE_STATE:-${TARVELO_POS_HOME%/}-backoffice}

port_taken "$port" && refuse_taken_port
"$build/test_backoffice" "$port" "--state=$backoffice_state" &
backoffice=$!
pids=("$backoffice")
# When the terminal closes, the back-office (and a display of its own) stop with it, and the command
# ends only once they have: run again at once, it finds the port free.
trap 'kill "${pids[@]}" 2>/dev/null || true; wait "${pids[@]}" 2>/dev/null || true' EXIT
# The terminal's first request goes to the back-office: start it once the back-office listens.
for _ in $(seq 1 300); do
    if ! kill -0 "$backoffice" 2>/dev/null; then
        # Taken between the check above and the start, or a state folder it cannot read (it said so).
        port_taken "$port" && refuse_taken_port
        echo "run.sh: the test back-office did not start on port $port (see its message above)" >&2
        exit 1
    fi
    port_taken "$port" && break
    sleep 0.1
done
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    # A free display of its own (a second copy beside a first gets another one), used once it is up.
    displays=$(mktemp)
    Xvfb -displayfd 3 -screen 0 1366x768x24 3>"$displays" >/dev/null 2>&1 &
    pids+=("$!")
    for _ in $(seq 1 300); do
        [ -s "$displays" ] && break
        sleep 0.1
    done
    DISPLAY=:$(head -n 1 "$displays")
    export DISPLAY
    rm -f "$displays"
fi
"$build/tarvelo_pos" "$@"
