#!/usr/bin/env bash
# Installs the Debian packages the terminal, its tests and its benchmarks need (only what is missing).
# cups-daemon and cups (its socket backend) serve the spooler tests, which start a private cupsd;
# clang-format-14 is the formatter that the format test (ctest -L format) holds the sources to.
set -euo pipefail
packages=(
    build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev clang-format-14
    qt6-base-dev qt6-base-dev-tools qt6-websockets-dev qt6-httpserver-dev qt6-pdf-dev
    qcoro-qt6-dev nlohmann-json3-dev libssl-dev zlib1g-dev libdeflate-dev libcrypt-dev libargon2-dev libcups2-dev
    libgtest-dev libgmock-dev googletest libbenchmark-dev libsqlite3-dev libgl-dev
    xvfb fonts-noto-core ccache
    cups-daemon cups
)
missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
# npm fetches the theme's typeface (scripts/fetch-fonts.sh) and the realtime protocol's official
# client (scripts/fetch-pusher-js.sh), which a test runs in node; any npm and node on the PATH will do.
command -v npm >/dev/null 2>&1 || missing+=(npm)
command -v node >/dev/null 2>&1 || missing+=(nodejs)
if [ ${#missing[@]} -gt 0 ]; then
    echo "installing: ${missing[*]}"
    sudo_cmd=""
    [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
    $sudo_cmd apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
