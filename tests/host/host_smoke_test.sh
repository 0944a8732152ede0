#!/usr/bin/env bash
# Starts the host program in a temporary home and checks that start-up reaches the root view.
# The program points at a closed port on 127.0.0.1, and the loopback guard given as the second
# argument refuses (and this test fails on) any traffic or name lookup beyond 127.0.0.0/8.
set -u
program=$1
guard=${2:-}
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
out="$home/out.txt"
preload=()
[ -n "$guard" ] && preload=(env "LD_PRELOAD=$guard${LD_PRELOAD:+:$LD_PRELOAD}")
TARVELO_POS_HOME="$home" TARVELO_POS_API_BASE_URL=http://127.0.0.1:9 \
    timeout 300 "${preload[@]}" "$program" >"$out" 2>&1 &
pid=$!
# A generous bound: a loaded machine with a sanitizer build starts slowly.
ready=0
for _ in $(seq 1 1200); do
    if grep -q '\[tarvelo_pos\] startup.ready' "$out"; then
        ready=1
        break
    fi
    if ! kill -0 "$pid" 2>/dev/null; then break; fi
    sleep 0.25
done
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
if [ "$ready" != 1 ]; then
    echo "host did not reach the root view:"; cat "$out"
    exit 1
fi
if grep -q 'loopback guard: refused' "$out"; then
    echo "host reached beyond loopback:"; grep 'loopback guard' "$out"
    exit 1
fi
exit 0
