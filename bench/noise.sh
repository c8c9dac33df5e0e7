#!/usr/bin/env bash
# DeNoise against ffmpeg's afftdn and sox's noisered, in one run on the same material.
#
# Quality: music and speech of our own making in white, pink and tape-like noise at 20 and
# 10 dB SNR, each file 2 s of noise only, 8 s of signal in noise and a 2 s noise-only tail.
# Every method learns the noise from the lead-in (DeNoise: a noiseprint of 0..1.9 s; sox:
# noiseprof of the same stretch; afftdn: sample_noise over it) and is swept over its
# strength. Scores: SI-SDR gain of the signal stretch against the clean signal, and the
# residual attenuation of the noise-only tail. The table gives each method's best SI-SDR
# gain among its settings that attenuate the tail by at least 3, 6 and 10 dB.
#
# Speed: processing time / play time of 60 s of 44.1 kHz stereo, the dialog's defaults for
# DeNoise and the defaults of the peers, one thread each, whole processes timed by hyperfine.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh sox ffmpeg hyperfine
build=${BUILD_DIR:-build-release}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSONREST_WITH_QT=OFF -DSONREST_TESTS=OFF >/dev/null
cmake --build "$build" --target bench_noise >/dev/null
bench=$(cd "$build" && pwd)/bench/bench_noise  # BUILD_DIR may be relative or absolute
work=${BENCH_DIR:-$build/noise-bench}
mkdir -p "$work"
work=$(cd "$work" && pwd)
"$bench" make "$work"

lead=1.9
scores=$work/scores.txt
: >"$scores"
score() {  # method setting file processed
  local signal=${3%%-*}
  echo "$1 $2 $3 $("$bench" score "$work/$signal-clean.wav" "$work/$3.wav" "$4" 2 10 10.2)" >>"$scores"
}

for noisy in "$work"/music-*-*.wav "$work"/speech-*-*.wav; do
  name=$(basename "$noisy" .wav)
  [[ $name == *clean ]] && continue
  out=$work/out.wav
  for weight in 0.05 0.1 0.2 0.5 1 2 4 10; do
    "$bench" denoise "$noisy" "$out" "$weight" "$lead" >/dev/null
    score ours "weight=$weight" "$name" "$out"
  done
  sox "$noisy" -n trim 0 "$lead" noiseprof "$work/profile" 2>/dev/null
  for amount in 0.05 0.1 0.15 0.2 0.25 0.3 0.4 0.5; do
    sox "$noisy" "$out" noisered "$work/profile" "$amount"
    score sox "amount=$amount" "$name" "$out"
  done
  for nf in -45 -40 -35 -30 -25; do
    for nr in 6 12 24 48; do
      ffmpeg -v error -y -threads 1 -filter_threads 1 -i "$noisy" \
        -af "asendcmd=c='0.0 afftdn sn start; $lead afftdn sn stop',afftdn=nr=$nr:nf=$nf" "$out"
      score afftdn "nf=$nf,nr=$nr" "$name" "$out"
    done
  done
done

python3 - "$scores" <<'PY'
import sys
from collections import defaultdict
rows = defaultdict(list)  # (file, method) -> [(attenuation, gain, setting)]
for line in open(sys.argv[1]):
    method, setting, name, before, after, att, lag = line.split()
    rows[(name, method)].append((float(att), float(after) - float(before), setting))
methods = ["ours", "afftdn", "sox"]
targets = [3, 6, 10]
def best(points, target):
    ok = [p for p in points if p[0] >= target]
    return max(ok, key=lambda p: p[1]) if ok else None
print("SI-SDR gain [dB] at residual attenuation of the noise-only tail >= 3 / 6 / 10 dB")
print("(best setting of each method among those reaching it; '-' = not reached)")
print(f"{'material':18s}" + "".join(f"{m:>22s}" for m in methods) + f"{'max attenuation [dB]':>30s}")
names = sorted({k[0] for k in rows})
for name in names:
    cells = []
    for m in methods:
        vals = []
        for t in targets:
            b = best(rows[(name, m)], t)
            vals.append(f"{b[1]:5.1f}" if b else "    -")
        cells.append(" /".join(vals))
    maxatt = " ".join(f"{max(p[0] for p in rows[(name, m)]):5.1f}" for m in methods)
    print(f"{name:18s}" + "".join(f"{c:>22s}" for c in cells) + f"{maxatt:>30s}")
print()
print("Best SI-SDR gain [dB] of each method at any setting, with the tail attenuation there:")
for name in names:
    parts = []
    for m in methods:
        p = max(rows[(name, m)], key=lambda q: q[1])
        parts.append(f"{m} {p[1]:+5.1f} ({p[0]:4.1f} dB, {p[2]})")
    print(f"  {name:18s} " + "   ".join(parts))
PY

echo
echo "Speed: processing time / play time, 60 s stereo 44.1 kHz, one thread each:"
speed=$work/speed-60s-stereo.wav
sox "$speed" -n trim 0 "$lead" noiseprof "$work/speed-profile" 2>/dev/null
hyperfine -N --warmup 1 --runs 5 --export-json "$work/speed.json" \
  "$bench denoise $speed $work/speed-ours.wav 1" \
  "ffmpeg -v error -y -threads 1 -filter_threads 1 -i $speed -af \"asendcmd=c='0.0 afftdn sn start; $lead afftdn sn stop',afftdn\" $work/speed-afftdn.wav" \
  "sox --single-threaded $speed $work/speed-sox.wav noisered $work/speed-profile" >/dev/null
python3 - "$work/speed.json" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))["results"]
names = ["ours (DeNoise)", "ffmpeg afftdn", "sox noisered"]
ours = r[0]["mean"]
for name, x in zip(names, r):
    print(f"  {name:16s} {x['mean']:7.3f} s   {x['mean'] / 60.0:7.4f} x play time   ours / this = {ours / x['mean']:5.2f}")
PY
