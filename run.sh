#!/usr/bin/env bash
# Sets up what is missing, builds the programs, and starts Sonrest (with an optional file to
# open).
set -euo pipefail
cd "$(dirname "$0")"
# Sonrest is a desktop program: without a display there is nothing to show it on, so say so
# before installing or building anything. A platform chosen through QT_QPA_PLATFORM (offscreen,
# say) needs no display.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "Sonrest needs a desktop session (X11 or Wayland); to try it without one: xvfb-run ./run.sh" >&2
  exit 1
fi
scripts/install-deps.sh
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# Only what the program needs to start (and what it links), not the tests and benchmarks;
# Burnlet too once it exists, since Sonrest's Playlist command starts it.
targets=(sonrest)
if cmake --build "$build" --target help 2>/dev/null | grep -q '^burnlet:'; then targets+=(burnlet); fi
cmake --build "$build" --target "${targets[@]}"
exec "$build/shell/sonrest" "$@"
