#pragma once
// CPatternDetector: the matcher of Find Pattern for one channel. Setup builds V versions of
// the pattern (stretched and compressed by multiples of d samples), each as the 1,024-point
// spectrum of its normalised, time-reversed impulse response; ScanChunk then correlates a
// chunk of samples with every version by FFT overlap-add, tests each position's level
// against the pattern's (scale tolerance) and its normalised correlation against the shape
// threshold, adds the passing correlations into a score line aligned on the versions'
// centres, and reports the peak of the first run of positive scores inside (low, high).
// Convolution tails, level histories and the pending scores carry over from chunk to chunk,
// so a match across a chunk border scores as one inside a chunk. Every array is made by
// Setup; a scan allocates nothing. CPatternDetectorStereo reads one channel of interleaved
// stereo frames. User-interface thread only.

#include <cstdint>
#include <vector>

class CRealFft;

// Shape threshold and scale tolerance by index 1..5 ("Excellent" .. "Fair").
double PatternThreshold(int index);

class CPatternDetector {
 public:
  static constexpr int kChunk = 10000;       // [samples]
  static constexpr int kTransform = 1024;    // [points]
  static constexpr int kMinPattern = 50;     // [samples]
  static constexpr int kMaxPattern = 500;    // [samples]

  explicit CPatternDetector(CRealFft* fft);
  virtual ~CPatternDetector() = default;

  // direction 1 forward, 2 backward; shape, scale, length 1..5. False when the pattern
  // cannot be searched for: outside 50..500 samples (no message here; the search says it)
  // or flat ("select a nonzero reference pattern.").
  bool IsReady() const { return ready_; }
  bool Setup(int direction, int shape, int scale, int length, const std::int16_t* samples, int n);
  // A hit at a position in [lo, hi] (as ScanChunk answers them) is passed over; lo > hi
  // passes over none.
  void SetSkippedHits(std::int64_t lo, std::int64_t hi) {
    skipLo_ = lo;
    skipHi_ = hi;
  }

  // Scans count frames (count <= kChunk). first: the first chunk of the search (the hit
  // positions start counting there). Answers the position of the hit (in samples from
  // the search's start, one sample before the matching window) or -1.
  virtual std::int64_t ScanChunk(const std::int16_t* frames, int count, bool first, std::int64_t low, std::int64_t high);

  // Versions and their lengths, for tests.
  int Versions() const { return versions_; }
  int Step() const { return step_; }
  const std::vector<int>& VersionLengths() const { return lengths_; }

 protected:
  // Copies the chunk's samples of this detector's channel into x[1 .. count].
  virtual void LoadChannel(const std::int16_t* frames, int count, float* x) const;

 private:
  void Correlate(int version, int count);
  void Level(int version, int count);

  CRealFft* fft_;
  int direction_ = 1;
  int n_ = 0;
  int versions_ = 0;       // V
  int step_ = 1;           // d
  int overhang_ = 0;       // largest version offset, 3 (L - 1) d
  double shape_ = 0.85;
  double tolerance_ = 0.85 + 1.0 / 0.85;  // t + 1/t
  double level_ = 0.0;     // the pattern's level (standard deviation)
  bool ready_ = false;

  std::vector<int> lengths_;                 // m_j
  std::vector<int> offsets_;                 // o_j
  std::vector<std::vector<float>> spectra_;  // kTransform + 1 each, 1-based
  std::vector<std::vector<float>> tails_;    // m_j - 1 each
  std::vector<std::vector<std::int16_t>> histories_;  // m_j each, circular
  std::vector<int> historyAt_;               // next slot of each history
  std::vector<std::int64_t> historySum_, historySquares_;
  std::vector<double> scores_;               // S[0 .. kChunk + overhang]
  std::vector<float> input_;                 // x[0 .. kChunk], 1-based
  std::vector<float> acc_;                   // overlap-add accumulator
  std::vector<float> block_;                 // kTransform + 1, 1-based
  std::vector<float> levels_;                // R[0 .. kChunk]

  // Hit state.
  std::int64_t position_ = 0;  // P
  double peak_ = 0.0;
  std::int64_t peakAt_ = -1;
  bool belowZero_ = true;
  std::int64_t skipLo_ = 0;
  std::int64_t skipHi_ = -1;
  int lastCount_ = 0;  // frames of the previous chunk
};

class CPatternDetectorStereo : public CPatternDetector {
 public:
  CPatternDetectorStereo(CRealFft* fft, int channel) : CPatternDetector(fft), channel_(channel) {}

 protected:
  void LoadChannel(const std::int16_t* frames, int count, float* x) const override;

 private:
  int channel_;
};
