#!/usr/bin/env bash
# Window activation on a private Xvfb display with a window manager, where activation and
# keyboard focus behave as on a desktop (offscreen they do not):
# - the window-activation tests of shell_tests;
# - the program itself driven by real X input (xdotool): open A, open B through Ctrl+O and the
#   Open dialog, click in A, Ctrl+D and Enter: A's file must be the one deleted.
# Usage: xvfb_activation.sh <shell_tests binary> <sonrest binary>
# Exits 77 (skipped) when Xvfb, the window manager or xdotool is missing, unless
# SONREST_REQUIRE_XVFB is set (CI sets it): then that is a failure.
set -uo pipefail
tests=$1
program=$2
missing=()
command -v Xvfb >/dev/null || missing+=(xvfb)
command -v openbox >/dev/null || missing+=(openbox)
command -v xdotool >/dev/null || missing+=(xdotool)
if [ ${#missing[@]} -gt 0 ]; then
  echo "not installed: ${missing[*]} (scripts/install-deps.sh installs them)"
  [ -n "${SONREST_REQUIRE_XVFB:-}" ] && exit 1
  exit 77
fi

work=$(mktemp -d)
xvfb_pid=
wm_pid=
app_pid=
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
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
export QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work"
"$tests" --gtest_filter='FrameActivationTest.*' || exit 1

# The program under real input. Waits poll for what the screen shows, up to 30 s each.
active_name() { xdotool getactivewindow getwindowname 2>/dev/null; }
wait_for() {
  local what=$1
  shift
  for _ in $(seq 300); do
    "$@" && return 0
    sleep 0.1
  done
  echo "FAIL: gave up waiting for $what (active window: $(active_name))"
  exit 1
}
# One second of 8 kHz mono 16-bit silence.
wav() {
  printf 'RIFF\x44\x3e\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x01\x00\x40\x1f\x00\x00\x80\x3e\x00\x00\x02\x00\x10\x00data\x00\x3e\x00\x00' >"$1"
  head -c 16000 /dev/zero >>"$1"
}
mkdir -p "$work/files" "$work/home"
wav "$work/files/a.wav"
wav "$work/files/b.wav"
SONREST_HOME="$work/home" SONREST_AUDIO=fake "$program" "$work/files/a.wav" >"$work/program.log" 2>&1 &
app_pid=$!
# The frame (titled with the group's name) is active once the logo has gone.
wait_for "the main window" eval 'active_name | grep -q NoName'
xdotool key ctrl+o
wait_for "the Open dialog" eval '! active_name | grep -q NoName'
# Keys typed while the dialog is still taking the focus can be lost on a busy machine: when the
# dialog is still up after ten seconds, select the name field's text and type it again.
sleep 0.5
for _ in 1 2 3; do
  xdotool type --delay 10 "$work/files/b.wav"
  xdotool key Return
  for _ in $(seq 100); do
    active_name | grep -q NoName && break 2
    sleep 0.1
  done
  xdotool key ctrl+a
done
wait_for "the main window after the dialog" eval 'active_name | grep -q NoName'
sleep 0.5
# A is the upper of the two windows the frame stacks.
X= Y= WIDTH= HEIGHT=
wait_for "the main window's place" eval 'eval "$(xdotool getactivewindow getwindowgeometry --shell 2>/dev/null)"; [ -n "$HEIGHT" ]'
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 4 + 40)) click 1
sleep 0.5
xdotool key ctrl+d
wait_for "the Delete file question" eval '! active_name | grep -q NoName'
xdotool key Return
wait_for "a file to be deleted" eval '[ ! -e "$work/files/a.wav" ] || [ ! -e "$work/files/b.wav" ]'
if [ -e "$work/files/a.wav" ]; then
  echo "FAIL: after a click in a.wav's window, Ctrl+D deleted b.wav"
  exit 1
fi
echo "A click in a.wav's window made Ctrl+D delete a.wav."
