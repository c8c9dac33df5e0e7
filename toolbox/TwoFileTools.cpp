/*
 * Split, Unite and Mix each follow the same path. The inputs are checked first, and their 8-bit
 * expansion is switched off for the run. The block buffers are allocated before any output exists,
 * so running out of memory creates nothing. The outputs are then created, and the inputs are read
 * from frame 0 in blocks of kBlock frames, rearranged or mixed, and written. After each block the
 * progress is reported. Any early return leaves the cleanup to the destructors: RawSamples puts
 * the expansion back, and Output rewrites the header and closes the file.
 */
#include "toolbox/TwoFileTools.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "storage/MessageBoxes.h"
#include "storage/WaveFile.h"

namespace {

constexpr std::int32_t kBlock = 8192;  // [frames]
constexpr unsigned kMsgDiskFull = 5017;
constexpr unsigned kMsgOutOfMemory = 5281;

WAVEFILEHEADER HeaderOf(const CWaveFile& f) {
  WAVEFILEHEADER h;
  f.GetHeader(&h);
  return h;
}

// The 8-bit expansion of the inputs off for a run, put back afterwards.
class RawSamples {
 public:
  // Keeps the setting each input had before, as SetExpand8Bit(0) answers it, so that the
  // destructor can restore exactly that; b may be null (Split has one input).
  RawSamples(CWaveFile* a, CWaveFile* b) : a_(a), b_(b), pa_(a->SetExpand8Bit(0)), pb_(b ? b->SetExpand8Bit(0) : 0) {}
  ~RawSamples() {
    a_->SetExpand8Bit(pa_);
    if (b_) b_->SetExpand8Bit(pb_);
  }
  RawSamples(const RawSamples&) = delete;
  RawSamples& operator=(const RawSamples&) = delete;

 private:
  CWaveFile *a_, *b_;
  int pa_, pb_;
};

// An output soundfile created with its header, expansion off; its header is rewritten
// with the final sizes when it goes. A file created counts in created, also when writing
// its header then fails: the older file of that name is gone.
class Output {
 public:
  // h comes by value, so zeroing the sizes leaves the caller's header alone; the sizes stand for
  // an empty file until the destructor writes the real ones.
  bool Create(const std::string& path, WAVEFILEHEADER h, int* created) {
    h.dataSize = 0;
    h.riffSize = 36;
    if (!file_.Open(path, OF_CREATE | OF_READWRITE)) return false;
    // Counted as soon as Open succeeds, before the header is written, because creating has already
    // truncated any older file of that name.
    if (created) ++*created;
    file_.SetExpand8Bit(0);
    file_.SetHeader(h);
    return file_.WriteHeader() >= 0;
  }
  ~Output() {
    // Only an opened file is finished, so an Output whose Create failed at Open does nothing here;
    // this runs on every return path of the routines.
    if (file_.IsBound()) {
      file_.GetLengthFrames();
      file_.WriteHeader();
      file_.Close();
    }
  }
  // A short write is a full disk (shown).
  bool Write(const void* data, std::int32_t frames) {
    if (file_.WriteFrames(data, frames) == frames) return true;
    ShowWriteFailureId(kMsgDiskFull);
    return false;
  }

 private:
  CWaveFile file_;
};

// Answers the callback's verdict, where nonzero means stop; with no callback or an empty total it
// answers 0. For example, 8192 done of 20000 reports 0.4096.
int Report(const plat::ProgressCallback& progress, std::int64_t done, std::int64_t total) {
  return progress && total > 0 ? progress(static_cast<double>(done) / static_cast<double>(total)) : 0;
}

template <typename T>
T Clip(double v, double lo, double hi) {
  // The value is clamped and then cast, and the cast truncates toward zero, so 12.9 becomes 12 and
  // -0.7 becomes 0.
  return static_cast<T>(std::clamp(v, lo, hi));
}

}  // namespace

unsigned CheckSplitInput(const CWaveFile& input) {
  return HeaderOf(input).channels == 2 ? 0 : 5115;
}

unsigned CheckUniteInputs(const CWaveFile& left, const CWaveFile& right) {
  const WAVEFILEHEADER l = HeaderOf(left);
  const WAVEFILEHEADER r = HeaderOf(right);
  if (l.channels != 1) return 5119;
  if (r.channels != 1) return 5120;
  // Only channels and resolution are compared; the sample rates are not. When the resolutions
  // differ, the id depends on whether the left input is the 8-bit one.
  if (l.bitsPerSample != r.bitsPerSample) return l.bitsPerSample == 8 ? 5121 : 5122;
  return 0;
}

unsigned CheckMixInputs(const CWaveFile& input1, const CWaveFile& input2) {
  const WAVEFILEHEADER a = HeaderOf(input1);
  const WAVEFILEHEADER b = HeaderOf(input2);
  // A channel mismatch is reported before a resolution mismatch.
  if (a.channels != b.channels) return a.channels == 1 ? 5129 : 5130;
  if (a.bitsPerSample != b.bitsPerSample) return a.bitsPerSample == 8 ? 5127 : 5128;
  return 0;
}

int SplitStereoFile(CWaveFile* input, const std::string& leftPath, const std::string& rightPath,
                    const plat::ProgressCallback& progress, int* created) {
  if (created) *created = 0;
  // Refused or missing inputs answer -1 without showing anything; created is already 0.
  if (!input || CheckSplitInput(*input)) return -1;
  RawSamples raw(input, nullptr);
  WAVEFILEHEADER h = HeaderOf(*input);
  const int bytes = h.bitsPerSample == 8 ? 1 : 2;
  const std::int64_t frames = input->GetLengthFrames();
  std::vector<std::uint8_t> in, left, right;
  try {
    // One block of interleaved stereo: for 16-bit samples, 8192 × 2 × 2 = 32768 bytes.
    in.resize(static_cast<std::size_t>(kBlock) * 2 * bytes);
    left.resize(static_cast<std::size_t>(kBlock) * bytes);
    right.resize(left.size());
  } catch (const std::bad_alloc&) {
    ShowErrorId(kMsgOutOfMemory);
    return -1;
  }
  // This comes after allocation but before creation, so a file shorter than 2 frames makes no
  // output at all.
  if (frames < 2) return 0;
  WAVEFILEHEADER mono = h;
  mono.channels = 1;
  // A mono frame is half a stereo frame; for 16-bit samples blockAlign goes from 4 to 2.
  mono.blockAlign = static_cast<std::uint16_t>(h.blockAlign / 2);
  mono.bytesPerSecond = h.bytesPerSecond / 2;
  Output l, r;
  // The left file is created first; if it fails, the right one is never created, and created tells
  // the caller how many exist.
  if (!l.Create(leftPath, mono, created) || !r.Create(rightPath, mono, created)) return -1;
  // The input may have been read before, so reading starts again at frame 0.
  if (input->SeekFrame(0, 0) < 0) return -1;
  for (std::int64_t done = 0; done < frames;) {
    // The last block takes the remainder: 20000 frames run as 8192, 8192 and 3616.
    const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(kBlock, frames - done));
    if (input->ReadFrames(in.data(), n) != n) return -1;
    for (std::int32_t i = 0; i < n; ++i) {
      // Frame i holds its left sample at sample 2i and its right sample at 2i + 1. Copying bytes
      // serves both widths.
      std::memcpy(&left[static_cast<std::size_t>(i) * bytes], &in[static_cast<std::size_t>(2 * i) * bytes], bytes);
      std::memcpy(&right[static_cast<std::size_t>(i) * bytes], &in[static_cast<std::size_t>(2 * i + 1) * bytes], bytes);
    }
    if (!l.Write(left.data(), n) || !r.Write(right.data(), n)) return -1;
    done += n;
    // The stop is checked only after a block is fully written, so each output holds whole blocks.
    if (Report(progress, done, frames)) return 1;
  }
  return 0;
}

int UniteMonoFiles(CWaveFile* left, CWaveFile* right, const std::string& outputPath,
                   const plat::ProgressCallback& progress, int* created) {
  if (created) *created = 0;
  if (!left || !right || CheckUniteInputs(*left, *right)) return -1;
  RawSamples raw(left, right);
  const WAVEFILEHEADER l = HeaderOf(*left);
  const WAVEFILEHEADER r = HeaderOf(*right);
  // The shorter input (the left one on a tie) gives the format and the length.
  const bool rightShorter = r.dataSize < l.dataSize;
  WAVEFILEHEADER h = rightShorter ? r : l;
  const std::int64_t frames = std::min(left->GetLengthFrames(), right->GetLengthFrames());
  const int bytes = h.bitsPerSample == 8 ? 1 : 2;
  std::vector<std::uint8_t> a, b, out;
  try {
    a.resize(static_cast<std::size_t>(kBlock) * bytes);
    b.resize(a.size());
    out.resize(a.size() * 2);
  } catch (const std::bad_alloc&) {
    ShowErrorId(kMsgOutOfMemory);
    return -1;
  }
  if (frames < 2) return 0;
  h.channels = 2;
  h.blockAlign = static_cast<std::uint16_t>(h.blockAlign * 2);
  // The rate is recomputed from the doubled frame size: 44100 Hz × 4 bytes = 176400.
  h.bytesPerSecond = h.sampleRate * h.blockAlign;
  Output o;
  if (!o.Create(outputPath, h, created)) return -1;
  if (left->SeekFrame(0, 0) < 0 || right->SeekFrame(0, 0) < 0) return -1;
  for (std::int64_t done = 0; done < frames;) {
    const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(kBlock, frames - done));
    // A short read from either input ends the run with -1.
    if (left->ReadFrames(a.data(), n) != n || right->ReadFrames(b.data(), n) != n) return -1;
    for (std::int32_t i = 0; i < n; ++i) {
      // This interleaves the inputs, left into the even sample slots and right into the odd ones.
      std::memcpy(&out[static_cast<std::size_t>(2 * i) * bytes], &a[static_cast<std::size_t>(i) * bytes], bytes);
      std::memcpy(&out[static_cast<std::size_t>(2 * i + 1) * bytes], &b[static_cast<std::size_t>(i) * bytes], bytes);
    }
    if (!o.Write(out.data(), n)) return -1;
    done += n;
    if (Report(progress, done, frames)) return 1;
  }
  return 0;
}

int MixSoundfiles(CWaveFile* input1, CWaveFile* input2, const std::string& outputPath, int balance,
                  bool invert1, bool invert2, const plat::ProgressCallback& progress, int* created) {
  if (created) *created = 0;
  if (!input1 || !input2 || CheckMixInputs(*input1, *input2)) return -1;
  RawSamples raw(input1, input2);
  const WAVEFILEHEADER a = HeaderOf(*input1);
  const WAVEFILEHEADER b = HeaderOf(*input2);
  // The header of the shorter input, by data size, becomes the output's format.
  const WAVEFILEHEADER h = b.dataSize < a.dataSize ? b : a;
  const std::int64_t frames = std::min(input1->GetLengthFrames(), input2->GetLengthFrames());
  balance = std::clamp(balance, 0, 100);
  // The weights always add up to 1 in magnitude. Balance 25 gives w1 = 0.75 and w2 = 0.25, and an
  // inversion flips the sign of that input's weight.
  const float w1 = static_cast<float>(100 - balance) / 100.0f * (invert1 ? -1.0f : 1.0f);
  const float w2 = static_cast<float>(balance) / 100.0f * (invert2 ? -1.0f : 1.0f);
  const bool is16 = h.bitsPerSample == 16;
  // A block of samples, so stereo buffers hold twice the frames' worth.
  const std::size_t samplesPerBlock = static_cast<std::size_t>(kBlock) * h.channels;
  std::vector<std::uint8_t> x, y, out;
  try {
    x.resize(samplesPerBlock * (is16 ? 2 : 1));
    y.resize(x.size());
    out.resize(x.size());
  } catch (const std::bad_alloc&) {
    ShowErrorId(kMsgOutOfMemory);
    return -1;
  }
  // As in Split, a run this short answers 0 after allocation and before any file is created.
  if (frames < 2) return 0;
  Output o;
  if (!o.Create(outputPath, h, created)) return -1;
  if (input1->SeekFrame(0, 0) < 0 || input2->SeekFrame(0, 0) < 0) return -1;
  for (std::int64_t done = 0; done < frames;) {
    const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(kBlock, frames - done));
    if (input1->ReadFrames(x.data(), n) != n || input2->ReadFrames(y.data(), n) != n) return -1;
    const std::size_t count = static_cast<std::size_t>(n) * h.channels;
    if (is16) {
      const auto* s1 = reinterpret_cast<const std::int16_t*>(x.data());
      const auto* s2 = reinterpret_cast<const std::int16_t*>(y.data());
      auto* d = reinterpret_cast<std::int16_t*>(out.data());
      // With both weights at magnitude 1, input 1 inverted and a sample of -32768, the sum is
      // 32768, which clips to 32767.
      for (std::size_t i = 0; i < count; ++i)
        d[i] = Clip<std::int16_t>(static_cast<double>(s1[i] * w1 + s2[i] * w2), -32768.0, 32767.0);
    } else {
      for (std::size_t i = 0; i < count; ++i) {
        // 8-bit samples are unsigned around 128, so they are centred before weighting. For
        // example, 200 and 60 at balance 50 give 36 - 34 + 128 = 130.
        const float v = static_cast<float>(x[i] - 128) * w1 + static_cast<float>(y[i] - 128) * w2 + 128.0f;
        out[i] = Clip<std::uint8_t>(static_cast<double>(v), 0.0, 255.0);
      }
    }
    if (!o.Write(out.data(), n)) return -1;
    done += n;
    if (Report(progress, done, frames)) return 1;
  }
  return 0;
}
