/*
 * Designs one IIR filter record per channel from a parameter set, checks the parameters against
 * the sampling rate, and runs a block loop over a soundfile. RunIirFilter checks the files and
 * parameters, builds one record for mono or a left and a right record otherwise, and wraps them in
 * a BlockFilter whose reset and filter calls visit every record. It hands that to RunBlockPasses.
 * RunBlockPasses filters the source in blocks of kBlockFrames; with linear phase it fills a
 * temporary file, then filters that file again block by block from its end. FileSettingsGuard puts
 * the file settings back on every return once it exists, and BlockRun owns the two buffers and the
 * progress report.
 */
#include "toolbox/IirFilterEngine.h"

#include <algorithm>
#include <new>
#include <variant>
#include <vector>

#include "platform/StringTable.h"
#include "platform/UserServices.h"
#include "storage/CompanionFile.h"
#include "storage/MessageBoxes.h"
#include "toolbox/FrameBuffers.h"
#include "toolbox/IirFilter.h"

namespace {

constexpr unsigned kMsgDiskFull = 5017;
constexpr unsigned kMsgOutputIsInput = 5053;
constexpr unsigned kMsgCutoffRange = 5054;
constexpr unsigned kMsgCutoffsRange = 5060;
constexpr unsigned kMsgCentreRange = 5063;
constexpr unsigned kMsgOutOfMemory = 5281;
constexpr unsigned kMsgBandTooWide = 5287;

constexpr std::int32_t kBlockFrames = 8192;
constexpr double kTwoPi = 6.283185307179586;
constexpr float kLowestFrequency = 20.0f;  // [Hz]

using AnyRecord = std::variant<CIirLowPass, CIirHighPass, CIirBandPass, CIirBandStop, CIirNotch>;

// The record of one channel (mode 0 mono, 1 left, 2 right). The frequencies become
// normalised angular frequencies in single precision; the notch is designed in double.
AnyRecord MakeRecord(int type, const CIirFilterParams& p, double rate, int mode) {
  // Order of each pass, e.g. index 1 gives 8, or 4 with linear phase.
  const int order = IirFilterOrder(p.index, p.linearPhase != 0);
  // Converts Hz to rad/sample in single precision, e.g. 1000 Hz at 44100 Hz gives about 0.1425.
  const auto w = [rate](float f) { return static_cast<float>(f * kTwoPi / rate); };
  switch (type) {
    case kIirLowPass: {
      CIirLowPass r;
      r.Init(mode, order, w(p.frequency));
      return r;
    }
    case kIirHighPass: {
      CIirHighPass r;
      r.Init(mode, order, w(p.frequency));
      return r;
    }
    case kIirBandPass: {
      CIirBandPass r;
      r.Init(mode, order, w(p.frequency), w(p.higherFrequency));
      return r;
    }
    case kIirBandStop: {
      CIirBandStop r;
      r.Init(mode, order, w(p.frequency), w(p.higherFrequency));
      return r;
    }
    // The shown callers check the type first, so only kIirNotch reaches this branch.
    default: {
      CIirNotch r;
      const double f = p.frequency;
      // The last argument is the centre over the band from NotchBandwidth, e.g. 60 Hz with index 3
      // gives 60 / 10 = 6.
      r.Init(mode, 2, f * kTwoPi / rate, f / NotchBandwidth(p.index));
      return r;
    }
  }
}

bool InRange(float f, double rate) {
  // The lower bound is inclusive and the upper exclusive: at 44100 Hz, 20 Hz passes and 22050 Hz
  // is refused.
  return f >= kLowestFrequency && f < rate / 2;
}

// Keeps the files' settings for the run and puts them back on every way out: the source's
// 8-bit expansion, and the destination's header sizes.
class FileSettingsGuard {
 public:
  // The source's setting as SetExpand8Bit(0) answers it is kept, so the destructor can restore it.
  FileSettingsGuard(CWaveFile* source, CWaveFile* destination)
      : source_(source), destination_(destination), sourceExpand_(source->SetExpand8Bit(0)) {
    destination_->SetExpand8Bit(0);
  }
  // Runs on every exit of RunBlockPasses after the guard is built, including errors and stops, so
  // the destination header is always rewritten.
  ~FileSettingsGuard() {
    source_->SetExpand8Bit(sourceExpand_);
    destination_->GetLengthFrames();
    destination_->WriteHeader();
  }
  FileSettingsGuard(const FileSettingsGuard&) = delete;
  FileSettingsGuard& operator=(const FileSettingsGuard&) = delete;

 private:
  CWaveFile* source_;
  CWaveFile* destination_;
  int sourceExpand_;
};

// One run: the block filter, the two block buffers and the progress count.
class BlockRun {
 public:
  BlockRun(const WAVEFILEHEADER& h, const BlockFilter& filter, const plat::ProgressCallback& progress)
      : is16Bit_(h.bitsPerSample == 16),
        isMono_(h.channels == 1),
        align_(h.blockAlign),
        filter_(filter),
        progress_(progress) {}

  void Allocate() {
    // Bytes per block are frames times blockAlign, e.g. 8192 frames of 16-bit stereo (align 4)
    // gives 32768 bytes. The output buffer has the same size.
    in_.resize(static_cast<std::size_t>(filter_.blockFrames) * align_);
    out_.resize(in_.size());
  }

  void Reset() {
    if (filter_.reset) filter_.reset();
  }

  void Filter(std::int32_t frames) { filter_.filter(in_.data(), out_.data(), frames); }

  void Reverse(std::vector<std::uint8_t>& buffer, std::int32_t frames) const {
    ReverseFrames(buffer.data(), static_cast<std::uint16_t>(frames), is16Bit_, isMono_);
  }

  // Writes frames of the output block from frame `from` on; a short write is a full disk.
  bool Write(CWaveFile* file, std::int32_t from, std::int32_t frames) {
    if (frames <= 0) return true;
    const std::uint8_t* block = out_.data() + static_cast<std::size_t>(from) * align_;
    if (filter_.beforeWrite) filter_.beforeWrite(block, frames);
    if (file->WriteFrames(block, frames) == frames) return true;
    ShowWriteFailureId(kMsgDiskFull);
    return false;
  }

  // Reports the done fraction while the position lies within the run; answers non-zero
  // to stop.
  int Report(std::int64_t position, std::int64_t total) const {
    if (!progress_ || total <= 0 || position < 0 || position > total) return 0;
    // The fraction is (total - position) / total, e.g. total 100000 and position 25000 give 0.75.
    return progress_(static_cast<double>(total - position) / static_cast<double>(total));
  }

  std::vector<std::uint8_t> in_;
  std::vector<std::uint8_t> out_;

 private:
  bool is16Bit_;
  bool isMono_;
  std::size_t align_;
  // Held by reference, so a BlockRun must not outlive the filter or the callback it was built
  // with.
  const BlockFilter& filter_;
  const plat::ProgressCallback& progress_;
};

}  // namespace

CIirFilterParams& RememberedIirParams(int type) {
  static CIirFilterParams remembered[5] = {
      {1000.0f, 0.0f, 0, 0},    // low-pass
      {1000.0f, 0.0f, 0, 0},    // high-pass
      {300.0f, 3000.0f, 0, 0},  // band-pass
      {60.0f, 0.0f, 0, 0},      // notch
      {500.0f, 2000.0f, 0, 0},  // band-stop
  };
  // One table shared by all callers for the program's run; out-of-range types clamp, so 0 reads
  // the low-pass entry and 9 the band-stop entry.
  return remembered[std::clamp(type, 1, 5) - 1];
}

int IirFilterOrder(int index, bool linearPhase) {
  switch (index) {
    case 1:
      return linearPhase ? 4 : 8;
    case 2:
      return linearPhase ? 8 : 14;
    default:
      return linearPhase ? 2 : 4;
  }
}

int NotchBandwidth(int index) {
  static constexpr int kBands[] = {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000};
  return index >= 0 && index < 10 ? kBands[index] : 10;
}

bool CheckIirFilterParams(int type, const CIirFilterParams& p, double rate, bool showMessage) {
  // Half the rate truncated, shown in the messages, e.g. 22050 at 44100 Hz.
  const auto limit = static_cast<long>(rate / 2);
  auto refuse = [&](unsigned id, long value) {
    if (showMessage) ShowError(plat::FormatText(plat::LoadString(id).c_str(), value));
    return false;
  };
  // A non-positive rate or an unknown type is refused without a message.
  if (rate <= 0 || type < kIirLowPass || type > kIirBandStop) return false;
  switch (type) {
    case kIirBandPass:
    case kIirBandStop:
      if (!InRange(p.frequency, rate) || !InRange(p.higherFrequency, rate))
        return refuse(kMsgCutoffsRange, limit);
      return true;
    case kIirNotch:
      if (!InRange(p.frequency, rate)) return refuse(kMsgCentreRange, limit);
      // The rejection band must stay below half the rate, e.g. index 9 (1000 Hz) is refused at
      // 1800 Hz.
      if (NotchBandwidth(p.index) >= rate / 2) return refuse(kMsgBandTooWide, limit);
      return true;
    default:
      if (!InRange(p.frequency, rate)) return refuse(kMsgCutoffRange, limit);
      return true;
  }
}

double IirFilterMagnitude(int type, const CIirFilterParams& params, double rate, double f) {
  if (!CheckIirFilterParams(type, params, rate, false)) return 0.0;
  const AnyRecord record = MakeRecord(type, params, rate, 0);
  const double m = std::visit([&](const auto& r) { return r.Magnitude(f * kTwoPi / rate); }, record);
  // With linear phase both passes apply the same magnitude, so it is squared.
  return params.linearPhase ? m * m : m;
}

int RunIirFilter(int type, const CIirFilterParams& params, CWaveFile* source, CWaveFile* destination,
                 const IirRunRange& range, const plat::ProgressCallback& progress) {
  WAVEFILEHEADER h;
  if (!source || !source->GetHeader(&h)) return -1;
  // A null destination passes here; RunBlockPasses then answers -1 without a message.
  if (destination && IsSameFile(source->GetFileName(), destination->GetFileName())) {
    ShowErrorId(kMsgOutputIsInput);
    return -1;
  }
  if (!CheckIirFilterParams(type, params, h.sampleRate, true)) return -1;
  std::vector<AnyRecord> records;
  try {
    // Every channel other than mono gets the two records in modes 1 and 2, each filtering its
    // channel of the interleaved block.
    if (h.channels == 1) {
      records.push_back(MakeRecord(type, params, h.sampleRate, 0));
    } else {
      records.push_back(MakeRecord(type, params, h.sampleRate, 1));
      records.push_back(MakeRecord(type, params, h.sampleRate, 2));
    }
  } catch (const std::bad_alloc&) {
    ShowErrorId(kMsgOutOfMemory);
    return -1;
  }
  const bool is16Bit = h.bitsPerSample == 16;
  BlockFilter filter;
  filter.blockFrames = kBlockFrames;
  // The lambdas capture records by reference; they are used only inside RunBlockPasses, which
  // returns before records is destroyed.
  filter.reset = [&records] {
    for (auto& r : records) std::visit([](auto& rec) { rec.Reset(); }, r);
  };
  filter.filter = [&records, is16Bit](const std::uint8_t* in, std::uint8_t* out, std::int32_t frames) {
    for (auto& r : records) std::visit([&](auto& rec) { rec.Run(is16Bit, in, 0, frames, out, 0); }, r);
  };
  return RunBlockPasses(filter, params.linearPhase != 0, source, destination, range, progress);
}

int RunBlockPasses(const BlockFilter& filter, bool linear, CWaveFile* source, CWaveFile* destination,
                   const IirRunRange& range, const plat::ProgressCallback& progress) {
  WAVEFILEHEADER h;
  // Both files must be open with a valid header (a failed open has already been shown).
  if (!source || !destination || !source->IsBound() || !destination->IsBound() || !source->GetHeader(&h) ||
      !destination->GetHeader(nullptr) || !filter.filter || filter.blockFrames <= 0) {
    return -1;
  }
  if (IsSameFile(source->GetFileName(), destination->GetFileName())) {
    ShowErrorId(kMsgOutputIsInput);
    return -1;
  }
  const std::int32_t blockFrames = filter.blockFrames;

  FileSettingsGuard guard(source, destination);
  const std::int64_t length = source->GetLengthFrames();
  // The range is clamped to the file, e.g. length 100000, first 1000, end 5000, warmUp 500 and
  // tail 3000 with linear phase give readStart 500 and filterEnd 8000.
  const std::int64_t first = std::clamp<std::int64_t>(range.first, 0, length);
  const std::int64_t end = std::clamp<std::int64_t>(range.end, first, length);
  // Returning here, before the guard's destructor, still restores the settings and rewrites the
  // header.
  if (end == first) return 0;  // nothing to filter: no temporary file, nothing written
  const std::int64_t readStart = std::max<std::int64_t>(0, first - std::max<std::int64_t>(0, range.warmUp));
  const std::int64_t filterEnd = linear ? std::min(length, end + std::max<std::int64_t>(0, range.tail)) : end;

  BlockRun run(h, filter, progress);
  try {
    run.Allocate();
  } catch (const std::bad_alloc&) {
    ShowErrorId(kMsgOutOfMemory);
    return -1;
  }

  CWaveFile temp;
  if (linear) {
    if (!temp.OpenTemp()) return -1;
    temp.SetDeleteOnClose(true);
    temp.SetExpand8Bit(0);
    temp.SetHeader(h);
  }
  // Without linear phase the forward pass is the only pass, so it must always write the output.
  const bool forwardOutput = !linear || range.forwardWritesOutput;

  // Forward pass: source frames readStart..filterEnd; the output gets first..end, the
  // temporary file (linear phase) first..filterEnd.
  const std::int64_t total = filterEnd - readStart;
  std::int64_t position = total;
  bool stopped = false;
  run.Reset();
  if (source->SeekFrame(readStart, 0) < 0) return -1;
  // Output frames start at outputFirst, so a preview can write first..end from frame 0.
  if (forwardOutput && destination->SeekFrame(range.outputFirst, 0) < 0) return -1;
  for (std::int64_t cur = readStart; cur < filterEnd;) {
    const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(blockFrames, filterEnd - cur));
    if (source->ReadFrames(run.in_.data(), n) != n) return -1;
    run.Filter(n);
    // keepFrom..keepTo is the part of this block inside first..end; warm-up frames are filtered
    // but never written. A block wholly past end gives a count of zero or less, which Write skips.
    const auto keepFrom = static_cast<std::int32_t>(std::max(cur, first) - cur);
    const auto keepTo = static_cast<std::int32_t>(std::min(cur + n, end) - cur);
    if (forwardOutput && !run.Write(destination, keepFrom, keepTo - keepFrom)) return -1;
    // The temporary file gets everything from first on, tail included, so it holds filterEnd -
    // first frames.
    if (linear && !run.Write(&temp, keepFrom, n - keepFrom)) return -1;
    cur += n;
    position -= n;
    if (run.Report(position, total)) {
      stopped = true;
      break;
    }
  }
  // The backward pass is skipped only for a stop when finishAfterStop is off.
  if (!linear || (stopped && !range.finishAfterStop)) return stopped ? 1 : 0;

  // Backward pass over the temporary file, block by block from its end: each block is
  // reversed, filtered from a cleared state carried on to the next (earlier) block,
  // reversed again and written where it came from. Frames of the tail are dropped.
  const bool ignoreStops = stopped && !range.backwardPassStops;
  const std::int64_t filtered = temp.GetLengthFrames();
  temp.WriteHeader();
  run.Reset();
  // E.g. 20000 frames give 3 blocks with a first (last-in-file) block of 3616; 16384 frames give 2
  // full blocks.
  std::int64_t blocks = filtered / blockFrames + 1;
  auto rem = static_cast<std::int32_t>(filtered % blockFrames);
  if (rem == 0) {
    --blocks;
    rem = blockFrames;
  }
  for (std::int64_t i = 0; i < blocks; ++i) {
    // i = 0 is the partial block at the file's end, then earlier full blocks. Temporary frame
    // `start` holds source frame first + start.
    const std::int64_t start = (blocks - i - 1) * blockFrames;
    const std::int32_t n = i == 0 ? rem : blockFrames;
    if (temp.SeekFrame(start, 0) < 0 || temp.ReadFrames(run.in_.data(), n) != n) return -1;
    run.Reverse(run.in_, n);
    run.Filter(n);
    run.Reverse(run.out_, n);
    // Frames at or past end - first are tail and are dropped, e.g. end - first 4500 and a block at
    // 0 of 7500 frames keep 4500.
    const auto keep = static_cast<std::int32_t>(std::clamp<std::int64_t>(end - first - start, 0, n));
    if (keep > 0) {
      if (destination->SeekFrame(range.outputFirst + start, 0) < 0 || !run.Write(destination, 0, keep))
        return -1;
    }
    position += n;
    // With ignoreStops the callback's answer is disregarded and the pass covers every block.
    if (run.Report(position, total) && !ignoreStops) {
      stopped = true;
      break;
    }
  }
  return stopped ? 1 : 0;
}

int ApplyIirFilter(int type, const CIirFilterParams* params, CWaveFile* source, CWaveFile* destination,
                   const plat::ProgressCallback& progress) {
  if (!params || !source) return -1;
  IirRunRange whole;
  // All other range fields keep their defaults: no warm-up or tail, output from frame 0.
  whole.end = source->GetLengthFrames();
  return RunIirFilter(type, *params, source, destination, whole, progress);
}
