#pragma once
// CLargeBlockFill: the repair of long marked blocks in a ReTouch run. Blocks of more than 15
// marked samples are too long for interpolation by the Kalman filter alone; their samples are
// synthesised instead by repeating the material before (or after) the block at the distance
// of its strongest period, through the AR model: the residuals and coefficients kept for
// every sample drive an AR synthesis that starts from the model's state at the block. The
// level is moved linearly from its value before the block to the mean after it. The last 10
// samples of a block are left to the Kalman filter, which joins the synthesis to the real
// signal.
//
// Owned by one click engine; its ReTouch loop opens spans (from the marked bits of the
// detection file) and calls the fill, the history and the gap level once per sample. All
// rings have 2,048 entries and are indexed by the engine's sample-ring index.

#include <array>
#include <cstdint>

#include "restore/ClickPreDetector.h"

class CLargeBlockFill {
 public:
  static constexpr int kRing = 2048;
  static constexpr int kRingMask = kRing - 1;
  static constexpr int kMinLength = 16;   // marked samples that make a large block
  static constexpr int kTail = 10;        // last samples of a span left to the Kalman filter
  static constexpr int kGuard = 100;      // samples after a span before the next can open
  static constexpr int kMaxLag = 500;     // longest period searched [samples]
  static constexpr int kLagSpan = 200;    // samples compared per lag
  static constexpr int kLevelSpan = 100;  // samples averaged for the level after a block

  // The engine's rings the fill reads: its sample ring (pre-emphasised input) and the
  // pre-detector's rings of the fill from after.
  struct Sources {
    const float* samples;  // kRing entries
    const CClickPreDetector* preDetector;
  };

  void Reset();
  void SetFromAfter(bool fromAfter) { fromAfter_ = fromAfter; }
  bool FromAfter() const { return fromAfter_; }

  // Span bookkeeping (positions are the delayed sample's positions).
  bool SpanActive() const { return spanActive_; }
  bool FillPhase() const { return fillActive_; }
  bool Seen() const { return seen_; }
  void MarkSeen() { seen_ = true; }
  // Opens a span at position of `length` marked samples; nextMarkDistance is the distance
  // from its last sample to the next marked one (0 when none).
  void OpenSpan(std::int64_t position, int length, int nextMarkDistance);
  // Ends the phases whose ends the position has passed.
  void Advance(std::int64_t position);
  std::int64_t SpanStart() const { return spanStart_; }
  std::int64_t SpanEnd() const { return spanEnd_; }

  // History of the fill from before: the residual of x (level removed) against the
  // coefficients and the four previous such samples, x itself, the periodic flag and the
  // coefficients.
  void StoreHistory(int ringIndex, float x, bool periodic, const std::array<float, 4>& a);

  // The synthesised sample at position (ring index ringIndex) of an open span; memory is
  // taken from state at the span's first sample. Replaces sample and periodic.
  void Fill(std::int64_t position, int ringIndex, const std::array<float, 4>& state, float level,
            const Sources& src, float& sample, bool& periodic);
  // The level inside an open span.
  void InterpolateLevel(std::int64_t position, int ringIndex, const Sources& src, float& level);

  // The period search: the shift of the copy for a span of `length` (span end - start).
  // S(l) for l = 1..500 is passed in; exposed for the tests.
  static int BestLag(const float* s, int maxLag);
  static int Shift(int length, int bestLag, bool fromAfter);
  int CurrentShift() const { return shift_; }

 private:
  static std::size_t Ring(int i) { return static_cast<std::size_t>(i & kRingMask); }
  void BeginFill(int ringIndex, const std::array<float, 4>& state, const Sources& src);

  bool fromAfter_ = false;
  bool spanActive_ = false;
  bool fillActive_ = false;
  bool guardActive_ = false;
  bool seen_ = false;
  std::int64_t spanStart_ = 0, spanEnd_ = 0, fillEnd_ = 0, guardEnd_ = 0;
  int nextMarkDistance_ = 0;

  int shift_ = 0;                  // D: from a span sample to its source [samples]
  std::array<float, 4> memory_{};  // synthesis memory, newest first
  float level0_ = 0.0f, level1_ = 0.0f;

  std::array<float, kRing> residual_{};
  std::array<float, kRing> sample_{};
  std::array<std::uint8_t, kRing> periodic_{};
  std::array<std::array<float, kRing>, 4> coef_{};
};
