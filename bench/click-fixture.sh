#!/usr/bin/env bash
# Makes the click engine's fixtures in tests/restore/fixtures:
# - male-speech-22k-44100.wav, clean speech for the test on voiced, low-pitched material (the
#   test adds its clicks itself): a male voice from espeak-ng, made at 22,050 Hz and
#   resampled to 44,100 Hz by sox (so nothing lies above 11 kHz), peak -6 dBFS, 2.5 s from
#   6 s into the text;
# - lowpassed-clicks-damaged.wav and lowpassed-clicks-clean.wav: 16,000 samples of the click
#   bench's music, with and without its clicks, both through an 8 kHz low-pass afterwards (an
#   old transfer of a clicking disc), from sample 220,120;
# - long-clicks-clean.wav and long-clicks-damaged.wav: 48,000 samples of the click bench's
#   music without and with its long smooth clicks (music-long-damaged.wav), from sample
#   452,000: three pulses of 29 to 38 samples with slow asymmetric tails and two damped
#   oscillations;
# - clipped-clicks-clean.wav and clipped-clicks-damaged.wav: 16,000 samples of the click
#   bench's music without and with loud clicks that clip the input (bench_click damage ...
#   clipped, seed 1212), from sample 86,629: seven clicks of 13 to 37 samples, among them a
#   pulse of 17 samples at 8,000 that clips over 9 of them.
# espeak-ng and sox come from this script only, never from the build or the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/click-material.sh
scripts/install-deps.sh espeak-ng sox
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target bench_click >/dev/null
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
SpeechMaterial en-us+m3 140 "$kNewsText" "$tmp/speech.wav"
sox "$tmp/speech.wav" tests/restore/fixtures/male-speech-22k-44100.wav trim 6 2.5
"$build/bench/bench_click" make "$tmp" >/dev/null
for kind in damaged clean; do
  sox -D "$tmp/music-$kind.wav" -b 16 "$tmp/lp-$kind.wav" sinc -8000 2>/dev/null
  sox -D "$tmp/lp-$kind.wav" "tests/restore/fixtures/lowpassed-clicks-$kind.wav" trim 220120s 16000s
done
sox -D "$tmp/music-clean.wav" tests/restore/fixtures/long-clicks-clean.wav trim 452000s 48000s
sox -D "$tmp/music-long-damaged.wav" tests/restore/fixtures/long-clicks-damaged.wav trim 452000s 48000s
"$build/bench/bench_click" damage "$tmp/music-clean.wav" "$tmp/clipped-damaged.wav" "$tmp/clipped.clicks" 20 1212 \
  clipped >/dev/null
sox -D "$tmp/music-clean.wav" tests/restore/fixtures/clipped-clicks-clean.wav trim 86629s 16000s
sox -D "$tmp/clipped-damaged.wav" tests/restore/fixtures/clipped-clicks-damaged.wav trim 86629s 16000s
