/*
 * Converts a range of 16-bit frames from one soundfile into another at a new rate. The constructor
 * reads the source header, builds either one kernel or, for stereo, two channel kernels, and sizes
 * three interleaved buffers. Run refills input_ block by block, optionally low-passes the frames
 * through work_ first, interpolates into output_, optionally low-passes the result into work_,
 * optionally spreads mono to stereo, and appends each block to the destination. RunSettings
 * changes the files' access settings for the length of a run and puts them back on every return.
 * ResampleRange prepares the destination header, runs one CResampler, and rewrites the header.
 */
#include "toolbox/Resampler.h"

#include <algorithm>
#include <cstring>

#include "platform/UserServices.h"
#include "storage/CompanionFile.h"
#include "storage/MessageBoxes.h"
#include "toolbox/ChannelConvert.h"

namespace {

constexpr unsigned kMsgOutputIsInput = 5053;
constexpr char kProgressTitle[] = "RUBO -- Processing";
constexpr int kEndFrames = 3;  // zero frames that flush the interpolation at the end

// The files' settings that a run changes, put back on every way out.
class RunSettings {
 public:
  // Each setter's return value is kept and handed back to the same setter in the destructor. This
  // includes the 8-bit expansion turned on for both files, so the kernels always see 16-bit
  // samples.
  RunSettings(CWaveFile* source, CWaveFile* destination)
      : source_(source),
        destination_(destination),
        readAhead_(source->SetReadAhead(0)),
        sourceBetween_(source->SetCloseBetweenAccesses(0)),
        destinationBetween_(destination->SetCloseBetweenAccesses(0)),
        sourceExpand_(source->SetExpand8Bit(1)),
        destinationExpand_(destination->SetExpand8Bit(1)) {}
  ~RunSettings() {
    source_->SetReadAhead(readAhead_);
    source_->SetCloseBetweenAccesses(sourceBetween_);
    destination_->SetCloseBetweenAccesses(destinationBetween_);
    source_->SetExpand8Bit(sourceExpand_);
    destination_->SetExpand8Bit(destinationExpand_);
  }
  // Not copyable, so the saved settings are restored exactly once.
  RunSettings(const RunSettings&) = delete;
  RunSettings& operator=(const RunSettings&) = delete;

 private:
  CWaveFile* source_;
  CWaveFile* destination_;
  int readAhead_, sourceBetween_, destinationBetween_, sourceExpand_, destinationExpand_;
};

}  // namespace

CResampler::CResampler(CWaveFile* source, CWaveFile* destination, int destinationRate, int order)
    : source_(source), destination_(destination), destinationRate_(destinationRate), order_(order) {
  WAVEFILEHEADER h;
  if (source && source->GetHeader(&h)) {
    sourceValid_ = true;
    // Clamped so that a header rate above the int range cannot turn negative.
    sourceRate_ = static_cast<int>(std::min<std::uint32_t>(h.sampleRate, 0x7FFFFFFF));
    // Any channel count other than 2 is treated as mono, with one sample per frame.
    channels_ = h.channels == 2 ? 2 : 1;
  }
  // LowPass and Interpolate both test kernels_.size() == 2, so the count built here selects their
  // stereo paths. The channel kernels take channel 0 and channel 1 of the same interleaved data.
  if (channels_ == 1) {
    kernels_.push_back(std::make_unique<CResampleKernel>(sourceRate_, destinationRate_, order_));
  } else {
    kernels_.push_back(std::make_unique<CResampleChannelKernel>(sourceRate_, destinationRate_, order_, 0));
    kernels_.push_back(std::make_unique<CResampleChannelKernel>(sourceRate_, destinationRate_, order_, 1));
  }
  // For stereo this is (16384 + 1000) × 2 = 34,768 samples per buffer. The kGuard frames beyond
  // kCapacity give room for the end frames and the filter overlap.
  const auto samples = static_cast<std::size_t>(kCapacity + kGuard) * static_cast<std::size_t>(channels_);
  input_.assign(samples, 0);
  output_.assign(samples, 0);
  work_.assign(samples, 0);
}

CResampler::~CResampler() = default;

// For example, 22050 to 44100 Hz gives Double. 44100 to 11025 Hz gives Decimate, since 44100 =
// 11025 × 4. 44100 to 48000 Hz gives Cubic. Run calls this only after checking destinationRate_ >
// 0, so the division is defined.
CResampler::Kernel CResampler::ChooseKernel() const {
  if (noOptimization_) return Kernel::Cubic;
  if (destinationRate_ == 2 * sourceRate_) return Kernel::Double;
  if (destinationRate_ == 4 * sourceRate_) return Kernel::Quadruple;
  if (sourceRate_ == destinationRate_ * (sourceRate_ / destinationRate_)) return Kernel::Decimate;
  return Kernel::Cubic;
}

// For example, d = 1000 with n = 2000 gives Double. d = 1000 with n = 250 gives Decimate. d = 1000
// with n = 750 gives Cubic.
CResampler::Kernel CResampler::ChooseKernelByFrames(std::int64_t d, std::int64_t n) {
  if (n <= 0) return Kernel::Cubic;
  if (n == 2 * d) return Kernel::Double;
  if (n == 4 * d) return Kernel::Quadruple;
  if (d == n * (d / n)) return Kernel::Decimate;
  return Kernel::Cubic;
}

// The flag holds only for this one Run call.
int CResampler::RunCDFormat(const plat::ProgressCallback& progress) {
  byFrameCount_ = true;
  const int result = Run(progress);
  byFrameCount_ = false;
  return result;
}

// The count arguments are in frames. final tells the filter to give out the frames it has held
// back.
void CResampler::LowPass(const std::int16_t* in, int count, std::int16_t* out, int* outCount, bool final) {
  if (kernels_.size() == 2) {
    CResampleKernel::LowPassCascadeStereo(*kernels_[0], *kernels_[1], in, count, out, outCount, final);
  } else {
    kernels_[0]->LowPassCascade(in, count, out, outCount, final);
  }
}

// The non-cubic stereo kernels run one after the other over the same interleaved buffers and
// report into the same consumed and produced. The second kernel's counts are the ones Run uses.
void CResampler::Interpolate(Kernel kernel, int filled, int* consumed, int* produced) {
  if (kernel == Kernel::Cubic && kernels_.size() == 2) {
    CResampleKernel::InterpolateCubicStereo(*kernels_[0], *kernels_[1], input_.data(), filled, output_.data(),
                                            kCapacity, consumed, produced);
    return;
  }
  for (auto& k : kernels_) {
    switch (kernel) {
      case Kernel::Double:
        k->Upsample2(input_.data(), filled, output_.data(), kCapacity, consumed, produced);
        break;
      case Kernel::Quadruple:
        k->Upsample4(input_.data(), filled, output_.data(), kCapacity, consumed, produced);
        break;
      case Kernel::Decimate:
        k->Decimate(input_.data(), filled, output_.data(), kCapacity, consumed, produced);
        break;
      case Kernel::Cubic:
        k->InterpolateCubic(input_.data(), filled, output_.data(), kCapacity, consumed, produced);
        break;
    }
  }
}

int CResampler::Run(const plat::ProgressCallback& progress) {
  if (!sourceValid_ || sourceRate_ <= 0) return kResampleReadError;
  if (!destination_ || destinationRate_ <= 0) return kResampleWriteError;
  for (auto& k : kernels_) k->Reset();
  // n is the number of output frames wanted. For example, 100,000 frames at a ratio of 0.5 give n
  // = 50,000.
  const double rho = kernels_[0]->Ratio();
  const std::int64_t frames = std::max<std::int64_t>(0, last_ - first_);
  const auto n = static_cast<std::int64_t>(static_cast<double>(frames) * rho);
  // The bounds are 0.95 and 1/0.95, symmetric on a log scale. Ratios this close to one skip the
  // low-pass.
  const bool nearOne = rho > 0.95 && rho < 1.0526315789473684;
  // Order 0, a near-one ratio, or 100 or fewer output frames run with no filter at all.
  const bool filter = order_ > 0 && !nearOne && n > 100;
  const bool preFilter = filter && rho < 1.0;
  const bool postFilter = filter && rho > 1.0;
  const Kernel kernel = byFrameCount_ ? ChooseKernelByFrames(frames, n) : ChooseKernel();
  const int overlap = filter ? kernels_[0]->LowPassOverlap() : 0;  // frames a filter call may add

  std::unique_ptr<plat::IProgress> window;
  if (!progress) {
    window = plat::UserServices().CreateProgress(kProgressTitle);
    // The window's own pump, which lets input reach that window only, handles what came
    // while it was made. An abort given here sticks and ends the run at the first block.
    window->SetPercent(0);
  }
  // Taken after the window exists, so the early return on a failed seek still restores the files'
  // settings.
  RunSettings settings(source_, destination_);
  if (source_->SeekFrame(first_, 0) < 0) return kResampleReadError;

  const int ch = channels_;
  // Points at frame `frame` of an interleaved buffer, which is ch samples per frame.
  const auto at = [ch](std::vector<std::int16_t>& v, int frame) {
    return v.data() + static_cast<std::ptrdiff_t>(frame) * ch;
  };
  constexpr int kRoom = kCapacity + kGuard;
  std::int64_t left = frames;
  int filled = 0;
  int consumed = 0;
  bool firstPass = true;
  bool flushed = false;
  int result = kResampleDone;

  // The loop runs until the kernel has produced more than n frames, or until a read error, write
  // error or stop sets result.
  while (result == kResampleDone && kernels_[0]->OutputCounter() <= n) {
    // Refill: the frames the kernels did not consume move to the front.
    int want;
    // The zero lead-in frame sits at frame 0, so at most kCapacity - 1 source frames follow it in
    // the first block.
    if (firstPass) {
      std::fill(at(input_, 0), at(input_, 1), std::int16_t{0});  // the lead-in frame
      std::fill(at(work_, 0), at(work_, 1), std::int16_t{0});
      filled = 1;
      want = static_cast<int>(std::min<std::int64_t>(left, kCapacity - 1));
    } else {
      // The regions may overlap, hence memmove. The byte count is frames × channels × 2 bytes per
      // sample.
      std::memmove(at(input_, 0), at(input_, consumed), static_cast<std::size_t>(filled - consumed) * ch * 2);
      filled -= consumed;
      // Tops the block back up to kCapacity frames. For example, 3 leftover frames allow 16,381
      // new ones.
      want = static_cast<int>(std::min<std::int64_t>(left, std::max(0, kCapacity - filled)));
    }

    if (left == 0) {
      // Source exhausted: three zero frames, once, flush the interpolation (through the
      // pre-filter, whose final call also gives out what it withheld). Appending them on
      // every later pass would add frames that lie past the end of the source.
      if (!flushed && filled + kEndFrames + overlap <= kRoom) {
        if (!preFilter) {
          std::fill(at(input_, filled), at(input_, filled + kEndFrames), std::int16_t{0});
          filled += kEndFrames;
        } else {
          std::fill(at(work_, 0), at(work_, kEndFrames), std::int16_t{0});
          int got = 0;
          LowPass(at(work_, 0), kEndFrames, at(input_, filled), &got, true);
          filled += got;
        }
        flushed = true;
      }
    } else if (want > 0) {
      if (!preFilter) {
        if (source_->ReadFrames(at(input_, filled), want) != want) {
          result = kResampleReadError;
          break;
        }
        filled += want;
      } else {
        // On the first pass the frames follow the zero lead-in frame and all of them are
        // filtered; the filtered lead-in takes its place at the start.
        const int lead = firstPass ? 1 : 0;
        if (source_->ReadFrames(at(work_, lead), want) != want) {
          result = kResampleReadError;
          break;
        }
        // On the first pass the filtered output overwrites from frame 0, lead-in included. Later
        // passes append after the leftovers.
        const int start = firstPass ? 0 : filled;
        int got = 0;
        LowPass(at(work_, 0), want + lead, at(input_, start), &got, false);
        filled = start + got;
      }
      // left decreases only after a full read, so a short read leaves it unchanged and ends the
      // run.
      left -= want;
    }
    firstPass = false;

    int produced = 0;
    consumed = 0;
    Interpolate(kernel, filled, &consumed, &produced);
    if (flushed && produced == 0) break;  // nothing left to interpolate

    const std::int16_t* block = output_.data();
    int count = produced;
    if (postFilter) {
      // The last pass flushes what the filter withholds.
      const bool final = kernels_[0]->OutputCounter() > n;
      LowPass(output_.data(), produced, work_.data(), &count, final);
      block = work_.data();
    }
    if (count > 0 && spread_ && ch == 1) {
      // Every frame written becomes a stereo frame; the buffer grows to the largest block
      // (a post-filtered block carries the frames the filter withheld before).
      if (stereo_.size() < static_cast<std::size_t>(count) * 2) stereo_.resize(static_cast<std::size_t>(count) * 2);
      SpreadToStereo(block, count, phase_, stereo_.data());
      block = stereo_.data();
    }
    // A block with no frames is not written.
    if (count > 0 && destination_->WriteFrames(block, count) != count) {
      result = kResampleWriteError;
      break;
    }

    // The fraction is based on the output counter against n. With n = 0 it reports 1.0.
    const double done =
        n > 0 ? static_cast<double>(kernels_[0]->OutputCounter()) / static_cast<double>(n) : 1.0;
    // A non-zero answer from either the callback or the window ends the loop with
    // kResampleStopped. Frames already written stay in the destination.
    const int stop = progress ? progress(done) : window->SetPercent(static_cast<int>(done * 100.0));
    if (stop) result = kResampleStopped;
  }
  if (window) window->Close();
  return result;
}

// The checks run before Recreate, so a missing header, a same-file destination or a rate of 0 or
// below leaves the destination untouched.
int ResampleRange(CWaveFile* source, CWaveFile* destination, std::int64_t first, std::int64_t last, int newRate,
                  int order, bool noOptimization, const plat::ProgressCallback& progress) {
  WAVEFILEHEADER h;
  if (!source || !source->GetHeader(&h)) return kResampleReadError;
  if (!destination) return kResampleWriteError;
  if (IsSameFile(source->GetFileName(), destination->GetFileName())) {
    ShowErrorId(kMsgOutputIsInput);
    return kResampleWriteError;
  }
  if (newRate <= 0) return kResampleWriteError;
  h.sampleRate = static_cast<std::uint32_t>(newRate);
  // For example, 22050 Hz with a block align of 4 gives 88,200 bytes per second.
  h.bytesPerSecond = h.sampleRate * h.blockAlign;
  h.dataSize = 0;
  if (!destination->Recreate() || !destination->IsBound()) return kResampleWriteError;
  destination->SetHeader(h);
  if (destination->WriteHeader() < 0) return kResampleWriteError;

  CResampler resampler(source, destination, newRate, order);
  resampler.SetRange(first, last);
  resampler.SetNoOptimization(noOptimization);
  const int result = resampler.Run(progress);
  // The header is rewritten whatever Run answered, including a stop or an error, after whatever
  // frames it wrote.
  destination->GetLengthFrames();
  destination->WriteHeader();
  return result;
}

int ResampleFile(CWaveFile* source, CWaveFile* destination, int newRate, int order,
                 const plat::ProgressCallback& progress) {
  if (!source) return kResampleReadError;
  // Takes the whole file, frames 0 to its length, without forced cubic interpolation.
  return ResampleRange(source, destination, 0, source->GetLengthFrames(), newRate, order, false, progress);
}
