#pragma once
// CClickPreDetector: the speech-mode pre-detector of the click engine. It runs 2,047
// samples ahead of the main model on the pre-emphasised input: a DC estimate, a fourth-order
// predictor of its own adapted by a normalised gradient step (by a full RLS while priming
// over the first 2,047 samples), and a power tracker. Residuals far above the power are
// pre-detector alarms; every 512 samples the alarms of the last 1,024 are examined for
// pairs of equal sign at pitch-like distances (50 to 300 samples), and distances with
// enough votes mark their alarms periodic. The main model then tests periodic samples with
// a higher threshold and the detection file records them.
//
// When a ReTouch run fills large blocks from the material after them, the pre-detector
// also keeps its residuals, its DC-removed input and its coefficients per sample in rings
// of 2,048 entries, aligned with the engine's sample ring.
//
// Owned by one click engine; the engine's sample loop calls it once per sample.

#include <array>
#include <cstdint>

class CClickPreDetector {
 public:
  static constexpr int kRing = 2048;  // rings aligned with the engine's sample ring
  static constexpr int kRingMask = kRing - 1;
  static constexpr int kWindow = 1024;  // periodicity window [samples]
  static constexpr int kWindowMask = kWindow - 1;
  static constexpr int kListSize = 256;     // alarms kept per half window
  static constexpr int kMinDistance = 50;   // shortest pitch period [samples]
  static constexpr int kMaxDistance = 300;  // longest pitch period [samples]
  static constexpr int kMaxPairs = 40;      // pairs recorded per distance
  static constexpr int kVotes = 5;          // votes that make a distance periodic

  struct Step {
    float y;              // the newest pre-emphasised sample
    int ringIndex;        // its index in the engine's sample ring
    bool marked;          // marked for ReTouch: treated as silence
    bool keepRings;       // keep the fill-from-after rings
    bool checkStability;  // ReTouch engines guard the coefficients
    bool allowRevert;     // an unstable set may be replaced by the last stable one
    float lambda;         // forgetting factor of the main model
  };

  CClickPreDetector() { Reset(); }

  // Initial values of a run: DC, power and last values 0, regressor energy 1, coefficients
  // 0, priming matrix 1000 I, alarm lists and every ring empty.
  void Reset();
  void SeedStable(const float* coefficients);

  // The pre-detector over the first samples of a run (ring indices 0..count-1), with a full
  // RLS update and no alarms. allowRevertFrom: the first ring index at which an unstable set
  // is replaced by the last stable one.
  void Prime(const float* samples, int count, bool keepRings, int allowRevertFrom, float lambda);
  void Detect(const Step& step);

  // The periodic flag of a sample of the engine's ring (set once the sample is 512 samples
  // old, final once it is 1,024 old).
  bool Periodic(int ringIndex) const {
    return periodic_[static_cast<std::size_t>(ringIndex & kRingMask)] != 0;
  }

  // Fill-from-after rings, by sample-ring index.
  float Residual(int ringIndex) const { return residual_[Ring(ringIndex)]; }
  float Centered(int ringIndex) const { return centered_[Ring(ringIndex)]; }
  float Coefficient(int i, int ringIndex) const {
    return coefRing_[static_cast<std::size_t>(i)][Ring(ringIndex)];
  }

  const std::array<float, 4>& Coefficients() const { return b_; }
  void SetCoefficients(const std::array<float, 4>& b) { b_ = b; }
  // Feeds one alarm at a window position directly (tests of the periodicity analysis).
  void AddAlarm(int windowPos, int sign);
  // The periodicity analysis at window position 511 or 1023 (pos) with newest ring index.
  void AnalysePeriodicity(int windowPos, int newestRingIndex);
  int WindowPosition() const { return windowPos_; }
  void SetWindowPosition(int pos) { windowPos_ = pos & kWindowMask; }

 private:
  struct Alarm {
    std::int16_t pos;
    std::int8_t sign;
  };
  struct List {
    std::array<Alarm, kListSize> items{};
    int count = 0;
    void Add(Alarm a) {
      if (count < kListSize) items[static_cast<std::size_t>(count++)] = a;
    }
  };

  static std::size_t Ring(int i) { return static_cast<std::size_t>(i & kRingMask); }
  bool CheckStability(bool allowRevert);
  void KeepRings(int ringIndex, float residual, float centered);
  void EndOfSample(float centered, int ringIndex);

  float dc_ = 0.0f;
  float power_ = 0.0f;
  std::array<float, 4> b_{};        // predictor coefficients
  std::array<float, 4> bStable_{};  // last stable set
  std::array<float, 4> d_{};        // last four DC-removed values, newest first
  float energy_ = 1.0f;             // regressor energy W
  std::array<float, 16> primeP_{};  // RLS matrix while priming
  int windowPos_ = kWindowMask;     // position in the 1,024-sample window of the newest sample
  List listA_;                      // alarms at window positions 0..511
  List listB_;                      // alarms at window positions 512..1023

  std::array<std::uint8_t, kWindow> windowFlags_{};
  std::array<std::uint8_t, kRing> periodic_{};
  std::array<float, kRing> residual_{};
  std::array<float, kRing> centered_{};
  std::array<std::array<float, kRing>, 4> coefRing_{};

  // Periodicity analysis tables
  std::array<int, kMaxDistance + 1> votes_{};
  std::array<int, kMaxDistance + 1> pairCount_{};
  std::array<std::array<std::int16_t, 2 * kMaxPairs>, kMaxDistance + 1> pairs_{};
  std::array<int, kMaxDistance + 1> candidates_{};
  std::array<Alarm, 2 * kListSize> merged_{};
};
