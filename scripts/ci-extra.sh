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
for target in build-fuzz/tests/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus=build-fuzz/corpus/$name
  mkdir -p "$corpus"
  seeds=tests/fuzz/seeds/${name#fuzz_}
  [ -d "$seeds" ] && cp -n "$seeds"/* "$corpus"/ 2>/dev/null || true
  echo "== $name for ${fuzz_seconds}s"
  "$target" -max_total_time="$fuzz_seconds" -rss_limit_mb=2048 -print_final_stats=1 "$corpus"
done
