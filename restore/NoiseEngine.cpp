#include "restore/NoiseEngine.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <new>

#include "platform/StringTable.h"
#include "restore/NoisePrintCapture.h"
#include "restore/NoisePrintState.h"
#include "restore/PcmSamples.h"
#include "restore/WaveWindow.h"
#include "storage/MessageBoxes.h"

namespace {

constexpr unsigned kMsgDiskFull = 5017;
constexpr unsigned kMsgNoNoiseModel = 5253;
constexpr unsigned kMsgNoParentWindow = 5255;
constexpr unsigned kMsgResultOpen = 5256;
constexpr unsigned kMsgOutOfMemory = 5281;
constexpr unsigned kMsgNoNoisePrint = 5360;
constexpr unsigned kMsgTooLittleRight = 5301;
constexpr unsigned kMsgTooLittleLeft = 5302;

constexpr std::size_t kSampleStride = CNoiseEngine::kMaxFrameSize + 2;  // 1-based frame arrays
constexpr std::size_t kBinStride = CNoiseEngine::kMaxFrameSize / 2 + 3;
constexpr std::int64_t kRecomputeEvery = 100;  // [frames] full recomputation of the gain sum
// Below this the level-matching sums have decayed through a long silence and their ratio
// no longer means anything.
constexpr float kMinLevelPower = 1e-30f;
constexpr int kNoiseModelOrder = CNoiseModel::kOrder;

constexpr const char* kReportFormat =
    "%s Processing time for %d samples = %d min.  %d sec.\rProcessing time / play time ratio = %4.1f.";
constexpr const char* kReportCompleted = "Processing completed succesfully.";
constexpr const char* kReportInterrupted = "Processing interrupted by user.";

// The per-setting tables; an index outside its column selects the column's fallback.
int FrameSizeOf(int index) {
  return index >= 0 && index < CNoisePrint::kFrameSizes ? kNoiseFrameSize[index] : 256;
}
int ModelIndexOf(int index) {
  return index >= 0 && index < CNoisePrint::kFrameSizes ? index : 1;
}
int SpectrumSizeOf(int index) {
  return std::max(256, FrameSizeOf(index));
}
int SmoothingOf(int index) {
  static constexpr int kCounts[] = {5, 9, 15, 21, 27, 33};
  return index >= 0 && index < 6 ? kCounts[index] : 9;
}
int OverlapOf(int index, int m) {
  switch (index) {
    case 0:
      return m / 8;
    case 1:
      return m * 3 / 16;
    case 2:
      return m / 4;
    case 3:
      return m * 3 / 8;
    case 4:
      return m / 2;
    default:
      return m / 4;
  }
}
double CarvingOf(int index, double x) {
  const double c = std::cos(x);
  switch (index) {
    case 1:
      return std::pow(c, 0.25);
    case 2:
      return std::sqrt(c);
    case 3:
      return c;
    case 4:
      return c * c;
    case 5:
      return c * c * c * c;
    default:
      return 1.0;
  }
}

// A model spectrum value as a noise level: an infinite value (a zero of A(z) on the unit
// circle) becomes the largest level, which removes the bin; a 0/0 value none.
float NoiseLevel(float s) {
  if (std::isnan(s)) return 0.0f;
  return s > FLT_MAX ? FLT_MAX : s;
}

}  // namespace

CNoiseEngine::CNoiseEngine(CNoiseRunParams* params) {
  ok_ = Init(params);
  if (!ok_) {
    // Nothing has been written yet: a result this run created goes again, a range run's
    // copy is closed as it was.
    AbandonResult();
    RestoreSource();
  }
}

CNoiseEngine::~CNoiseEngine() {
  RestoreSource();
}

void CNoiseEngine::RestoreSource() {
  if (sourceTouched_) {
    source_->SetExpand8Bit(previousExpand_);
    source_->SetCloseBetweenAccesses(previousCloseBetween_);
  }
  sourceTouched_ = false;
}

bool CNoiseEngine::Init(CNoiseRunParams* params) {
  params_ = params;
  if (!params_) return false;
  try {
    source_ = params_->sourceFile;
    if (!source_ && params_->parentWindow) source_ = params_->parentWindow->GetFile();
    if (!source_ || !source_->GetHeader(&header_)) {
      ShowErrorId(kMsgNoParentWindow);
      return false;
    }
    previousExpand_ = source_->SetExpand8Bit(0);
    // A window's file is closed between its accesses; reopening it for every frame would
    // cost as much as the frame's arithmetic, so it stays open until the run is over.
    previousCloseBetween_ = source_->SetCloseBetweenAccesses(0);
    sourceTouched_ = true;
    channels_ = header_.channels;
    eightBit_ = header_.bitsPerSample == 8;
    if (!OpenResult()) return false;
    if (!SetUpSizes()) return false;
    if (!Allocate()) return false;
    fft_.Init(m_, nullptr);
    ComputeWeights();
    if (!EstimateNoise()) return false;
    return PlanFrames();
  } catch (const std::bad_alloc&) {
    ShowErrorId(kMsgOutOfMemory);
    return false;
  }
}

bool CNoiseEngine::OpenResult() {
  if (params_->testRun) {
    if (!result_.OpenTemp()) {
      params_->tempResultCreated = 0;
      ShowErrorId(kMsgResultOpen);
      return false;
    }
    params_->tempResultCreated = 1;
    params_->tempResultName = result_.GetFileName();
  } else {
    const unsigned style = params_->rangeMode == 0 ? (OF_CREATE | OF_READWRITE) : OF_READWRITE;
    if (!result_.Open(params_->resultName, style)) {
      ShowErrorId(kMsgResultOpen);
      return false;
    }
  }
  resultOpen_ = true;
  result_.SetHeader(header_);
  result_.SetExpand8Bit(0);
  return true;
}

bool CNoiseEngine::SetUpSizes() {
  if (eightBit_) {
    clipLow_ = -128.0f;
    clipHigh_ = 127.0f;
  }
  alpha_ = MeanTrackingCoefficient(header_.sampleRate);
  m_ = FrameSizeOf(params_->frameSizeIndex);
  spectrumSize_ = SpectrumSizeOf(params_->frameSizeIndex);
  nb_ = m_ / 2 + 1;
  v_ = SmoothingOf(params_->smoothingIndex);
  c_ = OverlapOf(params_->overlapIndex, m_);
  h_ = m_ - c_;
  invV_ = 1.0f / static_cast<float>(v_);
  for (Channel& ch : ch_) {
    ch.rxy = ch.ryy = 1.0f;
    ch.mean = 0.0f;
  }
  first_ = std::max(0, params_->first);
  length_ = source_->GetLengthFrames();
  last_ = std::min<std::int64_t>(params_->last, length_ - 1);
  return true;
}

bool CNoiseEngine::Allocate() {
  try {
    for (Channel& ch : ch_) {
      for (std::vector<float>* ring : {&ch.ringMeans, &ch.ringFast, &ch.ringSpectrum})
        ring->assign(kRingSlots * kSampleStride, 0.0f);
      for (std::vector<float>* ring : {&ch.ringPower, &ch.ringGains})
        ring->assign(kRingSlots * kBinStride, 0.0f);
      for (std::vector<float>* work :
           {&ch.frame, &ch.frameMeans, &ch.fft, &ch.overlapFast, &ch.overlapMeans, &ch.joined})
        work->assign(kSampleStride, 0.0f);
      ch.noise.assign(kBinStride, 0.0f);
      ch.gainSum.assign(kBinStride, 0.0f);
    }
    weights_.assign(kBinStride, 0.0f);
    readBuffer_.assign(kSampleStride * 4, 0);
    writeBuffer_.assign(kSampleStride * 4, 0);
  } catch (const std::bad_alloc&) {
    ShowErrorId(kMsgOutOfMemory);
    return false;
  }
  return true;
}

// W[k] = w(x) / v with x = (k-1) 3.14 / m, just below pi/2 at the Nyquist bin; the 1/v turns
// the sum of v frames' gains into their average.
void CNoiseEngine::ComputeWeights() {
  for (int k = 1; k <= nb_; ++k) {
    const double x = (k - 1) * 3.14 / m_;
    weights_[static_cast<std::size_t>(k)] = static_cast<float>(CarvingOf(params_->carvingIndex, x)) * invV_;
  }
}

bool CNoiseEngine::EstimateNoise() {
  if (!params_->deNoise) {
    const double gain = params_->weightOrGain;
    hissLevel_ = eightBit_
                     ? static_cast<float>(std::pow(10.0, 0.7 * gain - 0.4)) * static_cast<float>(m_) / 256.0f
                     : static_cast<float>(std::pow(10.0, gain - 0.4)) * static_cast<float>(m_);
    return true;
  }
  const int index = ModelIndexOf(params_->frameSizeIndex);
  const CNoisePrint& print = NoisePrints().current;
  // No noiseprint was taken at all: say so, rather than blame a block the user never chose.
  if (!print.present) {
    ShowErrorId(kMsgNoNoisePrint);
    return false;
  }
  const CNoiseModel* models[2] = {&print.left[static_cast<std::size_t>(index)],
                                  &print.right[static_cast<std::size_t>(index)]};
  if (!models[0]->IsUsable() || (Stereo() && !models[1]->IsUsable())) {
    ShowErrorId(kMsgNoNoiseModel);
    return false;
  }
  CArModel ar(CArModel::kBurg, kNoiseModelOrder, spectrumSize_, false);
  if (!ar.IsOk()) return false;  // it has shown "Out of memory."
  // The smallest frames take every second value of their models' 256-point spectrum, so
  // that bin k stands for the same frequency k fs / 128 in both.
  const int step = spectrumSize_ / m_;
  for (int c = 0; c < channels_; ++c) {
    const CNoiseModel& model = *models[c];
    ar.SetErrorPower(model.errorPower * static_cast<float>(spectrumSize_ - kNoiseModelOrder));
    if (ar.ComputeSpectrum(spectrumSize_, model.a.data()) != spectrumSize_) return false;
    const float* s = ar.Spectrum();
    for (int k = 1; k <= nb_; ++k)
      ch_[c].noise[static_cast<std::size_t>(k)] = NoiseLevel(s[static_cast<std::size_t>((k - 1) * step)]);
  }
  noiseFactor_ = params_->weightOrGain * 5.0f;
  return true;
}

bool CNoiseEngine::PlanFrames() {
  plan_ = PlanNoiseFrames(first_, last_, length_, m_, c_, v_, params_->rangeMode != 0);
  if (plan_.tooLittleLeft) ShowErrorId(kMsgTooLittleLeft);
  if (plan_.tooLittleRight) ShowErrorId(kMsgTooLittleRight);
  produced_ = 0;
  return plan_.Ok() && plan_.frames >= v_;
}

// The joiner's output history: the four samples before the output start, from the result
// (a range run's copy still holds them untouched) or the source; zeros near the file start.
// Then the first c frames of the first frame, through the mean tracker.
bool CNoiseEngine::Prime() {
  const bool rangeRun = !params_->testRun && params_->rangeMode != 0;
  for (Channel& ch : ch_) std::fill(std::begin(ch.history), std::end(ch.history), 0.0f);
  if (first_ >= 5) {
    CWaveFile& from = rangeRun ? result_ : *source_;
    if (from.SeekFrame(first_ - kJoinerOrder, 0) < 0 ||
        from.ReadFrames(readBuffer_.data(), kJoinerOrder) != kJoinerOrder)
      return false;
    for (int c = 0; c < channels_; ++c) {
      for (int j = 0; j < kJoinerOrder; ++j) {
        const std::size_t at = static_cast<std::size_t>(kJoinerOrder - 1 - j) * channels_ + c;
        ch_[c].history[j] = pcm::Get(readBuffer_.data(), at, eightBit_);
      }
    }
  }
  if (result_.SeekFrame(rangeRun ? first_ : 0, 0) < 0) return false;
  if (source_->SeekFrame(plan_.read, 0) < 0 || source_->ReadFrames(readBuffer_.data(), c_) != c_)
    return false;
  for (int i = 0; i < c_; ++i) {
    for (int c = 0; c < channels_; ++c) {
      Channel& ch = ch_[c];
      const float x = pcm::Get(readBuffer_.data(), static_cast<std::size_t>(i) * channels_ + c, eightBit_);
      ch.mean = (ch.mean - x) * alpha_ + x;
      ch.overlapFast[static_cast<std::size_t>(i + 1)] = x - ch.mean;
      ch.overlapMeans[static_cast<std::size_t>(i + 1)] = ch.mean;
    }
  }
  nextOutput_ = first_;
  return true;
}

// Positions 1..c from the saved overlap, c+1..m from h new source frames through the mean
// tracker. With padWithZeros the frames past the end of the source are taken as 0.
bool CNoiseEngine::ReadFrame(bool padWithZeros) {
  const std::int32_t got = std::max(0, source_->ReadFrames(readBuffer_.data(), h_));
  if (got < h_ && !padWithZeros) return false;
  for (int c = 0; c < channels_; ++c) {
    Channel& ch = ch_[c];
    std::copy_n(ch.overlapFast.begin() + 1, c_, ch.frame.begin() + 1);
    std::copy_n(ch.overlapMeans.begin() + 1, c_, ch.frameMeans.begin() + 1);
    for (int i = 0; i < h_; ++i) {
      const float x =
          i < got ? pcm::Get(readBuffer_.data(), static_cast<std::size_t>(i) * channels_ + c, eightBit_)
                  : 0.0f;
      ch.mean = (ch.mean - x) * alpha_ + x;
      ch.frame[static_cast<std::size_t>(c_ + 1 + i)] = x - ch.mean;
      ch.frameMeans[static_cast<std::size_t>(c_ + 1 + i)] = ch.mean;
    }
  }
  return true;
}

void CNoiseEngine::Analyze(int slot) {
  const auto m = static_cast<std::size_t>(m_);
  for (int c = 0; c < channels_; ++c) {
    Channel& ch = ch_[c];
    std::copy_n(ch.frame.begin() + 1 + h_, c_, ch.overlapFast.begin() + 1);
    std::copy_n(ch.frameMeans.begin() + 1 + h_, c_, ch.overlapMeans.begin() + 1);
    std::copy_n(ch.frameMeans.begin() + 1, m, Slot(ch.ringMeans, slot, kSampleStride) + 1);
    std::copy_n(ch.frame.begin() + 1, m, Slot(ch.ringFast, slot, kSampleStride) + 1);
    float* x = Slot(ch.ringSpectrum, slot, kSampleStride);
    std::copy_n(ch.frame.begin() + 1, m, x + 1);
    fft_.Forward(x);
    float* p = Slot(ch.ringPower, slot, kBinStride);
    p[1] = x[1] * x[1];
    for (int i = 2; i <= m_ / 2; ++i) p[i] = x[i] * x[i] + x[m_ - i + 2] * x[m_ - i + 2];
    p[nb_] = x[nb_] * x[nb_];
  }
}

// gain = sqrt((P - noise) / P) W[k] where the frame's power exceeds the noise, else 0.
void CNoiseEngine::ComputeGains(int slot) {
  for (int c = 0; c < channels_; ++c) {
    Channel& ch = ch_[c];
    const float* p = Slot(ch.ringPower, slot, kBinStride);
    float* g = Slot(ch.ringGains, slot, kBinStride);
    for (int k = 1; k <= nb_; ++k) {
      const float d =
          params_->deNoise ? p[k] - noiseFactor_ * ch.noise[static_cast<std::size_t>(k)] : p[k] - hissLevel_;
      if (!(d > 0.0f) || p[k] == 0.0f) {
        g[k] = 0.0f;
      } else {
        g[k] = static_cast<float>(std::sqrt(static_cast<double>(d / p[k])) *
                                  weights_[static_cast<std::size_t>(k)]);
      }
    }
  }
}

void CNoiseEngine::UpdateGainSum(std::int64_t t, int slot) {
  for (int c = 0; c < channels_; ++c) {
    Channel& ch = ch_[c];
    float* sum = ch.gainSum.data();
    if (t % kRecomputeEvery == 0) {
      std::fill_n(sum + 1, nb_, 0.0f);
      for (int s = 0; s < v_; ++s) {
        const float* g = Slot(ch.ringGains, s, kBinStride);
        for (int k = 1; k <= nb_; ++k) sum[k] += g[k];
      }
    } else {
      const float* g = Slot(ch.ringGains, slot, kBinStride);
      for (int k = 1; k <= nb_; ++k) sum[k] += g[k];
    }
  }
}

void CNoiseEngine::ApplyGains(int slot) {
  for (int c = 0; c < channels_; ++c) {
    Channel& ch = ch_[c];
    const float* x = Slot(ch.ringSpectrum, slot, kSampleStride);
    const float* g = ch.gainSum.data();
    float* y = ch.fft.data();
    y[1] = x[1] * g[1];
    for (int i = 2; i <= m_ / 2; ++i) {
      y[i] = x[i] * g[i];
      y[m_ - i + 2] = x[m_ - i + 2] * g[i];
    }
    y[nb_] = x[nb_] * g[nb_];
    fft_.Inverse(y);
  }
}

// The processed frame through its own order-4 prediction-error filter, then through the
// matching all-pole filter whose memory holds the previous output, so that the output
// continues smoothly from what was written before. At the very start (from = 1) the first
// four errors are 0: those outputs are pure predictions from the samples before the start.
void CNoiseEngine::FitEdge(bool start, int from, int to) {
  for (int c = 0; c < channels_; ++c) {
    Channel& ch = ch_[c];
    const float* x = ch.fft.data();
    if (joiner_->EstimateAutocorrelation(x + c_ / 2 + 1))
      std::copy_n(joiner_->Predictor(), kJoinerOrder, ch.a);
    const float* a = ch.a;
    float* y = ch.history;  // y[0] newest
    for (int i = from; i <= to; ++i) {
      float e = 0.0f;
      if (!(start && from == 1 && i <= kJoinerOrder))
        e = x[i] + a[0] * x[i - 1] + a[1] * x[i - 2] + a[2] * x[i - 3] + a[3] * x[i - 4];
      const float out = e - a[0] * y[0] - a[1] * y[1] - a[2] * y[2] - a[3] * y[3];
      y[3] = y[2];
      y[2] = y[1];
      y[1] = y[0];
      y[0] = out;
      ch.joined[static_cast<std::size_t>(i)] = out;
    }
  }
}

// Writes positions from..to of the frame in slot (stopping at the end of the range), each
// matched in level to the input by the running ratio Rxy / Ryy. ramp 1 eases the ratio in
// over positions 1..c/2 (the last uses it fully), ramp 2 over c/2 positions from a junction
// (the first uses none of it).
bool CNoiseEngine::WriteFrame(int slot, int from, int to, int ramp) {
  const float halfOverlap = static_cast<float>(c_ / 2);
  int count = 0;
  for (int k = from; k <= to && nextOutput_ <= last_; ++k, ++count, ++nextOutput_) {
    const int step = ramp == 1 ? count + 1 : count;
    for (int c = 0; c < channels_; ++c) {
      Channel& ch = ch_[c];
      const float mean = Slot(ch.ringMeans, slot, kSampleStride)[k];
      const float y = ch.joined[static_cast<std::size_t>(k)] + mean;
      const float x = Slot(ch.ringFast, slot, kSampleStride)[k] + mean;
      ch.ryy = 0.999f * ch.ryy + 0.001f * y * y;
      ch.rxy = 0.999f * ch.rxy + 0.001f * x * y;
      float ratio = ch.ryy > kMinLevelPower ? ch.rxy / ch.ryy : 1.0f;
      if (!std::isfinite(ratio)) ratio = 1.0f;
      const float factor = ramp ? 1.0f + (ratio - 1.0f) * static_cast<float>(step) / halfOverlap : ratio;
      pcm::Put(writeBuffer_.data(), static_cast<std::size_t>(count) * channels_ + c, factor * y, eightBit_);
    }
  }
  if (count == 0) return true;
  if (result_.WriteFrames(writeBuffer_.data(), count) != count) {
    ShowWriteFailureId(kMsgDiskFull);
    return false;
  }
  produced_ += count;
  return true;
}

bool CNoiseEngine::OutputFrame(std::int64_t frame) {
  const int slot = SlotOf(frame);
  const int half = c_ / 2;
  lastOutputFrame_ = frame;
  ApplyGains(slot);
  if (outputStarted_) {
    FitEdge(false, half + 1, half + h_);
    return WriteFrame(slot, half + 1, half + h_, 0);
  }
  outputStarted_ = true;
  if (plan_.junction) {
    // The untouched samples before the range join the fast part of this frame.
    for (int c = 0; c < channels_; ++c) {
      const float* means = Slot(ch_[c].ringMeans, slot, kSampleStride);
      for (int j = 0; j < kJoinerOrder; ++j) ch_[c].history[j] -= means[h_ - j];
    }
    FitEdge(true, h_ + 1, h_ + half);
    return WriteFrame(slot, h_ + 1, h_ + half, 2);
  }
  FitEdge(true, 1, half + h_);
  return WriteFrame(slot, 1, half, 1) && WriteFrame(slot, half + 1, half + h_, 0);
}

// The samples between the last written segment and the range's end, from the frame after
// the last output frame: a context frame already analysed, or one read now (zeros past the
// end of the source), both with the final gains.
bool CNoiseEngine::Finish() {
  if (nextOutput_ > last_) return true;
  std::int64_t frame = lastOutputFrame_ + 1;
  const int slot = SlotOf(frame);
  if (plan_.trail < 1) {
    ReadFrame(true);
    Analyze(slot);
  }
  ApplyGains(slot);
  const int from = c_ / 2 + 1;
  const int to = static_cast<int>(std::min<std::int64_t>(from + (last_ - nextOutput_), m_));
  FitEdge(false, from, to);
  return WriteFrame(slot, from, to, 0);
}

void CNoiseEngine::AbandonResult() {
  if (!resultOpen_) return;
  resultOpen_ = false;
  if (!params_->testRun && params_->rangeMode == 0 && params_->resultReserved) {
    // The caller's reserved file: the caller removes it, and nothing else is removed by its
    // name.
    result_.Close();
    return;
  }
  if (params_->testRun || params_->rangeMode == 0) {
    // A result made by this run holds nothing worth keeping: remove it.
    result_.Delete();
    if (params_->testRun) {
      params_->tempResultCreated = 0;
      params_->resultLength = 0;
    }
    return;
  }
  // A range run's copy: the header tells the data as they stand.
  result_.WriteHeader();
  result_.Close();
}

int CNoiseEngine::FailRun() {
  if (progress_) {
    progress_->Close();
    progress_.reset();
  }
  AbandonResult();
  joiner_.reset();
  RestoreSource();
  return 0;
}

int CNoiseEngine::Run(float* ratio) {
  if (ratio) *ratio = 0.0f;
  if (!ok_ || ran_) return 0;
  ran_ = true;  // one run per engine
  try {
    joiner_ = std::make_unique<CArModel>(CArModel::kBurg, kJoinerOrder, h_, false);
  } catch (const std::bad_alloc&) {
    ShowErrorId(kMsgOutOfMemory);
    return FailRun();
  }
  if (!joiner_->IsOk()) return FailRun();  // it has shown "Out of memory."
  if (!params_->progressCallback) {
    progress_ = OpenProgressWindow(params_->progressParent,
                                   params_->testRun ? ProgressKind::Plain : ProgressKind::ScreenSaver);
    progress_->SetPercent(0);
    PumpMessages();
  }
  const auto started = std::chrono::steady_clock::now();
  if (!Prime()) return FailRun();
  ProgressThrottle window(progress_.get());

  const std::int64_t total = plan_.frames;
  const std::int64_t half = v_ / 2;
  std::int64_t t = 1;
  bool stopped = false;
  for (; t <= total; ++t) {
    const int slot = SlotOf(t);
    if (t > v_) {
      for (int c = 0; c < channels_; ++c) {
        const float* g = Slot(ch_[c].ringGains, slot, kBinStride);
        float* sum = ch_[c].gainSum.data();
        for (int k = 1; k <= nb_; ++k) sum[k] -= g[k];
      }
    }
    if (!ReadFrame(false)) return FailRun();
    Analyze(slot);
    ComputeGains(slot);
    UpdateGainSum(t, slot);
    bool written = true;
    if (t == v_) {
      for (std::int64_t n = plan_.lead + 1; n <= half + 1 && written; ++n) written = OutputFrame(n);
    } else if (t > v_ && t < total) {
      written = OutputFrame(t - half);
    }
    if (t == total) {
      for (std::int64_t n = lastOutputFrame_ + 1; n <= total - plan_.trail && written; ++n)
        written = OutputFrame(n);
    }
    if (!written) return FailRun();
    if (params_->progressCallback) {
      stopped = params_->progressCallback(static_cast<double>(t) / static_cast<double>(total)) != 0;
    } else {
      stopped = window.Report(static_cast<int>(t * 100 / total)) != 0;
    }
    if (stopped) break;
  }
  interrupted_ = stopped && t < total;
  if (!interrupted_ && !Finish()) return FailRun();
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  if (progress_) {
    if (!interrupted_) progress_->SetPercent(101);
    progress_->Close();
    PumpMessages();
    progress_.reset();
  }
  if (params_->testRun) params_->resultLength = static_cast<int>(result_.GetLengthFrames());
  if (result_.WriteHeader() < 0) {
    ShowWriteFailureId(kMsgDiskFull);
    return FailRun();
  }
  if (params_->testRun || !params_->keepResultOpen) {
    result_.Close();
    resultOpen_ = false;
  }
  joiner_.reset();
  RestoreSource();
  const double playTime = produced_ > 0 ? static_cast<double>(produced_) / header_.sampleRate : 0.0;
  const float timeRatio = playTime > 0.0 ? static_cast<float>(elapsed / playTime) : 0.0f;
  if (ratio) *ratio = timeRatio;
  if (!params_->testRun && params_->rangeMode == 0 && params_->parentWindow) Report(elapsed, timeRatio);
  return 1;
}

void CNoiseEngine::Report(double elapsed, float timeRatio) const {
  const int minutes = static_cast<int>(std::floor(elapsed / 60.0));
  const int seconds = static_cast<int>(std::floor(elapsed - 60.0 * minutes));
  std::string text = plat::FormatText(kReportFormat, interrupted_ ? kReportInterrupted : kReportCompleted,
                                      static_cast<int>(produced_), minutes, seconds, static_cast<double>(timeRatio));
  if (params_->holdReport)
    params_->report = std::move(text);
  else
    ShowInfo(text);
}
