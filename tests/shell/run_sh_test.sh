#!/usr/bin/env bash
# ./run.sh as a newcomer meets it, with apt-get, sudo, dpkg-query and cmake replaced by stand-ins
# that log their calls:
# - without a display it says how to try the program and stops before installing or building
#   anything;
# - with one it builds the program's own target only, not every test and benchmark, and starts
#   the program it built.
# Usage: run_sh_test.sh <source folder>
set -uo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/build/shell"
for tool in apt-get sudo cmake; do
  cat >"$work/bin/$tool" <<STUB
#!/usr/bin/env bash
echo "$tool \$*" >>"$work/calls"
exit 0
STUB
done
# Every package counts as installed.
cat >"$work/bin/dpkg-query" <<'STUB'
#!/usr/bin/env bash
echo "install ok installed"
STUB
cat >"$work/build/shell/sonrest" <<STUB
#!/usr/bin/env bash
echo "sonrest \$*" >>"$work/calls"
STUB
chmod +x "$work/bin/"* "$work/build/shell/sonrest"
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# No display.
: >"$work/calls"
out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM PATH="$work/bin:$PATH" BUILD_DIR="$work/build" \
  "$source_dir/run.sh" song.wav 2>&1)
status=$?
[ $status -ne 0 ] || fail "without a display run.sh exits 0"
expected="Sonrest needs a desktop session (X11 or Wayland); to try it without one: xvfb-run ./run.sh"
[ "$out" = "$expected" ] || fail "without a display run.sh says: $out"
[ ! -s "$work/calls" ] || fail "without a display run.sh ran: $(cat "$work/calls")"

# A display.
: >"$work/calls"
env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:99 PATH="$work/bin:$PATH" BUILD_DIR="$work/build" \
  "$source_dir/run.sh" song.wav >/dev/null 2>&1 || fail "with a display run.sh failed"
grep -q -- "--build $work/build --target sonrest" "$work/calls" ||
  fail "run.sh did not build the sonrest target alone: $(cat "$work/calls")"
if grep -- "--build $work/build" "$work/calls" | grep -v -- "--target" | grep -q .; then
  fail "run.sh built every target"
fi
grep -q "^apt-get" "$work/calls" && fail "run.sh installed packages that were there"
[ "$(tail -n1 "$work/calls")" = "sonrest song.wav" ] || fail "run.sh did not start the program with the file"
exit $((failures > 0))
