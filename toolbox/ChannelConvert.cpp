/*
 * Implements the channel conversions. MakeStereo and MakeMono resolve the inclusive range and copy
 * a source that already has the target layout. Otherwise they turn 8-bit expansion on, write a
 * fresh header with the new channel count and stream blocks of up to kBlock frames through
 * RunBlocks with a per-block lambda, rewriting the header at the end. The detection-file variants
 * rewrite every flag byte through RewriteDetFile, one block at a time. RunProgress sends the sound
 * conversions' progress to the caller's callback or to a window of its own.
 */
#include "toolbox/ChannelConvert.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/UserServices.h"
#include "storage/DetFile.h"
#include "storage/FileServices.h"
#include "storage/MessageBoxes.h"
#include "storage/WaveFile.h"

namespace {

constexpr std::int32_t kBlock = 16384;  // [frames]
constexpr char kProgressTitle[] = "RUBO -- Processing";

// The progress of a run: the caller's callback, or a window of its own.
class RunProgress {
 public:
  explicit RunProgress(const plat::ProgressCallback& callback) : callback_(callback) {
    if (!callback_) window_ = plat::UserServices().CreateProgress(kProgressTitle);
  }
  ~RunProgress() {
    if (window_) window_->Close();
  }
  RunProgress(const RunProgress&) = delete;
  RunProgress& operator=(const RunProgress&) = delete;
  // Non-zero: stop.
  int Report(std::int64_t done, std::int64_t total) {
    // A total of 0 reports 1.0, which avoids a division by zero. For example, done 8192 of 16384
    // is 0.5, shown as 50 percent.
    const double fraction = total > 0 ? static_cast<double>(done) / static_cast<double>(total) : 1.0;
    return callback_ ? callback_(fraction) : window_->SetPercent(static_cast<int>(fraction * 100.0));
  }

 private:
  // Held by reference, so the caller's callback must outlive this object; here it lives for one
  // RunBlocks call.
  const plat::ProgressCallback& callback_;
  std::unique_ptr<plat::IProgress> window_;
};

// Puts the soundfiles' 8-bit expansion on for a run and back afterwards.
class Expansion {
 public:
  // Each call's returned value is kept as that file's previous setting and restored by the
  // destructor. That way every return path after construction, errors included, puts the expansion
  // back.
  Expansion(CWaveFile* a, CWaveFile* b) : a_(a), b_(b), pa_(a->SetExpand8Bit(1)), pb_(b->SetExpand8Bit(1)) {}
  ~Expansion() {
    a_->SetExpand8Bit(pa_);
    b_->SetExpand8Bit(pb_);
  }
  Expansion(const Expansion&) = delete;
  Expansion& operator=(const Expansion&) = delete;

 private:
  CWaveFile *a_, *b_;
  int pa_, pb_;
};

// The range first..last inclusive as a start and a count, cut to the file.
void ResolveRange(std::int64_t length, std::int64_t first, std::int64_t last, std::int64_t& start,
                  std::int64_t& count) {
  start = std::max<std::int64_t>(first, 0);
  // Example: length 100 with first -3 and last 500 gives start 0 and count 100, while first 120
  // gives count 0. An empty file gives last -1 and count 0.
  if (last < 0 || last >= length) last = length - 1;
  count = std::max<std::int64_t>(0, last - start + 1);
}

// Truncates the destination and writes the header with the given channel count.
bool StartDestination(CWaveFile* destination, WAVEFILEHEADER h, int channels) {
  // Sample bytes follow the source's bits, so an 8-bit source makes an 8-bit destination. For
  // example, 16-bit stereo at 22,050 Hz gives blockAlign 4 and 88,200 bytes per second.
  const int bytes = h.bitsPerSample == 8 ? 1 : 2;
  h.channels = static_cast<std::uint16_t>(channels);
  h.blockAlign = static_cast<std::uint16_t>(channels * bytes);
  h.bytesPerSecond = h.sampleRate * h.blockAlign;
  h.dataSize = 0;
  if (!destination->Recreate() || !destination->IsBound()) return false;
  destination->SetHeader(h);
  return destination->WriteHeader() >= 0;
}

// Rewrites the header after the frames are written; the length read and the write's answer are
// ignored.
void FinishDestination(CWaveFile* destination) {
  destination->GetLengthFrames();
  destination->WriteHeader();
}

// The block loop shared by the two conversions: reads n source frames per block and
// writes what convert makes of them.
template <typename Convert>
int RunBlocks(CWaveFile* source, CWaveFile* destination, std::int64_t start, std::int64_t count, int inChannels,
              int outChannels, const plat::ProgressCallback& progress, Convert convert) {
  std::vector<std::int16_t> in;
  std::vector<std::int16_t> out;
  try {
    // Sized for one block of frames times the channel count. For stereo that is 16,384 × 2 =
    // 32,768 samples.
    in.resize(static_cast<std::size_t>(kBlock) * static_cast<std::size_t>(inChannels));
    out.resize(static_cast<std::size_t>(kBlock) * static_cast<std::size_t>(outChannels));
  } catch (const std::bad_alloc&) {
    // Allocation failure shows the message and answers -1 before any progress window opens or
    // anything is read.
    ShowErrorId(5281);
    return -1;
  }
  RunProgress report(progress);
  if (source->SeekFrame(start, 0) < 0) return -1;
  std::int64_t done = 0;
  while (done < count) {
    // A stop is checked before each block, so a stopped run answers 1 with only whole blocks
    // written.
    if (report.Report(done, count)) return 1;
    // The last block takes the remainder. For example, a count of 40,000 runs as 16,384, 16,384
    // and 7,232.
    const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(count - done, kBlock));
    // Any short read or write ends the run with -1, leaving the blocks already written.
    if (source->ReadFrames(in.data(), n) != n) return -1;
    convert(in.data(), n, out.data());
    if (destination->WriteFrames(out.data(), n) != n) return -1;
    done += n;
  }
  return 0;
}

}  // namespace

void SpreadToStereo(const std::int16_t* mono, std::int32_t n, int phase, std::int16_t* stereo) {
  for (std::int32_t i = 0; i < n; ++i) {
    const std::int16_t s = mono[i];
    // Phase 1 negates only the left sample, phase 0 neither, and any other value only the right.
    stereo[2 * i] = phase == kPhaseLeft ? NegateSample(s) : s;
    stereo[2 * i + 1] = phase != kPhaseNone && phase != kPhaseLeft ? NegateSample(s) : s;
  }
}

int MakeStereo(CWaveFile* source, CWaveFile* destination, int phase, std::int64_t first, std::int64_t last,
               const plat::ProgressCallback& progress) {
  WAVEFILEHEADER h;
  if (!source || !destination || !source->GetHeader(&h)) return -1;
  std::int64_t start = 0;
  std::int64_t count = 0;
  ResolveRange(source->GetLengthFrames(), first, last, start, count);
  // A stereo source needs no spreading, so it is copied without progress, and any copy failure
  // becomes -1.
  if (h.channels == 2) {
    if (!destination->Recreate()) return -1;
    return CopyWaveRange(source, destination, start, count, 0) == 0 ? 0 : -1;
  }
  Expansion expand(source, destination);
  if (!StartDestination(destination, h, 2)) return -1;
  const int result = RunBlocks(source, destination, start, count, 1, 2, progress,
                               [phase](const std::int16_t* in, std::int32_t n, std::int16_t* out) {
                                 SpreadToStereo(in, n, phase, out);
                               });
  // Runs after a stop or an error too, before Expansion restores the previous settings.
  FinishDestination(destination);
  return result;
}

int MakeMono(CWaveFile* source, CWaveFile* destination, int balance, bool invertLeft, bool invertRight,
             std::int64_t first, std::int64_t last, const plat::ProgressCallback& progress) {
  WAVEFILEHEADER h;
  if (!source || !destination || !source->GetHeader(&h)) return -1;
  std::int64_t start = 0;
  std::int64_t count = 0;
  ResolveRange(source->GetLengthFrames(), first, last, start, count);
  // Any channel count but 2 is copied as it is.
  if (h.channels != 2) {
    if (!destination->Recreate()) return -1;
    return CopyWaveRange(source, destination, start, count, 0) == 0 ? 0 : -1;
  }
  // The weights sum to 1. For example, balance 30 gives 0.7 left and 0.3 right, and an inversion
  // only flips a weight's sign.
  balance = std::clamp(balance, 0, 100);
  double wl = (100.0 - balance) / 100.0;
  double wr = balance / 100.0;
  if (invertLeft) wl = -wl;
  if (invertRight) wr = -wr;
  Expansion expand(source, destination);
  if (!StartDestination(destination, h, 1)) return -1;
  const int result = RunBlocks(source, destination, start, count, 2, 1, progress,
                               [wl, wr](const std::int16_t* in, std::int32_t n, std::int16_t* out) {
                                 for (std::int32_t i = 0; i < n; ++i) {
                                   // The clamp matters with inversion: with balance 0, invertLeft
                                   // and a left sample of -32768, the result is 32768, which is
                                   // cut to 32767.
                                   const double y = std::clamp(in[2 * i] * wl + in[2 * i + 1] * wr, -32768.0, 32767.0);
                                   out[i] = static_cast<std::int16_t>(y);  // truncated toward zero
                                 }
                               });
  FinishDestination(destination);
  return result;
}

namespace {

template <typename Rewrite>
int RewriteDetFile(CDetFile* source, CDetFile* destination, const plat::ProgressCallback& progress,
                   Rewrite rewrite) {
  // Unlike the sound conversions, the whole detection file is rewritten from byte 0 with no range,
  // and it has no header.
  if (!source || !destination) return -1;
  std::vector<std::uint8_t> flags;
  try {
    flags.resize(kBlock);
  } catch (const std::bad_alloc&) {
    ShowErrorId(5281);
    return -1;
  }
  // An empty source leaves the destination truncated and empty and answers 0.
  const std::int64_t total = source->GetLength();
  if (source->Seek(0, 0) < 0) return -1;
  if (!destination->Recreate()) return -1;
  std::int64_t done = 0;
  while (done < total) {
    // Only a caller's callback gets progress; there is no window of its own here. total is above 0
    // whenever the loop runs.
    if (progress && progress(static_cast<double>(done) / static_cast<double>(total))) return 1;
    const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(total - done, kBlock));
    if (source->Read(flags.data(), n) != n) return -1;
    for (std::int32_t i = 0; i < n; ++i) flags[i] = rewrite(flags[i]);
    if (destination->Write(flags.data(), n) != n) return -1;
    done += n;
  }
  return 0;
}

}  // namespace

int MakeStereoDetFile(CDetFile* source, CDetFile* destination, const plat::ProgressCallback& progress) {
  return RewriteDetFile(source, destination, progress, [](std::uint8_t b) {
    // A byte with 0x02 gains 0x08; for example, 0x03 becomes 0x0B. Bytes without 0x02 are
    // unchanged.
    return static_cast<std::uint8_t>((b & 0x02) ? (b | 0x0A) : b);
  });
}

int MakeMonoDetFile(CDetFile* source, CDetFile* destination, int balance, const plat::ProgressCallback& progress) {
  return RewriteDetFile(source, destination, progress, [balance](std::uint8_t b) {
    // For example, with balance 100 a byte with only 0x02 is not marked, and with balance 50 a
    // byte 0x08 becomes 0x02.
    const bool marked = ((b & 0x02) && balance != 100) || ((b & 0x08) && balance != 0);
    // Unmarked bytes stay as they are, so with balance 0 a byte 0x08 keeps its 0x08.
    return static_cast<std::uint8_t>(marked ? ((b & ~0x08) | 0x02) : b);
  });
}
