#!/usr/bin/env bash
# ./run.sh as a newcomer meets it, with apt-get, sudo, dpkg-query and cmake replaced by stand-ins
# that log their calls:
# - without a display it says how to try the program and stops before installing or building
#   anything;
# - with one it builds the program's own target only, not every test and benchmark, and starts
#   the program it built;
# - with a package missing while another package manager holds the lock, every apt-get call
#   waits for the lock, and it says once that it may wait.
# Usage: run_sh_test.sh <source folder>
set -uo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/build/shell"
cat >"$work/bin/cmake" <<STUB
#!/usr/bin/env bash
echo "cmake \$*" >>"$work/calls"
exit 0
STUB
cat >"$work/bin/sudo" <<STUB
#!/usr/bin/env bash
echo "sudo \$*" >>"$work/calls"
exec "\$@"
STUB
# Another package manager holds the lock: apt-get gives up at once unless told to wait for it.
# The package lists are stale: an install finds nothing until an update has run.
cat >"$work/bin/apt-get" <<STUB
#!/usr/bin/env bash
echo "apt-get \$*" >>"$work/calls"
if [[ " \$* " != *" -o DPkg::Lock::Timeout=600 "* ]]; then
  echo "E: Could not get lock /var/lib/dpkg/lock-frontend" >&2
  exit 100
fi
if [[ " \$* " == *" install "* ]] && ! grep -q "^apt-get .* update" "$work/calls"; then
  echo "E: Unable to locate package" >&2
  exit 100
fi
exit 0
STUB
# Every package counts as installed, but the one named in the file missing, when there is one.
cat >"$work/bin/dpkg-query" <<STUB
#!/usr/bin/env bash
if [ -f "$work/missing" ] && [ "\${@: -1}" = "\$(cat "$work/missing")" ]; then exit 1; fi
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

# A display, a package missing and the package lock held by another apt-get or dpkg.
: >"$work/calls"
echo xdotool >"$work/missing"
out=$(env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:99 PATH="$work/bin:$PATH" BUILD_DIR="$work/build" \
  "$source_dir/run.sh" song.wav 2>&1) || fail "with a package missing run.sh failed: $out"
rm "$work/missing"
[ "$(grep -c "apt-get.* install .*xdotool" "$work/calls")" -ge 1 ] || fail "run.sh did not install the missing package"
grep "apt-get" "$work/calls" | grep -v -- "-o DPkg::Lock::Timeout=600" | grep -q . &&
  fail "an apt-get call does not wait for the lock: $(grep apt-get "$work/calls")"
[ "$(grep -ci "waits up to 10 minutes" <<<"$out")" -eq 1 ] ||
  fail "run.sh did not say once that it may wait for the lock: $out"
[ "$(tail -n1 "$work/calls")" = "sonrest song.wav" ] || fail "with a package missing run.sh did not start the program"
exit $((failures > 0))
