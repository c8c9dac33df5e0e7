// The sample loop of a click run: initialisation, the per-sample steps, alarm closing and
// emission. Shared by the mono engines and the channel engines of a stereo pair.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "restore/ReTouchEngine.h"
#include "storage/DetFile.h"
#include "storage/FileServices.h"
#include "storage/MessageBoxes.h"
#include "storage/WaveFile.h"

namespace {

constexpr unsigned kMsgTooShort = 5173;
constexpr unsigned kMsgNumericalError = 5174;
constexpr int kP = CReTouchEngine::kOrder;
constexpr int kCovarianceWarmUp = 2066 - CReTouchEngine::kDelay;  // full Kalman steps at the start
constexpr int kStableAfter = 100;                                 // samples before unstable sets revert
constexpr int kPreStableAfter = 100;
constexpr float kFillRangeFactor = 2.0f;  // how far a fill may leave its neighbours' range
constexpr float kFillRangeFloor = 64.0f;  // [LSB] and at least this far
// An open alarm whose largest distance from the extrapolation is this many times the
// threshold amplitude of the one-step error at its start is a click's: a voice's glottal
// pulse stays well below it.
constexpr float kClickPeak = 30.0f;
constexpr float kClickPeakFloor = 64.0f;  // [LSB] and at least this (digital silence has no tails)

constexpr std::size_t kRunOutOrder = 16;  // taps of the predictor that makes the run-out

// Burg's method: the prediction-error filter a (a[0] = 1) of up to kRunOutOrder taps for
// the count values of x; answers the order reached (lower when the values run out or are
// all zero). Every reflection coefficient stays within +-1, so the predictor is stable.
std::size_t FitPredictor(const double* x, std::size_t count, std::array<double, kRunOutOrder + 1>& a) {
  std::vector<double> f(x, x + count), b(x, x + count);
  a.fill(0.0);
  a[0] = 1.0;
  std::size_t order = 0;
  for (std::size_t m = 0; m < kRunOutOrder && m + 1 < count; ++m) {
    double num = 0.0, den = 0.0;
    for (std::size_t n = m + 1; n < count; ++n) {
      num += f[n] * b[n - 1];
      den += f[n] * f[n] + b[n - 1] * b[n - 1];
    }
    if (den <= 0.0) break;
    const double k = -2.0 * num / den;
    const auto previous = a;
    for (std::size_t i = 1; i <= m + 1; ++i) a[i] = previous[i] + k * previous[m + 1 - i];
    for (std::size_t n = count - 1; n > m; --n) {
      const double fn = f[n];
      f[n] = fn + k * b[n - 1];
      b[n] = b[n - 1] + k * fn;
    }
    order = m + 1;
  }
  return order;
}

}  // namespace

// Past the source's last frame the look-ahead reads the run-out (PrepareRunOut), so that
// the loop reaches the last frame with signal of the same kind ahead of it; none of it is
// emitted.
bool CReTouchEngine::ReadSourceBlock(std::int64_t from) {
  std::fill(readBlock_.begin(), readBlock_.end(), 0);
  readIndex_ = 0;
  const std::int64_t inside = std::clamp<std::int64_t>(sourceLength_ - from, 0, framesPerBlock_);
  if (inside > 0) {
    if (files_.source->SeekFrame(from, 0) < 0) return false;
    if (files_.source->ReadFrames(readBlock_.data(), framesPerBlock_) < 0) return false;
  }
  for (std::int64_t i = inside; i < framesPerBlock_; ++i) {
    const std::int64_t past = std::min<std::int64_t>(from + i - sourceLength_, kRunOutFrames - 1);
    std::copy_n(runOut_.begin() + past * stride_, stride_, readBlock_.begin() + i * stride_);
  }
  return true;
}

// The run-out: each channel's last frames continued by a linear predictor of high order fitted
// to them (Burg's method, which keeps it stable). A time-reversed copy of the last frames
// would turn the signal back at the last frame; low-passed material is predicted so closely
// that such a corner raised an alarm and a fill over the file's last samples.
bool CReTouchEngine::PrepareRunOut() {
  constexpr std::size_t kFit = 1024;  // frames the predictor is fitted to
  std::array<std::int16_t, 2 * kFit> last{};
  const auto count = static_cast<std::size_t>(std::min<std::int64_t>(sourceLength_, kFit));
  runOut_.fill(0);
  if (count == 0) return true;
  if (files_.source->SeekFrame(sourceLength_ - static_cast<std::int64_t>(count), 0) < 0) return false;
  if (files_.source->ReadFrames(last.data(), static_cast<std::int32_t>(count)) < 0) return false;
  const auto stride = static_cast<std::size_t>(stride_);
  std::array<double, kFit> x{};
  for (std::size_t channel = 0; channel < stride; ++channel) {
    double mean = 0.0;
    for (std::size_t n = 0; n < count; ++n) mean += last[n * stride + channel];
    mean /= static_cast<double>(count);
    for (std::size_t n = 0; n < count; ++n) x[n] = last[n * stride + channel] - mean;
    std::array<double, kRunOutOrder + 1> a{};
    const std::size_t order = FitPredictor(x.data(), count, a);
    // history[0] is the newest value.
    std::array<double, kRunOutOrder> history{};
    for (std::size_t i = 0; i < order; ++i) history[i] = x[count - 1 - i];
    for (std::size_t t = 0; t < static_cast<std::size_t>(kRunOutFrames); ++t) {
      double next = 0.0;
      for (std::size_t i = 1; i <= order; ++i) next -= a[i] * history[i - 1];
      for (std::size_t i = order; i-- > 1;) history[i] = history[i - 1];
      history[0] = next;
      runOut_[t * stride + channel] =
          static_cast<std::int16_t>(std::lround(std::clamp(next + mean, -32767.0, 32767.0)));
    }
  }
  return true;
}

bool CReTouchEngine::ReadDetectionBlock(std::int64_t from) {
  std::fill(detReadBlock_.begin(), detReadBlock_.end(), 0);
  detReadIndex_ = 0;
  if (files_.detection->Seek(from, 0) != from) return true;  // past its end: no flags
  return files_.detection->Read(detReadBlock_.data(), kReadBlock) >= 0;
}

int CReTouchEngine::RewindToClear() {
  if (start_ == 0) return 0;
  CDetFile file;
  if (!file.Open(cfg_.detection, OF_READ)) return -1;
  constexpr int kClear = 100;  // unmarked positions wanted at the new start
  std::int64_t candidate = start_;
  std::uint8_t bytes[kClear];
  while (candidate > 0) {
    std::memset(bytes, 0, sizeof bytes);
    if (file.Seek(candidate, 0) == candidate) file.Read(bytes, kClear);
    int last = -1;
    for (int i = 0; i < kClear; ++i)
      if (bytes[i] & markBit_) last = i;
    if (last < 0) break;
    // Every candidate whose 100 bytes hold this mark fails too: go below it at once.
    candidate = std::max<std::int64_t>(0, candidate + last - kClear);
  }
  file.Close();
  start_ = candidate;
  return 1;
}

bool CReTouchEngine::InitRun(std::int64_t first, std::int64_t last) {
  CClickModel& model = *model_;
  preDetector_->Reset();
  L_ = kP + 1;
  openVariance_ = 1.0f;
  tail_ = AlarmTail{};
  letGoInAlarm_ = false;
  if (channel_ <= 0) detExisted_ = FileExists(cfg_.detection);
  rangeResult_ = first >= 0 && last > 0 && !cfg_.declick && detExisted_;
  if (rangeResult_) {
    start_ = first <= kRunIn ? 0 : first - kRunIn;
    RewindToClear();
  } else {
    start_ = first > kRunIn ? first - kRunIn : 0;
  }
  repairing_ = !cfg_.declick && detExisted_;
  detection_ = cfg_.detect && !repairing_;
  writesDet_ = !repairing_;
  secondOn_ = cfg_.secondOutput && !rangeResult_;

  model.SetTuning(cfg_.tuning);
  model.ResetRun();
  fill_->Reset();
  fill_->SetFromAfter(cfg_.largeChoice == 1);
  std::fill(sampleRing_.begin(), sampleRing_.end(), 0.0f);
  std::fill(detRing_.begin(), detRing_.end(), 0);
  std::fill(levelRing_.begin(), levelRing_.end(), 0.0f);
  delayedRing_.fill(0.0f);
  flagRing_.fill(0);
  newestMarked_ = false;
  numericFault_ = false;
  xPrev_ = 0.0f;
  interventions_ = 0;
  speech_ = cfg_.speech || cfg_.largeEnabled;
  largeSteps_ = ReTouchLoop() && cfg_.largeEnabled && repairing_;
  keepPreRings_ = largeSteps_ && fill_->FromAfter();

  fullScaleRing_.fill(false);
  const int read = OpenFiles(sampleRing_.data(), kDelay, start_);
  for (int i = 0; i < read; ++i) {
    const float x = sampleRing_[static_cast<std::size_t>(i)];
    fullScaleRing_[static_cast<std::size_t>(i)] = FullScale(x);
    sampleRing_[static_cast<std::size_t>(i)] = x - cfg_.tuning.preEmphasis * xPrev_;
    xPrev_ = x;
  }
  if (read >= 100) {
    float ar[kP];
    CClickModel::EstimateInitialAr(sampleRing_.data(), ar);
    model.SeedStable(ar);
    preDetector_->SeedStable(ar);
  }
  if (read <= 0) return false;

  // The loop runs until the last frame has left the model: kDelay + p positions past it.
  sourceLength_ = files_.source->GetLengthFrames();
  end_ = sourceLength_ + kDelay + kP;
  if (first >= 0 && last > 0 && last + kRing + kRangeTail < end_) end_ = last + kRing + kRangeTail;

  if (!PrepareRunOut() || !ReadSourceBlock(start_ + kDelay)) return false;
  if (repairing_) {
    std::vector<std::uint8_t> head(kDelay, 0);
    if (files_.detection->Seek(start_, 0) == start_) files_.detection->Read(head.data(), kDelay);
    std::copy(head.begin(), head.end(), detRing_.begin());
    if (!ReadDetectionBlock(start_ + kDelay)) return false;
  }
  if (speech_ && read == kDelay) {
    const std::int64_t revertFrom = start_ + kPreStableAfter + 1;
    preDetector_->Prime(sampleRing_.data(), kDelay, keepPreRings_,
                        static_cast<int>(std::min<std::int64_t>(revertFrom, kRing)), model.Lambda());
  }
  if (read == kDelay) return true;
  ShowErrorId(kMsgTooShort);
  return false;
}

void CReTouchEngine::BeginLoop(std::int64_t first, std::int64_t last) {
  firstOut_ = start_ + kDelay;
  pos_ = firstOut_;
  const std::int64_t span = end_ - start_ - 767;
  const std::int64_t n = span < 0 ? 256 : std::min<std::int64_t>(span / 25, 256);
  progressInterval_ = static_cast<int>(std::max<std::int64_t>(n, 1));
  progressCountdown_ = 0;
  if (first >= 0) {
    windowFirst_ = first - start_;
    windowLast_ = last - start_;
  } else {
    windowFirst_ = windowLast_ = -1;
  }
  outIndex_ = 0;
  writeIndex_ = detIndex_ = 0;
  startTime_ = std::chrono::steady_clock::now();
}

void CReTouchEngine::HandleMarkByte(std::uint8_t b, std::int64_t delayedPos, int newest, int delayed) {
  newestMarked_ = (detRing_[static_cast<std::size_t>(newest)] & markBit_) != 0;
  CLargeBlockFill& fill = *fill_;
  const bool marked = (b & markBit_) != 0;
  if (marked && !fill.FillPhase() && !fill.Seen()) {
    int length = 0;
    while (length < kRing && (detRing_[static_cast<std::size_t>((delayed + length) & kRingMask)] & markBit_))
      ++length;
    if (length >= CLargeBlockFill::kMinLength) {
      int next = 0;
      for (int i = length; i < kRing; ++i) {
        if (detRing_[static_cast<std::size_t>((delayed + i) & kRingMask)] & markBit_) {
          next = i - (length - 1);
          break;
        }
      }
      fill.OpenSpan(delayedPos, length, next);
    }
  }
  if (marked && fill.FillPhase()) fill.MarkSeen();
  fill.Advance(delayedPos);
}

bool CReTouchEngine::StepSample() {
  CClickModel& model = *model_;
  const std::int64_t pos = pos_;
  const std::int64_t delayedPos = pos - kDelay;
  const int newest = static_cast<int>((pos - start_) & kRingMask);
  const int delayed = (newest + 1) & kRingMask;
  const bool smooth0 = cfg_.tuning.smoothing == 0.0f;

  // 1, 2: the newest sample, pre-emphasised.
  const float x = readBlock_[static_cast<std::size_t>(readIndex_ * stride_ + std::max(channel_, 0))];
  if (++readIndex_ == framesPerBlock_) ReadSourceBlock(pos + 1);
  const float y = x - cfg_.tuning.preEmphasis * xPrev_;
  xPrev_ = x;

  // 3: detection bytes of the newest and the delayed sample.
  std::uint8_t delayedByte = 0;
  if (repairing_) {
    detRing_[static_cast<std::size_t>(newest)] = detReadBlock_[static_cast<std::size_t>(detReadIndex_)];
    delayedByte = detRing_[static_cast<std::size_t>(delayed)];
    if (++detReadIndex_ == kReadBlock) ReadDetectionBlock(pos + 1);
    if (largeSteps_) HandleMarkByte(delayedByte, delayedPos, newest, delayed);
  }

  // 4, 5: into the sample ring; the pre-detector; the delayed sample leaves the ring.
  sampleRing_[static_cast<std::size_t>(newest)] = y;
  fullScaleRing_[static_cast<std::size_t>(newest)] = FullScale(x);
  if (speech_) {
    preDetector_->Detect({y, newest, newestMarked_, keepPreRings_, ReTouchLoop(),
                          pos > start_ + kPreStableAfter, model.Lambda()});
  }
  float sample = sampleRing_[static_cast<std::size_t>(delayed)];
  bool periodic = speech_ && preDetector_->Periodic(delayed);

  // 6: large blocks are synthesised.
  const CLargeBlockFill::Sources sources{sampleRing_.data(), preDetector_.get()};
  if (largeSteps_) {
    const std::array<float, 4> state = {model.State(0), model.State(1), model.State(2), model.State(3)};
    fill_->Fill(delayedPos, delayed, state, model.Level(), sources, sample, periodic);
  }

  // 7, 8, 9: level removed; prediction; covariance time update.
  delayedRing_[static_cast<std::size_t>(delayed & kShortMask)] = sample;
  const float xm = sample - model.Level();
  levelRing_[static_cast<std::size_t>(delayed)] = model.Level();
  model.PredictSample(xm);
  model.ShiftState(L_);
  if (pos <= start_ + kDelay + kCovarianceWarmUp || (smooth0 && model.AlarmInWindow()) ||
      (model.UpdateFlag() && !smooth0)) {
    model.PredictCovariance(L_);
  }

  // 10, 11: outlier test; history of the fill from before.
  bool outlier = false;
  if (detection_ || (largeSteps_ && fill_->FillPhase())) {
    if (!model.TestOutlier(speech_ && periodic, outlier)) return false;
  }
  if (largeSteps_ && !fill_->FromAfter()) fill_->StoreHistory(delayed, xm, periodic, model.Coefficients());

  // Inside an open alarm the innovation measures the distance from the model's
  // extrapolation over the whole alarm. A sample that is an outlier by it keeps the alarm
  // open only when it is also an outlier against its one-step prediction from the recorded
  // samples before it (a voice's formants ringing after a glottal pulse pass that test), or
  // when the alarm is a click's (its largest distance towers over the one-step error at its
  // start, kClickPeak) and the sample carries on the click's tail or its ringing. Any sample
  // of a click's alarm, outlier or not, carries on its tail when its distance from the
  // extrapolation falls with the sign of the peak and the course has neither changed sign
  // nor risen again since (a click's tail falls towards the extrapolation, a voice's ringing
  // oscillates about it): a smooth tail passes both tests long before it has died away. An
  // outlier also carries on a click's ringing while the local maxima of the distance each
  // fall to less than 0.7 of the one before. A sample let go feeds the error trackers as
  // one that passed the test would at most: its distance from the extrapolation would
  // inflate them without bound. It does not enter the state either until the alarm closes
  // (the re-computation then takes it as recorded): taken as recorded at once, a click's
  // smooth tail would become the extrapolation for the rest of the alarm and pass every
  // later test.
  //
  // A recorded sample at full scale inside an open alarm is unknown: the input clipped there,
  // and a run of clipped samples is flat and predicts itself, so it would pass the test
  // against the recorded samples and enter the state as recorded, and the rest of the alarm
  // (or the next one) would extrapolate from full scale. It keeps the alarm open as a
  // missing sample whatever the tests say, and is never let go. In the course of the alarm
  // it counts as reaching at least the peak (the click went past full scale there): a
  // clipped run is the click's peak, not a tail falling towards the extrapolation, and a
  // click that comes back to full scale after falling does not die away. Outside alarms it
  // is emitted as recorded.
  bool letGo = false;
  if (detection_ && L_ > kP + 1 && !(largeSteps_ && fill_->FillPhase())) {
    const bool fullScale = fullScaleRing_[static_cast<std::size_t>(delayed)];
    if (fullScale) {
      tail_.NextClipped(model.Innovation());
    } else {
      tail_.Next(model.Innovation());
    }
    const bool click = tail_.Peak() > kClickPeakFloor &&
                       model.IsOutlier(tail_.Peak() / kClickPeak, openVariance_, speech_ && periodic);
    const bool tail = click && tail_.Falls();
    if (fullScale) {
      outlier = true;
    } else if (outlier) {
      outlier = tail || (click && tail_.DiesAway()) ||
                model.IsOutlier(RecordedError(xm, delayed), openVariance_, speech_ && periodic);
      letGo = !outlier;
    } else {
      outlier = tail;
    }
  }
  if (L_ == kP + 1) {
    openVariance_ = model.InnovationVariance();
    tail_ = AlarmTail(model.Innovation());
  }

  // 12, 13, 14, 15: the alarm decision, the state length and the cut of long alarms.
  bool alarm = false;
  if (pos > start_ + kDelay + kWarmUp) {
    const bool flagged = repairing_ && (delayedByte & alarmBit_) != 0;
    if (largeSteps_ && fill_->FillPhase()) {
      alarm = outlier;
    } else if (largeSteps_ && fill_->SpanActive()) {
      alarm = true;
    } else {
      alarm = outlier || flagged;
    }
  }
  if (alarm || L_ > kP + 1) ++L_;
  if (L_ > cfg_.maxAlarm + 5) alarm = false;
  if (smooth0) model.PushAlarm(alarm);
  if (L_ == kP + 2) model.SaveAlarmStart(L_);

  // 16 to 20: gating, trackers, RLS, Kalman correction, level, coefficients.
  if (pos > start_ + kDelay + kWarmUp) model.UpdateHold(L_ > kP + 1);
  if (!alarm) {
    if (letGo) {
      model.TrackVarianceLimited(speech_ && periodic);
    } else {
      model.TrackVariance();
    }
  }
  const bool steady = L_ == kP + 1;
  if (steady && model.UpdateFlag()) model.UpdateRls();
  const bool missing = alarm || letGo;
  letGoInAlarm_ = letGoInAlarm_ || letGo;
  if (!missing && (pos < start_ + kDelay + kCovarianceWarmUp || (smooth0 && model.AlarmInWindow()) ||
                   (model.UpdateFlag() && !smooth0))) {
    model.UpdateGain(L_);
  }
  model.CorrectState(L_, missing);
  if (largeSteps_) {
    float level = model.Level();
    fill_->InterpolateLevel(delayedPos, delayed, sources, level);
    model.SetLevel(level);
  }
  if (steady && !(largeSteps_ && fill_->SpanActive())) model.TrackLevel(sample);
  if (steady && model.UpdateFlag()) {
    model.UpdateCoefficients();
    model.CheckStability(pos > start_ + kDelay + kStableAfter);
  }

  // 21, 22, 23: the sample's flag; alarm closing; normal emission.
  const bool periodicFlag = speech_ && writesDet_ && periodic;
  flagRing_[static_cast<std::size_t>(delayed & kShortMask)] =
      static_cast<std::uint8_t>((alarm ? 1 : 0) | (periodicFlag ? 2 : 0));
  if (L_ > kP + 1) {
    bool open = false;
    for (int i = 0; i <= kP; ++i)
      open = open || (flagRing_[static_cast<std::size_t>((delayed - i) & kShortMask)] & 1);
    // An alarm still open at the last position is closed too, so that every sample it holds
    // is emitted in order.
    if (!open || L_ == kMaxAlarmState || pos == end_ - 1) CloseAlarm(delayed);
  }
  if (L_ == kP + 1 && pos >= start_ + kDelay + kP) Emit(kP, delayed, true);
  return !numericFault_;
}

bool CReTouchEngine::FullScale(float x) {
  return std::fabs(x) >= CClickModel::kClipLimit;
}

void CReTouchEngine::AlarmTail::NextClipped(float e) {
  Next(std::copysign(std::max(std::fabs(e), peak_), e));
}

CReTouchEngine::AlarmTail::AlarmTail(float e) : peak_(std::fabs(e)), previous_(peak_), positive_(e > 0) {}

void CReTouchEngine::AlarmTail::Next(float e) {
  const float a = std::fabs(e);
  falls_ = false;
  if (a > peak_) {
    broken_ = broken_ || declined_ || (e > 0) != positive_;  // risen again above it, or the other sign
    peak_ = a;
    positive_ = e > 0;
  } else if ((e > 0) != positive_) {
    broken_ = true;
  } else if (a < previous_) {
    declined_ = true;
    falls_ = !broken_;
  } else {
    broken_ = broken_ || declined_;  // risen again below the peak
  }
  // Local maxima of |e|, whatever its sign.
  if (a > previous_) {
    grown_ = grown_ || (fallen_ && a > kDecay * lastMaximum_);
    rising_ = true;
  } else {
    if (rising_ || !fallen_) lastMaximum_ = previous_;
    rising_ = false;
    fallen_ = true;
  }
  diesAway_ = fallen_ && !grown_;
  previous_ = a;
}

// The one-step prediction error of the delayed sample (level removed) from the recorded
// samples before it, each with the level it entered with, as the state holds them outside
// alarms. Signal that this predicts well (a voiced sound's formants ringing after its
// glottal pulse, which the extrapolation over the alarm cannot follow) is not the
// continuation of a click; it is tested with the one-step variance of the alarm's first
// sample.
float CReTouchEngine::RecordedError(float xm, int delayed) const {
  const CClickModel& model = *model_;
  float prediction = 0.0f;
  for (int i = 1; i <= kP; ++i) {
    const float recorded = delayedRing_[static_cast<std::size_t>((delayed - i) & kShortMask)] -
                           levelRing_[static_cast<std::size_t>((delayed - i) & kRingMask)];
    prediction += model.Coefficients()[static_cast<std::size_t>(i - 1)] * recorded;
  }
  return xm - prediction;
}

void CReTouchEngine::CloseAlarm(int delayed) {
  const int n = L_ - 2 * (kP + 1);
  int alarms = 0;
  for (int i = 0; i < n; ++i) {
    std::uint8_t& flag = flagRing_[static_cast<std::size_t>((delayed - (kP + 1) - i) & kShortMask)];
    if (flag & 1) ++alarms;
    flag = static_cast<std::uint8_t>(flag | 1);
  }
  // Samples let go inside the alarm were held out of the state: the re-computation takes
  // them (and every good sample after the span) as recorded.
  if (alarms < n || letGoInAlarm_) Recompute(n, delayed);
  letGoInAlarm_ = false;
  if (FillLeavesRange(n, delayed)) {
    KeepRecorded(n, delayed);
  } else {
    ++interventions_;
  }
  for (int j = L_ - 2; j >= kP + 1; --j) Emit(j, delayed, false);
  L_ = kP + 1;
}

// A fill that leaves the range of the recorded samples around the alarm (the p before it
// and the p + 1 after it) by more than twice that range, plus a floor so that quiet passages
// are not held to nothing, is no repair: a click smoothed by a later low-pass, or signal the
// model cannot bridge, sends the interpolation swinging to full scale. Neighbours at full
// scale are the clipped part of a click, not the signal: the range is taken from the others
// (from all of them when every one is at full scale).
bool CReTouchEngine::FillLeavesRange(int n, int delayed) const {
  float lo = 0.0f, hi = 0.0f;
  bool any = false;
  auto widen = [&](int from, int to, bool skipFullScale) {
    for (int j = from; j <= to; ++j) {
      if (skipFullScale && fullScaleRing_[static_cast<std::size_t>((delayed - j) & kRingMask)]) continue;
      const float v = delayedRing_[static_cast<std::size_t>((delayed - j) & kShortMask)];
      lo = any ? std::min(lo, v) : v;
      hi = any ? std::max(hi, v) : v;
      any = true;
    }
  };
  for (const bool skip : {true, false}) {
    widen(0, kP, skip);                   // after the alarm
    widen(kP + n + 1, n + 2 * kP, skip);  // before it
    if (any) break;
  }
  const float margin = kFillRangeFactor * (hi - lo) + kFillRangeFloor;
  for (int j = kP + 1; j <= kP + n; ++j) {
    const float v = model_->State(j) + levelRing_[static_cast<std::size_t>((delayed - j) & kRingMask)];
    if (v < lo - margin || v > hi + margin) return true;
  }
  return false;
}

// The samples of the alarm take their recorded values back in the state, so that they are
// emitted as they came in.
void CReTouchEngine::KeepRecorded(int n, int delayed) {
  for (int j = kP + 1; j <= kP + n; ++j) {
    const auto r = static_cast<std::size_t>((delayed - j) & kShortMask);
    model_->SetState(j, delayedRing_[r] - levelRing_[static_cast<std::size_t>((delayed - j) & kRingMask)]);
  }
}

void CReTouchEngine::Recompute(int n, int delayed) {
  CClickModel& model = *model_;
  model.RestoreAlarmStart();
  int L = kP + 2;
  model.CorrectState(L, true);
  for (int i = n + kP - 1; i >= 0; --i) {
    const auto r = static_cast<std::size_t>((delayed - i) & kShortMask);
    const bool missing = (flagRing_[r] & 1) != 0;
    model.PredictSample(delayedRing_[r] - model.Level());
    model.ShiftState(L);
    model.PredictCovariance(L);
    ++L;
    if (!missing) model.UpdateGain(L);
    model.CorrectState(L, missing);
  }
}

void CReTouchEngine::Emit(int j, int delayed, bool normal) {
  const auto out = model_->Emit(j, levelRing_[static_cast<std::size_t>((delayed - j) & kRingMask)],
                                cfg_.postfilter, normal && cfg_.postfilter);
  // Runs without the outlier test would otherwise pass an undefined state on as silence.
  if (!std::isfinite(out.filtered) || !std::isfinite(out.unfiltered)) numericFault_ = true;
  StoreEmission(CClickModel::ToSample(out.filtered), CClickModel::ToSample(out.unfiltered),
                flagRing_[static_cast<std::size_t>((delayed - j) & kShortMask)]);
}

void CReTouchEngine::StoreEmission(std::int16_t filtered, std::int16_t unfiltered, std::uint8_t flag) {
  const std::int64_t index = outIndex_++;
  if (windowFirst_ >= 0 && (index < windowFirst_ || index > windowLast_)) return;
  const auto at = static_cast<std::size_t>(writeIndex_ * outStride_ + std::max(channel_, 0));
  outResult_[at] = filtered;
  if (secondOn_) outSecond_[at] = unfiltered;
  ++writeIndex_;
  if (writesDet_) {
    const auto bits =
        static_cast<std::uint8_t>(((flag & 1) ? alarmBit_ : 0) | ((flag & 2) ? periodicBit_ : 0));
    std::uint8_t& byte = outDet_[static_cast<std::size_t>(detIndex_)];
    byte = sharedOutput_ ? static_cast<std::uint8_t>(byte | bits) : bits;
    ++detIndex_;
  }
}

bool CReTouchEngine::FinishSample() {
  if (L_ == kP + 1 && cfg_.postfilter) model_->AdaptPostfilter();
  if (progressCountdown_ == 0) {
    progressCountdown_ = progressInterval_;
    float fraction;
    if (shared_) {
      shared_->progressDone += progressInterval_;
      fraction = shared_->progressTotal > 0
                     ? static_cast<float>(shared_->progressDone) / static_cast<float>(shared_->progressTotal)
                     : 0.0f;
    } else {
      fraction = static_cast<float>(pos_ - firstOut_) / static_cast<float>(end_ - firstOut_);
    }
    if (ReportProgress(fraction)) return false;
  }
  --progressCountdown_;
  ++pos_;
  return true;
}

int CReTouchEngine::RunLoop(std::int64_t first, std::int64_t last, bool report) {
  if (!InitRun(first, last)) {
    failed_ = true;
    return 1;
  }
  BeginLoop(first, last);
  while (pos_ < end_) {
    if (!StepSample()) {
      ShowErrorId(kMsgNumericalError);
      EndRun(first, report, EndKind::NumericalError);
      failed_ = true;
      return 1;
    }
    if (writeIndex_ >= kReadBlock) {
      if (!WriteOutput(writeIndex_)) break;
      writeIndex_ = 0;
    }
    if (writesDet_ && detIndex_ >= kReadBlock) {
      if (!WriteDetection(outDet_, detIndex_)) break;
      detIndex_ = 0;
    }
    if (!FinishSample()) break;
  }
  return EndRun(first, report, EndKind::Normal);
}
