#!/usr/bin/env bash
# The shared libraries zevok-render needs: never the window's (Qt, X, OpenGL), and none at all
# when it is linked statically, where it starts without the loader.
# usage: links.sh ZEVOK-RENDER STATIC(0|1)
set -eu
render=$1 static=$2
command -v readelf > /dev/null || { echo "no readelf" >&2; exit 77; }
needed=$(readelf -d "$render" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
echo "needs: ${needed:-nothing}"
if grep -Ei 'qt|x11|xcb|libgl|egl' <<< "$needed"; then
    echo "FAIL: zevok-render is linked to the window's libraries" >&2
    exit 1
fi
if [ "$static" = 1 ] && [ -n "$needed" ]; then
    echo "FAIL: the static zevok-render needs shared libraries" >&2
    exit 1
fi
if [ "$static" = 1 ] && ! readelf -h "$render" | grep -q 'DYN'; then
    echo "FAIL: the static zevok-render is not position-independent" >&2
    exit 1
fi
echo ok
