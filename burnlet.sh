#!/usr/bin/env bash
# Sets up what is missing, builds Burnlet (and only what it needs), and starts it. Burnlet
# takes no command line: it always starts with an empty playlist.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target burnlet
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "Burnlet is built ($build/shell/burnlet) but cannot start: there is no display." >&2
  echo "Run it from a desktop session, or set DISPLAY or WAYLAND_DISPLAY." >&2
  exit 1
fi
exec "$build/shell/burnlet"
