#pragma once
// CClickModel: the numeric heart of the click engine for one channel. An adaptive
// fourth-order autoregressive (AR) model predicts every sample; a Kalman filter over a
// state of the last L samples (newest first, level removed) treats the samples of an alarm
// as missing observations and so re-creates them; a U-D factorised recursive least-squares
// (RLS) update adapts the AR coefficients, guarded by a stability test; two trackers follow
// the normalised prediction-error power for the outlier test; hold counters gate the
// coefficient update; a nine-tap smoother of adaptive strength (the postfilter) and the
// de-emphasis turn state elements back into 16-bit samples.
//
// Owned by one click engine (one per mono run or per channel); the engine's sample loop
// calls the operations in a fixed order per sample. Every buffer is a member, so nothing is
// allocated while a run goes on. Single precision throughout, except the square roots,
// which are taken in double precision and stored as float.

#include <array>
#include <cstdint>

class CClickModel {
 public:
  static constexpr int kOrder = 4;   // p: AR order
  static constexpr int kRing = 128;  // covariance and state ring size
  static constexpr int kRingMask = kRing - 1;
  static constexpr int kMaxState = 126;  // the largest state length L
  static constexpr float kClipLimit = 32767.0f;

  struct Tuning {
    float smoothing = 0.0f;           // r: observation noise variance (0 = samples taken exactly)
    float threshold = 3.5f;           // T: outlier threshold
    float periodicThreshold = 10.0f;  // T for periodic samples in speech mode
    float varianceFactor = 0.98f;     // forgetting of the slow error tracker
    float preEmphasis = 0.0f;         // coefficient of the de-emphasis on output
    float postfilter = 0.0f;          // target relative change of the postfilter
    float postStepDown = -0.005f;     // strength step when the change is too large
    float postStepUp = 0.0005f;       // strength step otherwise
    int holdA = 5;                    // update every holdA-th sample outside alarms
    int holdB = 10;                   // and for holdB - 2 samples after an alarm closes
  };

  CClickModel();

  void SetTuning(const Tuning& tuning) { tuning_ = tuning; }
  const Tuning& GetTuning() const { return tuning_; }

  // Initial values of a run: RLS factors D = 1000 and U = 0, coefficients 0, level 0,
  // trackers 0, update flag 1, postfilter strength 0 and normalisation 1, forgetting 1.
  void ResetRun();
  // Zeroes the state, the covariance and the alarm window; covariance origin 1.
  void ResetKalman();

  // The initial AR(4) estimate over 100 samples by a four-stage lattice; the result (in the
  // convention A(z) = 1 + sum a_j z^-j) seeds the last stable coefficient set.
  static void EstimateInitialAr(const float* x, float* out);
  static void ReflectionToDirect(const float* k, float* out);
  void SeedStable(const float* coefficients);

  // Kalman filter steps; L is the state length before the sample is added.
  void PredictSample(float x);             // prediction and innovation e of x (level removed)
  void ShiftState(int L);                  // predicted state s-[0..L]
  void PredictCovariance(int L);           // time update; sets the innovation variance c
  void UpdateGain(int L);                  // gain k[0..L-1] and covariance downdate
  void CorrectState(int L, bool missing);  // filtered state; the correction of the newest

  // Outlier test of the innovation: false on a numerical error (a negative, infinite or
  // undefined variance product, or an undefined innovation).
  bool TestOutlier(bool periodic, bool& outlier) const;
  // The same test of any prediction error e whose variance, in units of the slow tracker,
  // is c: e^2 > (T^2 V c). False for an undefined e.
  bool IsOutlier(float e, float c, bool periodic) const;
  void TrackVariance() { Track(e_ * e_ / c_); }
  // TrackVariance for a sample that failed the outlier test but does not count as an alarm:
  // its normalised error enters no larger than a sample that passed could (T^2 V).
  void TrackVarianceLimited(bool periodic);
  // Gate of the coefficient update (called per sample after the warm-up); alarmOpen is
  // L > p + 1.
  void UpdateHold(bool alarmOpen);
  bool UpdateFlag() const { return updateFlag_; }

  // U-D RLS of the coefficients on the regressor s[0..3] (before the state correction),
  // the coefficient step (after it) and the stability guard: an unstable set is replaced
  // by the last stable one once replace is set.
  void UpdateRls();
  void UpdateCoefficients();
  void CheckStability(bool replace);
  // Step-down test of 1 + sum c_i z^-i, orders 1 to 10: every |k_m| <= 0.999.
  static bool IsStable(const float* c, int order);

  // Alarm bookkeeping with smoothing 0: a window of the last six alarm decisions.
  void PushAlarm(bool alarm);
  bool AlarmInWindow() const { return alarmSum_ > 0; }
  // The predicted state and covariance when an alarm opens, and their return for the
  // re-computation of an alarm that holds good samples.
  void SaveAlarmStart(int L);
  void RestoreAlarmStart();

  // Level: the tracked mean removed before modelling.
  float Level() const { return level_; }
  void SetLevel(float level) { level_ = level; }
  void TrackLevel(float sample) { level_ = lambda_ * level_ + (1.0f - lambda_) * sample; }
  float Lambda() const { return lambda_; }

  // Output of state element j (entered with the level `level`): the de-emphasised value
  // without postfilter and, when postfiltering, the postfiltered value; the relative change
  // is tracked for samples emitted in the normal course.
  struct Output {
    float unfiltered;
    float filtered;
  };
  Output Emit(int j, float level, bool postfilter, bool trackChange);
  void AdaptPostfilter();
  static std::int16_t ToSample(float value);  // clipped to +-32767, truncated; NaN gives 0

  // Read access for the loops and the tests.
  float Innovation() const { return e_; }
  float InnovationVariance() const { return c_; }
  float Correction() const { return correction_; }
  float Prediction() const { return prediction_; }
  float State(int i) const { return s_[static_cast<std::size_t>(i)]; }
  float Covariance(int i, int j) const { return P(i, j); }
  const std::array<float, kOrder>& Coefficients() const { return a_; }
  const std::array<float, kOrder>& StableCoefficients() const { return aStable_; }
  void SetCoefficients(const std::array<float, kOrder>& a) { a_ = a; }
  void SetState(int i, float v) { s_[static_cast<std::size_t>(i)] = v; }
  float SlowTracker() const { return V_; }
  float FastTracker() const { return F_; }
  float PostStrength() const { return g_; }
  std::array<float, kOrder> RlsGain() const { return b_; }
  float RlsInverseAlpha() const { return invAlpha4_; }
  // U D U' of the RLS factors: the RLS covariance (row-major 4 x 4).
  std::array<float, 16> RlsCovariance() const;

 private:
  void Track(float v);  // the trackers fed with the normalised squared error v
  float& At(int i, int j) { return cov_[Index(i, j)]; }
  float P(int i, int j) const { return cov_[Index(i, j)]; }
  void SetP(int i, int j, float v) {
    cov_[Index(i, j)] = v;
    cov_[Index(j, i)] = v;
  }
  std::size_t Index(int i, int j) const {
    return static_cast<std::size_t>(((origin_ + i) & kRingMask) * kRing + ((origin_ + j) & kRingMask));
  }

  Tuning tuning_;

  // Kalman filter
  std::array<float, kRing> s_{};            // filtered state, newest first
  std::array<float, kRing + 1> sPred_{};    // predicted state
  std::array<float, kRing> k_{};            // gain
  std::array<float, kRing * kRing> cov_{};  // ring-indexed covariance
  int origin_ = 1;                          // ring index of element 0
  float prediction_ = 0.0f;
  float e_ = 0.0f;           // innovation
  float c_ = 1.0f;           // innovation variance
  float correction_ = 0.0f;  // s[0] - s-[0]
  std::array<float, kRing * kRing> savedCov_{};
  std::array<float, kRing> savedPred_{};
  int savedL_ = 0;
  std::array<std::uint8_t, 6> alarmWindow_{};
  int alarmIndex_ = 0;
  int alarmSum_ = 0;

  // AR model and RLS
  std::array<float, kOrder> a_{};
  std::array<float, kOrder> aStable_{};
  std::array<float, kOrder> D_{};
  std::array<float, kOrder * kOrder> U_{};  // unit upper triangular, row-major
  std::array<float, kOrder> b_{};           // RLS gain before division by alpha4
  float invAlpha4_ = 0.0f;
  float lambda_ = 1.0f;  // forgetting factor of the last RLS step

  // Trackers, gating, level
  float V_ = 0.0f;  // slow tracker of e^2 / c
  float F_ = 0.0f;  // fast tracker of e^2 / c
  int holdA_ = 0;
  int holdB_ = 0;
  bool updateFlag_ = true;
  float level_ = 0.0f;

  // Postfilter and de-emphasis
  float g_ = 0.0f;            // strength
  float N_ = 1.0f;            // normalisation 1 + 2(g + g^2 + g^3 + g^4)
  float E_ = 0.0f;            // tracked relative change
  std::array<float, 4> d_{};  // raw values of the four previously emitted samples, latest first
  float yPrev_ = 0.0f;
  float zPrev_ = 0.0f;
};
