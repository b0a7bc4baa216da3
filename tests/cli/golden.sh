#!/usr/bin/env bash
# Renders a few fractals with zevok-render and compares the pictures and maps byte for byte
# with the outputs kept (xz-compressed) in golden/ beside this script. On a difference it names
# the file, the first cell that differs (map: column x, row y; picture: pixel x, y) with both
# values, and how many bytes differ.
#
# A change that is meant to change an output (never a count: those are held to the one-point
# loop) regenerates the goldens on purpose with
#   tests/cli/golden.sh build/cli/zevok-render --regenerate
# and the commit says why they changed.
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

# Each output and the golden it must equal.
checks=(default.bmp:default.bmp default_t1.bmp:default.bmp x4_zoom.bmp:x4_zoom.bmp
  filtered.bmp:filtered.bmp inverse.bmp:inverse.bmp default.map:default.map
  default_t1.map:default.map x4_zoom.map:x4_zoom.map)

if [ "${2:-}" = "--regenerate" ]; then
  for c in "${checks[@]}"; do
    golden=${c#*:}
    xz -9e -c "$golden" > "$here/golden/$golden.xz"
  done
  echo "golden outputs regenerated in $here/golden"
  exit 0
fi

# The cell of a byte offset (0-based), and the value there, for the message.
cell() {
  local file=$1 offset=$2 data=$3
  case $file in
    *.map)
      local i=$((offset / 4))
      printf 'cell x=%d y=%d: %d' $((i / 601)) $((i % 601)) \
        "$(od -An -t d4 -j $((i * 4)) -N 4 "$data" | tr -d ' ')" ;;
    *.bmp)
      if [ "$offset" -lt 54 ]; then
        printf 'header byte %d' "$offset"
      else
        local p=$(((offset - 54) / 4))
        printf 'pixel x=%d y=%d: BGRX %s' $((p % 800)) $((599 - p / 800)) \
          "$(od -An -t x1 -j $((54 + p * 4)) -N 4 "$data" | tr -s ' ')"
      fi ;;
  esac
}

failed=0
for c in "${checks[@]}"; do
  file=${c%%:*} golden=${c#*:}
  xz -dc "$here/golden/$golden.xz" > "golden.$golden"
  if cmp -s "$file" "golden.$golden"; then
    echo "$file: OK"
    continue
  fi
  failed=1
  first=$(cmp "$file" "golden.$golden" 2>&1 | head -1 || true)
  if [ "$(stat -c %s "$file")" != "$(stat -c %s "golden.$golden")" ]; then
    echo "$file: FAILED, $(stat -c %s "$file") bytes where the golden has $(stat -c %s "golden.$golden")"
  fi
  offset=$(cmp "$file" "golden.$golden" 2>/dev/null | sed -n 's/.* byte \([0-9]*\),.*/\1/p' || true)
  if [ -n "$offset" ]; then
    offset=$((offset - 1))
    bytes=$(cmp -l "$file" "golden.$golden" 2>/dev/null | wc -l || true)
    echo "$file: FAILED at $(cell "$file" "$offset" "$file"), golden $(cell "$file" "$offset" "golden.$golden" | sed 's/.*: //'); $bytes bytes differ"
  else
    echo "$file: FAILED: $first"
  fi
done
exit $failed
