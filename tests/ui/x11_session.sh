#!/usr/bin/env bash
# Runs a test program on a private X server (Xvfb) with a compositing manager (xcompmgr), the
# way a desktop shows the windows. Exit 77 (skipped) where Xvfb is not installed.
set -uo pipefail
if ! command -v Xvfb > /dev/null; then
  echo "skipped: Xvfb is not installed (apt-get install xvfb xcompmgr)"
  exit 77
fi
fifo=$(mktemp -u)
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3> "$fifo" > /dev/null 2>&1 &
xvfb=$!
read -r -t 20 display < "$fifo"
rm -f "$fifo"
if [ -z "${display:-}" ]; then
  kill "$xvfb" 2> /dev/null
  echo "Xvfb did not start"
  exit 1
fi
export DISPLAY=":$display" QT_QPA_PLATFORM=xcb
comp=
if command -v xcompmgr > /dev/null; then
  xcompmgr > /dev/null 2>&1 &
  comp=$!
else
  echo "note: xcompmgr is not installed; running without a compositor"
fi
"$@"
code=$?
[ -n "$comp" ] && kill "$comp" 2> /dev/null
kill "$xvfb" 2> /dev/null
wait 2> /dev/null
exit $code
