#!/usr/bin/env bash
# Makes tests/restore/fixtures/male-speech-22k-44100.wav, the clean speech of the click
# engine's test on voiced, low-pitched material (the test adds its clicks itself): a male
# voice from espeak-ng, made at 22,050 Hz and resampled to 44,100 Hz by sox (so nothing lies
# above 11 kHz), peak -6 dBFS, 2.5 s from 6 s into the text. espeak-ng and sox come from
# this script only, never from the build or the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/click-material.sh
scripts/install-deps.sh espeak-ng sox
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
SpeechMaterial en-us+m3 140 "$kNewsText" "$tmp/speech.wav"
sox "$tmp/speech.wav" tests/restore/fixtures/male-speech-22k-44100.wav trim 6 2.5
