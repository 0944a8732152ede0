#!/usr/bin/env bash
# Fetches the theme's Cairo typeface (SIL Open Font License) from the npm package
# @expo-google-fonts/cairo into .cache/fonts, which every build folder copies into its data/fonts.
# One try with a short time limit: without npm or a registry that answers, the terminal falls back
# to Noto Sans Arabic and this says so (the typeface test then fails, so CI notices).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
target=${TPOS_FONTS_DIR:-$root/.cache/fonts}
version=0.4.2
weights=(400Regular 500Medium 600SemiBold 700Bold 800ExtraBold 900Black)
limit=${TPOS_FONTS_FETCH_SECONDS:-60}

if [ -f "$target/Cairo_400Regular.ttf" ] && [ -f "$target/.version-$version" ]; then
    exit 0
fi
fallback() {
    echo "fetch-fonts: $1; the terminal will use Noto Sans Arabic (run scripts/fetch-fonts.sh again later)" >&2
    exit 0
}
command -v npm >/dev/null 2>&1 || fallback "npm is not installed"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# npm's own retries wait minutes on a registry that never answers: one try, bounded as a whole.
if ! (cd "$work" && timeout "$limit" npm pack --silent --fetch-retries=0 --fetch-timeout=$((limit * 1000)) \
    "@expo-google-fonts/cairo@$version" >/dev/null); then
    fallback "could not fetch @expo-google-fonts/cairo@$version within ${limit} s"
fi
tar -xzf "$work"/expo-google-fonts-cairo-"$version".tgz -C "$work"
mkdir -p "$target"
for weight in "${weights[@]}"; do
    cp "$work/package/$weight/Cairo_$weight.ttf" "$target/"
done
cp "$work/package/LICENSE_FONT" "$target/Cairo-OFL.txt"
touch "$target/.version-$version"
echo "fetch-fonts: Cairo $version in $target"
