#!/usr/bin/env bash
# Fetches the theme's Cairo typeface (SIL Open Font License) from the npm package
# @expo-google-fonts/cairo into the build folder; the build copies it into data/fonts.
# Without npm or network the terminal falls back to Noto Sans Arabic and says so.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TPOS_BUILD_DIR:-$root/build}
target="$build/fonts"
version=0.4.2
weights=(400Regular 500Medium 600SemiBold 700Bold 800ExtraBold 900Black)

if [ -f "$target/Cairo_400Regular.ttf" ] && [ -f "$target/.version-$version" ]; then
    exit 0
fi
if ! command -v npm >/dev/null 2>&1; then
    echo "fetch-fonts: npm is not installed; the terminal will use Noto Sans Arabic" >&2
    exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if ! (cd "$work" && npm pack --silent "@expo-google-fonts/cairo@$version" >/dev/null); then
    echo "fetch-fonts: could not fetch @expo-google-fonts/cairo@$version; the terminal will use Noto Sans Arabic" >&2
    exit 0
fi
tar -xzf "$work"/expo-google-fonts-cairo-"$version".tgz -C "$work"
mkdir -p "$target"
for weight in "${weights[@]}"; do
    cp "$work/package/$weight/Cairo_$weight.ttf" "$target/"
done
cp "$work/package/LICENSE_FONT" "$target/Cairo-OFL.txt"
touch "$target/.version-$version"
echo "fetch-fonts: Cairo $version in $target"
