#!/usr/bin/env bash
# Runs the window-activation tests of shell_tests on a private Xvfb display with a window
# manager, where activation and keyboard focus behave as on a desktop (offscreen they do not).
# Usage: xvfb_activation.sh <shell_tests binary>
# Exits 77 (skipped) when Xvfb or the window manager is missing, unless SONREST_REQUIRE_XVFB is
# set (CI sets it): then that is a failure.
set -uo pipefail
tests=$1
missing=()
command -v Xvfb >/dev/null || missing+=(xvfb)
command -v openbox >/dev/null || missing+=(openbox)
if [ ${#missing[@]} -gt 0 ]; then
  echo "not installed: ${missing[*]} (scripts/install-deps.sh installs them)"
  [ -n "${SONREST_REQUIRE_XVFB:-}" ] && exit 1
  exit 77
fi

work=$(mktemp -d)
xvfb_pid=
wm_pid=
cleanup() {
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display number itself and writes it to the pipe once it listens.
exec 3<> "$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
display=
for _ in $(seq 100); do
  display=$(head -n1 "$work/display" 2>/dev/null)
  [ -n "$display" ] && break
  sleep 0.1
done
if [ -z "$display" ]; then
  echo "Xvfb did not start:"; cat "$work/xvfb.log"
  exit 1
fi
export DISPLAY=":$display"
HOME="$work" openbox --sm-disable >"$work/wm.log" 2>&1 &
wm_pid=$!
# The window manager has taken over once it owns the screen's manager selection.
sleep 1
if ! kill -0 "$wm_pid" 2>/dev/null; then
  echo "the window manager did not start:"; cat "$work/wm.log"
  exit 1
fi
QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work" "$tests" --gtest_filter='FrameActivationTest.*'
