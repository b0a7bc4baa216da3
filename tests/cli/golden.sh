#!/usr/bin/env bash
# Renders a few fractals with zevok-render and compares the pictures and maps byte for byte
# (by SHA-256) with the outputs kept beside this script.
set -euo pipefail
render=$1
here="$(cd "$(dirname "$0")" && pwd)"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cd "$out"
"$render" -o default.bmp --map default.map > /dev/null
"$render" -o default_t1.bmp --map default_t1.map --threads 1 > /dev/null
"$render" "$here/x4_zoom.ini" -o x4_zoom.bmp --map x4_zoom.map > /dev/null
"$render" --max-iteration 599 --filter blurry --filter colorblur --filter auto -o filtered.bmp > /dev/null
"$render" --function x4 --max-iteration 50 --filter inverse -o inverse.bmp > /dev/null
sha256sum -c "$here/golden.sha256"
