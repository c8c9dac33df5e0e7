#!/usr/bin/env bash
# Sets up what is missing, builds, and starts Sonrest (with an optional file to open).
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build"
exec "$build/shell/sonrest" "$@"
