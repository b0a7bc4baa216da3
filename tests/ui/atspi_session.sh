#!/usr/bin/env bash
# Runs a test program with a private D-Bus session (and through it the accessibility bus) on a
# private X server: what a screen reader on a desktop sees. Exit 77 (skipped) where D-Bus, the
# accessibility bus or Xvfb is not installed.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
launcher=
for l in /usr/libexec/at-spi-bus-launcher /usr/lib/at-spi2-core/at-spi-bus-launcher; do
  [ -x "$l" ] && launcher=$l
done
if ! command -v dbus-run-session > /dev/null || [ -z "$launcher" ]; then
  echo "skipped: the accessibility bus is not installed (apt-get install at-spi2-core dbus-daemon)"
  exit 77
fi
# The session bus starts the accessibility bus on request; the launcher is started here too so
# that the first request does not wait for it.
exec "$here/x11_session.sh" dbus-run-session -- bash -c '"$0" --launch-immediately & launcher=$!; "$@"; code=$?; kill $launcher 2> /dev/null; exit $code' "$launcher" "$@"
