#!/usr/bin/env bash
# The manual pages: mandoc's lint reports nothing (a date that parses, no line too long, no
# markup fault). Exit 77 (skipped) where mandoc is not installed.
set -uo pipefail
if ! command -v mandoc > /dev/null; then
  echo "skipped: mandoc is not installed (apt-get install mandoc)"
  exit 77
fi
report=$(mandoc -Tlint -W style "$@" 2>&1)
if [ -n "$report" ]; then
  echo "$report"
  exit 1
fi
echo "ok   $# pages lint clean"
