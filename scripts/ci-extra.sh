#!/usr/bin/env bash
# The checks CI runs after the README's test command: the Qt-free libraries and their tests
# under AddressSanitizer and UndefinedBehaviorSanitizer, then every fuzz target for a short,
# bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
# libFuzzer and the sanitizer runtimes come with the clang runtime package of the
# distribution's clang, whatever its version.
scripts/install-deps.sh clang
clang_major=$(clang -dumpversion | cut -d. -f1)
scripts/install-deps.sh "libclang-rt-${clang_major}-dev"
jobs=$(nproc)
fuzz_seconds=${FUZZ_SECONDS:-20}

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSONREST_WITH_QT=OFF \
  -DSONREST_SANITIZE=ON -DSONREST_BENCH=OFF >/dev/null
cmake --build build-asan
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DSONREST_WITH_QT=OFF -DSONREST_TESTS=OFF -DSONREST_BENCH=OFF -DSONREST_FUZZ=ON >/dev/null
cmake --build build-fuzz
# The targets run side by side, one per core, each for its full time; each one's output is
# kept in a log of its own and printed when it ends, and a target that finds a fault fails the
# run once all have ended.
fuzz_one() {
  local target=$1 name corpus seeds
  name=$(basename "$target")
  corpus=build-fuzz/corpus/$name
  mkdir -p "$corpus"
  seeds=tests/fuzz/seeds/${name#fuzz_}
  [ -d "$seeds" ] && cp -n "$seeds"/* "$corpus"/ 2>/dev/null || true
  "$target" -max_total_time="$fuzz_seconds" -rss_limit_mb=2048 -print_final_stats=1 "$corpus" \
    >"build-fuzz/$name.log" 2>&1
}
failed=()
running=()
names=()
finish_one() {
  local pid=${running[0]} name=${names[0]}
  running=("${running[@]:1}")
  names=("${names[@]:1}")
  if wait "$pid"; then status=passed; else status=FAILED; failed+=("$name"); fi
  echo "== $name for ${fuzz_seconds}s: $status"
  cat "build-fuzz/$name.log"
}
for target in build-fuzz/tests/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  [ "${#running[@]}" -ge "$jobs" ] && finish_one
  fuzz_one "$target" &
  running+=("$!")
  names+=("$(basename "$target")")
done
while [ "${#running[@]}" -gt 0 ]; do finish_one; done
if [ "${#failed[@]}" -gt 0 ]; then
  echo "fuzz targets that failed: ${failed[*]}" >&2
  exit 1
fi
