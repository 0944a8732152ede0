#!/usr/bin/env bash
# Installs the realtime protocol's official JavaScript client (npm pusher-js, exact versions and
# checksums pinned by tests/shared/services/realtime/official_client/package-lock.json) into
# .cache/pusher-js, where a test runs it against the test realtime server on loopback. No install
# scripts run. One try with a short time limit: without a registry that answers, this says so and
# that test fails (it skips, saying why, only where npm is not installed).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source_dir="$root/tests/shared/services/realtime/official_client"
target=${TPOS_PUSHER_JS_DIR:-$root/.cache/pusher-js}
limit=${TPOS_PUSHER_JS_FETCH_SECONDS:-120}

if [ -f "$target/node_modules/pusher-js/package.json" ] &&
    cmp -s "$source_dir/package-lock.json" "$target/package-lock.json"; then
    exit 0
fi
if ! command -v npm >/dev/null 2>&1; then
    echo "fetch-pusher-js: npm is not installed; the official realtime client test will not run" >&2
    exit 0
fi
mkdir -p "$target"
cp "$source_dir/package.json" "$source_dir/package-lock.json" "$target/"
# npm ci installs exactly what the lock file names and checks each package's checksum.
if ! (cd "$target" && timeout "$limit" npm ci --ignore-scripts --no-audit --no-fund --silent \
    --fetch-retries=0 --fetch-timeout=$((limit * 1000)) >/dev/null); then
    rm -f "$target/package-lock.json"
    echo "fetch-pusher-js: could not install pusher-js within ${limit} s (run scripts/fetch-pusher-js.sh again later)" >&2
    exit 0
fi
version=$(node -p 'require(process.argv[1]).version' "$target/node_modules/pusher-js/package.json" 2>/dev/null || true)
echo "fetch-pusher-js: pusher-js $version in $target"
