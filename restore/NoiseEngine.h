#pragma once
// CNoiseEngine: removes wideband noise from a soundfile, or from a range of it, by frame-wise
// spectral attenuation: DeNoise with the current noiseprint's noise model, DeHiss with a flat
// hiss level. Each sample is split into a slowly varying mean (passed through) and a fast
// part; overlapping unwindowed frames of the fast part are transformed, every bin is
// attenuated by a gain from the frame's power and the noise estimate, averaged over v
// neighbouring frames; the frames are transformed back, joined by an order-4 autoregressive
// re-synthesis instead of overlap-add, matched in level to the input and written as 16-bit
// or 8-bit PCM.
//
// One object serves one run: the caller constructs it from a CNoiseRunParams (all set-up
// happens there and shows its own messages), checks IsOk, calls Run once and destroys it.
// The engine creates, writes and closes its own result file. When set-up or the run fails,
// a result the run created (a whole-file result, a test run's temporary file) is deleted, a
// whole-file result the caller reserved is closed for the caller to remove, and a range run's
// copy keeps its data under a header true to them. User-interface thread only; it pumps
// events through its progress window, or reports to the caller's callback.

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "restore/NoiseFramePlan.h"
#include "restore/NoiseRunParams.h"
#include "storage/ArModel.h"
#include "storage/RealFft.h"
#include "storage/WaveFile.h"

class CNoiseEngine {
 public:
  static constexpr int kMaxFrameSize = 2048;  // [samples]
  static constexpr int kRingSlots = 35;       // the largest smoothing count plus two
  static constexpr int kJoinerOrder = 4;

  explicit CNoiseEngine(CNoiseRunParams* params);
  ~CNoiseEngine();
  CNoiseEngine(const CNoiseEngine&) = delete;
  CNoiseEngine& operator=(const CNoiseEngine&) = delete;

  bool IsOk() const { return ok_; }
  // 1 when the run ended (also when the user stopped it), 0 when it failed. ratio (or null)
  // receives processing time / play time of the samples produced (0 when none were).
  int Run(float* ratio);
  // After Run: 1 when the user stopped it before its last frame.
  int GetInterrupted() const { return interrupted_ ? 1 : 0; }
  std::int64_t GetSamplesProduced() const { return produced_; }  // [frames]
  const NoiseFramePlan& GetPlan() const { return plan_; }

 private:
  // The five frame rings and the work buffers of one channel. Frame arrays are 1-based.
  struct Channel {
    std::vector<float> ringMeans, ringFast, ringSpectrum;  // kRingSlots x kSampleStride
    std::vector<float> ringPower, ringGains;               // kRingSlots x kBinStride
    std::vector<float> frame, frameMeans;                  // the current frame: fast part and means
    std::vector<float> fft;                                // the processed frame
    std::vector<float> overlapFast, overlapMeans;
    std::vector<float> noise;          // N[1..nb]
    std::vector<float> gainSum;        // G[1..nb]
    std::vector<float> joined;         // the joiner's output
    float a[kJoinerOrder] = {};        // joiner coefficients a1..a4
    float history[kJoinerOrder] = {};  // the joiner's last outputs, newest first
    float rxy = 1.0f, ryy = 1.0f;      // level-matching sums
    float mean = 0.0f;                 // the mean tracker
  };

  bool Init(CNoiseRunParams* params);
  bool OpenResult();
  bool SetUpSizes();
  bool Allocate();
  void ComputeWeights();
  bool EstimateNoise();
  bool PlanFrames();
  bool Prime();
  bool ReadFrame(bool padWithZeros);
  void Analyze(int slot);
  void ComputeGains(int slot);
  void UpdateGainSum(std::int64_t t, int slot);
  bool OutputFrame(std::int64_t frame);
  void ApplyGains(int slot);
  void FitEdge(bool start, int from, int to);
  bool WriteFrame(int slot, int from, int to, int ramp);
  bool Finish();
  int FailRun();
  void AbandonResult();
  void RestoreSource();
  void Report(double elapsed, float timeRatio) const;

  float* Slot(std::vector<float>& ring, int slot, std::size_t stride) {
    return ring.data() + static_cast<std::size_t>(slot) * stride;
  }
  int SlotOf(std::int64_t frame) const { return static_cast<int>((frame - 1) % v_); }
  bool Stereo() const { return channels_ == 2; }

  CNoiseRunParams* params_ = nullptr;
  CWaveFile* source_ = nullptr;
  WAVEFILEHEADER header_;
  int previousExpand_ = 1;
  int previousCloseBetween_ = 0;
  bool sourceTouched_ = false;
  CWaveFile result_;
  bool resultOpen_ = false;
  int channels_ = 1;
  bool eightBit_ = false;

  float clipLow_ = -32768.0f, clipHigh_ = 32767.0f;
  float alpha_ = 0.98f;  // mean tracking
  int m_ = 512, spectrumSize_ = 512, nb_ = 257, v_ = 15, c_ = 128, h_ = 384;
  float invV_ = 1.0f / 15.0f;
  std::vector<float> weights_;  // W[1..nb]
  float noiseFactor_ = 0.0f;    // f
  float hissLevel_ = 0.0f;      // L

  std::int64_t first_ = 0, last_ = 0, length_ = 0;  // S, E, N [frames]
  NoiseFramePlan plan_;

  Channel ch_[2];
  std::vector<std::uint8_t> readBuffer_, writeBuffer_;
  CRealFft fft_;
  std::unique_ptr<CArModel> joiner_;
  std::unique_ptr<plat::IProgress> progress_;

  std::int64_t nextOutput_ = 0;  // the next source position to produce
  std::int64_t lastOutputFrame_ = 0;
  bool outputStarted_ = false;
  std::int64_t produced_ = 0;
  bool interrupted_ = false;
  bool ok_ = false;
  bool ran_ = false;
};
