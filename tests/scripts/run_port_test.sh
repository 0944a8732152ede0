#!/usr/bin/env bash
# The run command beside another copy: scripts/run.sh starts the test back-office on the port that
# TPOS_BACKOFFICE_PORT names and points the terminal there; a port already taken, or one that is no
# port, stops it before anything starts, with a message that names the port and the variable; and
# without a display the terminal gets a virtual one of its own.
#
# Arguments: the checkout, the built test_backoffice. The run command is copied with its install and
# build steps left out, and runs against a build folder of the real back-office and a stand-in
# terminal that writes down the address it was given and whether a back-office answers there.
set -u
root=$1
backoffice=$2
work=$(mktemp -d)
other=""
cleanup() {
    [ -n "$other" ] && kill "$other" 2>/dev/null && wait "$other" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() {
    echo "FAILED: $*" >&2
    failures=$((failures + 1))
}

mkdir -p "$work/checkout/scripts" "$work/build" "$work/home"
cp "$root/scripts/run.sh" "$work/checkout/scripts/run.sh"
for step in install-deps.sh build.sh; do
    printf '#!/bin/sh\nexit 0\n' >"$work/checkout/scripts/$step"
    chmod +x "$work/checkout/scripts/$step"
done
# The back-office as built, stopping the way one that writes its state on the way out does: a moment
# after it is asked to. Whoever asked has to wait for it before the port is free again.
cat >"$work/build/test_backoffice" <<BACKOFFICE
#!/usr/bin/env bash
"$backoffice" "\$@" &
child=\$!
trap 'sleep 1; kill \$child; wait \$child; exit 0' TERM
wait \$child
BACKOFFICE
cat >"$work/build/tarvelo_pos" <<'TERMINAL'
#!/usr/bin/env bash
port=${TARVELO_POS_API_BASE_URL##*:}
answered=no
(exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && answered=yes
echo "$TARVELO_POS_API_BASE_URL $answered" >"$TPOS_TEST_TERMINAL_RECORD"
display=${DISPLAY#:}
shown=no
[ -S "/tmp/.X11-unix/X$display" ] && shown=yes
echo "$DISPLAY $shown" >"$TPOS_TEST_TERMINAL_RECORD.display"
TERMINAL
chmod +x "$work/build/test_backoffice" "$work/build/tarvelo_pos"
record="$work/terminal.txt"

listening() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

# A port nobody listens on, away from the usual ones and below the range the system hands out to
# listeners of other tests that ask for any port.
port=""
for _ in $(seq 1 50); do
    candidate=$((20000 + RANDOM % 12000))
    if ! listening "$candidate"; then
        port=$candidate
        break
    fi
done
[ -n "$port" ] || { echo "no free port found" >&2; exit 1; }

# Runs the copied run command with the given settings (a display named unless they empty it); its
# messages go to $work/err.txt.
run() {
    rm -f "$record" "$record.display"
    env -u TARVELO_POS_API_BASE_URL -u TPOS_BACKOFFICE_STATE -u WAYLAND_DISPLAY HOME="$work" \
        TARVELO_POS_HOME="$work/home" TPOS_BUILD_DIR="$work/build" DISPLAY=:0 \
        TPOS_TEST_TERMINAL_RECORD="$record" "$@" \
        timeout 120 bash "$work/checkout/scripts/run.sh" >"$work/out.txt" 2>"$work/err.txt"
}

# 1. Another copy's back-office has the port: nothing starts, and the message says which port is
#    taken and which variable picks another.
"$backoffice" "$port" "--state=$work/other-state" >/dev/null 2>&1 &
other=$!
for _ in $(seq 1 600); do
    listening "$port" && break
    sleep 0.1
done
listening "$port" || { echo "the other copy's back-office did not start" >&2; exit 1; }
run TPOS_BACKOFFICE_PORT="$port"
status=$?
[ "$status" -ne 0 ] || fail "a taken port: the run went on (status 0)"
[ -e "$record" ] && fail "a taken port: the terminal started against $(cat "$record")"
grep -q "$port" "$work/err.txt" || fail "a taken port: the message does not name port $port"
grep -q "TPOS_BACKOFFICE_PORT" "$work/err.txt" || fail "a taken port: the message does not name the variable"
kill -0 "$other" 2>/dev/null || fail "a taken port: the other copy's back-office was stopped"
echo "--- taken port, the run said:"
cat "$work/err.txt"

# 2. The port is free: the back-office starts there and the terminal is pointed at it.
kill "$other" 2>/dev/null
wait "$other" 2>/dev/null
other=""
for _ in $(seq 1 600); do
    listening "$port" || break
    sleep 0.1
done
run TPOS_BACKOFFICE_PORT="$port"
status=$?
[ "$status" -eq 0 ] || fail "a free port: the run failed ($status): $(cat "$work/err.txt")"
if [ -e "$record" ]; then
    [ "$(cat "$record")" = "http://127.0.0.1:$port yes" ] ||
        fail "a free port: the terminal was given '$(cat "$record")', not the back-office on $port"
else
    fail "a free port: the terminal did not start"
fi
listening "$port" && fail "a free port: the back-office still runs after the terminal closed"
# The display given is the terminal's (whether a server answers on it is the machine's business).
case "$(cat "$record.display" 2>/dev/null)" in
    ":0 "*) ;;
    *) fail "a display given: the run changed it to '$(cat "$record.display" 2>/dev/null)'" ;;
esac

# 3. Without a display the terminal gets a virtual one of its own, up before it starts.
run DISPLAY= TPOS_BACKOFFICE_PORT="$port"
status=$?
[ "$status" -eq 0 ] || fail "no display: the run failed ($status): $(cat "$work/err.txt")"
case "$(cat "$record.display" 2>/dev/null)" in
    :[0-9]*" yes") ;;
    *) fail "no display: the terminal was given '$(cat "$record.display" 2>/dev/null)'" ;;
esac

# 4. Not a port: refused before anything starts, naming the variable.
for wrong in 80a 0 70000; do
    run TPOS_BACKOFFICE_PORT="$wrong"
    status=$?
    [ "$status" -ne 0 ] || fail "port '$wrong': the run went on"
    [ -e "$record" ] && fail "port '$wrong': the terminal started"
    grep -q "TPOS_BACKOFFICE_PORT" "$work/err.txt" || fail "port '$wrong': the message does not name the variable"
done
echo "--- not a port, the run said:"
cat "$work/err.txt"

# 5. The terminal's address given as well (TARVELO_POS_API_BASE_URL, the way the README runs it by
#    hand): one that names another port than the back-office started here is refused before anything
#    starts, naming both; one that names the same back-office is taken.
run TPOS_BACKOFFICE_PORT="$port" TARVELO_POS_API_BASE_URL="http://127.0.0.1:$((port + 1))"
status=$?
[ "$status" -ne 0 ] || fail "another back-office's address: the run went on"
[ -e "$record" ] && fail "another back-office's address: the terminal started against $(cat "$record")"
grep -q "TARVELO_POS_API_BASE_URL" "$work/err.txt" ||
    fail "another back-office's address: the message does not name TARVELO_POS_API_BASE_URL"
grep -q "$port" "$work/err.txt" || fail "another back-office's address: the message does not name port $port"
echo "--- another back-office's address, the run said:"
cat "$work/err.txt"
run TPOS_BACKOFFICE_PORT="$port" TARVELO_POS_API_BASE_URL="http://127.0.0.1:$port"
status=$?
[ "$status" -eq 0 ] || fail "the same back-office's address: the run failed ($status): $(cat "$work/err.txt")"
[ "$(cat "$record" 2>/dev/null)" = "http://127.0.0.1:$port yes" ] ||
    fail "the same back-office's address: the terminal was given '$(cat "$record" 2>/dev/null)'"

[ "$failures" -eq 0 ] || exit 1
echo "passed"
