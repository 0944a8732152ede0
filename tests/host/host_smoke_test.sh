#!/usr/bin/env bash
# Starts the host program in a temporary home and checks that start-up reaches the root view.
set -u
program=$1
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
out="$home/out.txt"
TARVELO_POS_HOME="$home" timeout 20 "$program" >"$out" 2>&1 &
pid=$!
for _ in $(seq 1 100); do
    if grep -q '\[tarvelo_pos\] startup.ready' "$out"; then
        kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null
        exit 0
    fi
    if ! kill -0 "$pid" 2>/dev/null; then break; fi
    sleep 0.1
done
kill "$pid" 2>/dev/null
echo "host did not reach the root view:"; cat "$out"
exit 1
