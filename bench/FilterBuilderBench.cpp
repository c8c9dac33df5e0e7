// Filter Builder bench: a user filter run against the sum of its engines run alone on the
// same intermediates, in one process, single-threaded, alternating, best of several rounds,
// in processor time.
//
//   bench_filterbuilder make <out.wav> <seconds>   44.1 kHz stereo music with hiss and clicks
//   bench_filterbuilder chain <in> <dir> [rounds]  LowPass (linear phase) -> DeClick -> DeHiss
//                                                  -> Resample 48 kHz: the run's time, each
//                                                  engine's time alone, the ratio
//   bench_filterbuilder lowres <in> <out>          the filter LowPass (order 8, one pass) ->
//                                                  Resample 22.05 kHz, for bench/filterbuilder.sh
//                                                  to set beside sox
#include <algorithm>
#include <ctime>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "analysis/Filter.h"
#include "analysis/FilterDeClick.h"
#include "analysis/FilterIirItem.h"
#include "analysis/FilterNoiseItem.h"
#include "analysis/FilterRegistry.h"
#include "analysis/FilterResample.h"
#include "analysis/FilterRunHost.h"
#include "platform/FileApi.h"
#include "restore/ClickFileRun.h"
#include "restore/NoiseSettings.h"
#include "storage/WaveFile.h"
#include "toolbox/IirFilterEngine.h"
#include "toolbox/Resampler.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Processor time of the process (user + system): single-threaded work measured this way is
// disturbed least by other work on a shared machine.
double Now() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Writes the test material in blocks of 8,192 frames, the last block taking the rest: one second
// is 44,100 frames, so five full blocks (40,960) and one of 3,140. The header is written before
// the frames and again after them.
int Make(const std::string& path, double seconds) {
  const std::uint32_t rate = 44100;
  const auto frames = static_cast<std::int64_t>(seconds * rate);
  // A fixed seed gives the same hiss on every make, so runs on regenerated files work on the same
  // samples.
  std::mt19937 rng(7);
  std::normal_distribution<double> hiss(0.0, 300.0);
  std::vector<std::int16_t> block;
  CWaveFile out;
  if (!out.Open(path, OF_CREATE | OF_READWRITE)) return 1;
  WAVEFILEHEADER h;
  h.channels = 2;
  h.sampleRate = rate;
  h.blockAlign = 4;
  h.bitsPerSample = 16;
  h.bytesPerSecond = rate * 4;
  out.SetHeader(h);
  out.WriteHeader();
  for (std::int64_t t0 = 0; t0 < frames; t0 += 8192) {
    const std::int64_t n = std::min<std::int64_t>(8192, frames - t0);
    block.assign(static_cast<std::size_t>(2 * n), 0);
    for (std::int64_t i = 0; i < n; ++i) {
      const double t = static_cast<double>(t0 + i) / rate;
      double v[2];
      for (int c = 0; c < 2; ++c) {
        // Left carries 220 Hz and right 330 Hz, swelling at 0.3 Hz between 0.2 and 1.0 of full
        // level. Both channels add 1375 Hz (with the channel number as phase), 4410 Hz and
        // Gaussian hiss of deviation 300. The click index 16,317 is 0.37 s at 44.1 kHz, and its
        // sign alternates with the sample's parity.
        v[c] = 5000 * std::sin(2 * kPi * (220 + 110 * c) * t) * (0.6 + 0.4 * std::sin(2 * kPi * 0.3 * t)) +
               2500 * std::sin(2 * kPi * 1375 * t + c) + 1200 * std::sin(2 * kPi * 4410 * t) + hiss(rng);
        // A click every 0.37 s, three samples long.
        if ((t0 + i) % 16317 < 3) v[c] += ((t0 + i) % 2 ? 12000 : -12000);
        // The clamp keeps the sum inside the 16-bit range before the cast, so a loud click cannot
        // wrap around.
        block[static_cast<std::size_t>(2 * i + c)] =
            static_cast<std::int16_t>(std::clamp(v[c], -32768.0, 32767.0));
      }
    }
    // A short write ends the make with 1 rather than leaving a file with fewer frames than asked.
    if (out.WriteFrames(block.data(), static_cast<std::int32_t>(n)) != n) return 1;
  }
  out.WriteHeader();
  return out.Close() ? 0 : 1;
}

const CIirFilterParams kLowPass{8000.0f, 0.0f, 1, 1};  // order 4 per pass, forward and back
// The same values go into the chain's DeClick item and into the engine run alone, so both sides
// detect the same clicks.
const DeClickItemValues kClicks{0.05f, 3.5f, 0.2f, 0, 50};
constexpr int kNewRate = 48000;

// Each pair goes in after the previous one's returned index, keeping the listed order. The fixed
// item indices below assume that order, and a reference dynamic_cast throws std::bad_cast if an
// item is of another class.
void BuildChain(CFilter& f) {
  f.MakeNew();
  int below = 1;
  for (const char* c : {"CFilterLowPass", "CFilterDeClick", "CFilterDeHiss", "CFilterResample"}) {
    const int n = f.InsertItemPair(below, FindFilterClass(c));
    below = n + 1;
  }
  // These values equal kLowPass, so the filter's LowPass matches the lone ApplyIirFilter call.
  dynamic_cast<CFilterIirItem&>(*f.GetItem(3)).Set({8000, 0, 1, 1});
  dynamic_cast<CFilterDeClick&>(*f.GetItem(5))
      .Set({kClicks.smoothing, kClicks.threshold, kClicks.postfiltering, kClicks.mode, kClicks.maxAlarm});
  // A default CNoiseSettings is also what RunEngines passes to RunNoiseItem, keeping the DeHiss
  // indices alike on both sides.
  const CNoiseSettings hiss;  // the DeHiss first-run settings
  dynamic_cast<CFilterNoiseItem&>(*f.GetItem(7))
      .Set({5.0f, 0, hiss.smoothingIndex, hiss.carvingIndex, hiss.frameSizeIndex, hiss.overlayIndex});
  auto& resample = dynamic_cast<CFilterResample&>(*f.GetItem(9));
  // Order 8 and kNewRate match the ResampleFile call in RunEngines.
  resample.SetOrder(8);
  resample.SetRate(kNewRate);
}

// Returns 0 at every progress report and is shared by all the lone engine runs.
const plat::ProgressCallback kGo = [](double) { return 0; };

// Notes when each step starts, so the run's time can be split by step.
class TimingHost : public CSilentFilterRunHost {
 public:
  // Stamps processor time as each step starts; consecutive stamps give per-step times.
  int ShowRunningItem(const CFilterItem&, int) override {
    starts.push_back(Now());
    return 0;
  }
  std::vector<double> starts;
};

// Seconds of processor time for each engine run alone; Sum is the denominator of the final ratio.
struct EngineTimes {
  double lowPass = 0, deClick = 0, deHiss = 0, resample = 0;
  double Sum() const { return lowPass + deClick + deHiss + resample; }
};

// The four engines one by one, each timed alone (opening its files included).
bool RunEngines(const std::string& in, const std::string& dir, EngineTimes* t) {
  // Each engine reads the file the one before it wrote (e1, e2, e3, e4), so the four times chain
  // like the filter's steps. The braces end the files' lifetime inside each timed span.
  double t0 = Now();
  {
    CWaveFile s, d;
    // The LowPass output takes the source header unchanged, since this step keeps the rate and
    // format.
    if (!s.Open(in, OF_READ) || !d.Open(dir + "/e1.wav", OF_CREATE | OF_READWRITE)) return false;
    WAVEFILEHEADER h;
    s.GetHeader(&h);
    d.SetHeader(h);
    d.WriteHeader();
    if (ApplyIirFilter(kIirLowPass, &kLowPass, &s, &d, kGo) != 0) return false;
  }
  t->lowPass = Now() - t0;
  t0 = Now();
  if (RunDeClickFile(MakeDeClickItemParams(kClicks), dir + "/e1.wav", dir + "/e2.wav", dir + "/e2.det", kGo).result !=
      kClickDone)
    return false;
  t->deClick = Now() - t0;
  t0 = Now();
  {
    CWaveFile s, d;
    if (!s.Open(dir + "/e2.wav", OF_READ) || !d.Open(dir + "/e3.wav", OF_CREATE | OF_READWRITE)) return false;
    d.SetCloseBetweenAccesses(1);
    const CNoiseSettings hiss;
    float ratio = 0;
    if (RunNoiseItem(&hiss, &s, &d, false, &ratio, kGo) != 0) return false;
  }
  t->deHiss = Now() - t0;
  t0 = Now();
  {
    CWaveFile s, d;
    if (!s.Open(dir + "/e3.wav", OF_READ) || !d.Open(dir + "/e4.wav", OF_CREATE | OF_READWRITE)) return false;
    if (ResampleFile(&s, &d, kNewRate, 8, kGo) != 0) return false;
  }
  t->resample = Now() - t0;
  return true;
}

// Returns 1 when the file cannot be read, so the time/play divisions stay finite. For example,
// 1,323,000 frames at 44,100 Hz give 30.0 s.
double PlaySeconds(const std::string& path) {
  CWaveFile f;
  WAVEFILEHEADER h;
  if (!f.Open(path, OF_READ) || !f.GetHeader(&h)) return 1;
  return static_cast<double>(f.GetLengthFrames()) / h.sampleRate;
}

// Each round runs the filter, then the engines. Every figure keeps its own minimum over the
// rounds, so the best run and the best step need not come from the same round.
int Chain(const std::string& in, const std::string& dir, int rounds) {
  CFilter f;
  BuildChain(f);
  double bestRun = 1e30;
  std::vector<double> bestSteps(4, 1e30);
  EngineTimes best;
  best.lowPass = best.deClick = best.deHiss = best.resample = 1e30;
  for (int r = 0; r < rounds; ++r) {
    TimingHost host;
    const double t0 = Now();
    if (f.Run(in, dir + "/run.wav", &host) != kFilterStepDone) return 1;
    const double t1 = Now();
    bestRun = std::min(bestRun, t1 - t0);
    // Appending the end stamp lets the last step have a length. With starts s0..s3 and end t1,
    // step k is starts[k+1] minus starts[k], so the resample figure also holds whatever the run
    // does after its last step starts.
    host.starts.push_back(t1);
    // The bound keeps a run that reported fewer steps from reading past the stamps; its missing
    // steps keep the 1e30 start value. Time before the first stamp counts only in bestRun.
    for (std::size_t k = 0; k < 4 && k + 1 < host.starts.size(); ++k)
      bestSteps[k] = std::min(bestSteps[k], host.starts[k + 1] - host.starts[k]);
    EngineTimes e;
    if (!RunEngines(in, dir, &e)) return 1;
    best.lowPass = std::min(best.lowPass, e.lowPass);
    best.deClick = std::min(best.deClick, e.deClick);
    best.deHiss = std::min(best.deHiss, e.deHiss);
    best.resample = std::min(best.resample, e.resample);
  }
  const double play = PlaySeconds(in);
  std::printf("play time %.1f s, processor time, best of %d rounds\n", play, rounds);
  std::printf("                                  alone    in the run\n");
  std::printf("  LowPass (linear phase)        %7.3f s  %7.3f s\n", best.lowPass, bestSteps[0]);
  std::printf("  DeClick                       %7.3f s  %7.3f s\n", best.deClick, bestSteps[1]);
  std::printf("  DeHiss                        %7.3f s  %7.3f s\n", best.deHiss, bestSteps[2]);
  std::printf("  Resample -> 48 kHz            %7.3f s  %7.3f s (and the run's end)\n", best.resample, bestSteps[3]);
  std::printf("  sum of the engines            %7.3f s  (time/play %.4f)\n", best.Sum(), best.Sum() / play);
  std::printf("  the filter run                %7.3f s  (time/play %.4f)\n", bestRun, bestRun / play);
  // Above 1 means the filter run costs more than its engines alone: for example, 12.6 s over 12.0
  // s prints 1.050.
  std::printf("  run / sum of engines          %7.3f\n", bestRun / best.Sum());
  // Only the lone-engine files are deleted; run.wav stays in the folder.
  for (const char* name : {"/e1.wav", "/e2.wav", "/e2.det", "/e3.wav", "/e4.wav"}) plat::DeletePath(dir + name);
  return 0;
}

int LowRes(const std::string& in, const std::string& out) {
  CFilter f;
  f.MakeNew();
  // The resample pair goes right after the LowPass through its returned index, giving a two-step
  // filter.
  const int low = f.InsertItemPair(1, FindFilterClass("CFilterLowPass"));
  const int res = f.InsertItemPair(low + 1, FindFilterClass("CFilterResample"));
  dynamic_cast<CFilterIirItem&>(*f.GetItem(low)).Set({4000, 0, 1, 0});
  dynamic_cast<CFilterResample&>(*f.GetItem(res)).SetOrder(8);
  dynamic_cast<CFilterResample&>(*f.GetItem(res)).SetRate(22050);
  CSilentFilterRunHost host;
  return f.Run(in, out, &host) == kFilterStepDone ? 0 : 1;
}

}  // namespace

// Any other command or argument count falls through to the usage text and exit code 2. Chain
// defaults to 3 rounds.
int main(int argc, char** argv) {
  const std::string cmd = argc > 1 ? argv[1] : "";
  if (cmd == "make" && argc == 4) return Make(argv[2], std::atof(argv[3]));
  if (cmd == "chain" && (argc == 4 || argc == 5)) return Chain(argv[2], argv[3], argc == 5 ? std::atoi(argv[4]) : 3);
  if (cmd == "lowres" && argc == 4) return LowRes(argv[2], argv[3]);
  std::fprintf(stderr,
               "usage: bench_filterbuilder make <out.wav> <seconds> | chain <in> <dir> [rounds] | lowres <in> <out>\n");
  return 2;
}
