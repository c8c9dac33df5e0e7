#pragma once
// CArModel: estimates an all-pole (autoregressive) model of one frame of N samples and gives
// its power spectrum. The lattice estimators (normalised lattice or Burg, on 16-bit or float
// samples) and the autocorrelation method with the Levinson-Durbin recursion give the
// reflection coefficients k1..kp, the predictor coefficients a1..ap of
// A(z) = 1 + sum a_i z^-i and the prediction error power; order blending mixes the models of
// orders up to 20 by their fit. The spectrum tools, NoisePrint capture and the noise engine
// make one per run with a fixed method, order and frame length; every buffer is made by the
// constructor, so an estimate never allocates. Free releases the buffers early; the object
// is not usable afterwards. One caller at a time.
//
// Coefficient arrays passed in and handed out hold k1..kp (or a1..ap) at [0 .. p-1].

#include <cstdint>
#include <vector>

#include "storage/ComplexFft.h"

class CArModel {
 public:
  static constexpr int kLattice = 0;  // normalised lattice
  static constexpr int kBurg = 1;
  static constexpr int kBlendOrders = 20;  // orders the blending mixes
  static constexpr int kMaxSpectrumPoints = CComplexFft::kMaxSize;
  static constexpr float kStabilityBound = 0.99f;  // float lattice only

  // method kLattice or kBurg; 1 <= order < frameLength. When memory runs out shows "Out of
  // memory." and is not ok; unusable arguments also leave it not ok (without a message).
  CArModel(int method, int order, int frameLength, bool blend);
  CArModel(const CArModel&) = delete;
  CArModel& operator=(const CArModel&) = delete;

  bool IsOk() const { return ok_; }
  void Free();

  // Lattice estimate of x[0 .. N-1]; with blending the coarse blend, then the predictor
  // coefficients. residual (or null) receives the final forward errors at [p .. N-1],
  // truncated toward zero and held to the 16-bit range; earlier entries are untouched.
  // Answers false for a degenerate frame (a silent or perfectly predictable one, or a
  // reflection coefficient of magnitude 1) and then leaves the zero model: every coefficient
  // and the error power 0, whose spectrum is 0.
  bool EstimateShort(const std::int16_t* x, std::int16_t* residual);
  // The same on floats, with the fine blend and without predictor coefficients (call
  // ReflectionToPredictor). Also answers false, with the zero model, when a reflection
  // coefficient reaches the stability bound.
  bool EstimateFloat(const float* x, float* residual);
  // Autocorrelation of x[1 .. N-2] (the first and last samples take no part) and the
  // Levinson-Durbin recursion, without a stability bound. Its error power is a sum over the
  // frame, not a mean. Answers false when the error power falls to 0 or below at any order;
  // the previous model then stays.
  bool EstimateAutocorrelation(const float* x);

  // Mix the models of orders 4, 8, ..., 20 (coarse) or 1, 2, ..., 20 (fine) by their fit;
  // they change k1..k20 and the error power. Only a model of order 20 is blended; for any
  // other order they change nothing.
  void BlendOrdersCoarse();
  void BlendOrdersFine();

  // Step-up recursion from k (or the model's own reflection coefficients when null) to the
  // model's predictor coefficients.
  void ReflectionToPredictor(const float* k);

  // S[i] = error power / |A(e^(2 pi i i / m))|^2 for i < m, with a (or the model's own
  // predictor coefficients when null) as a1..ap. m is a power of two from 2 to 2,048; a
  // larger m shows "The size of the FFT window is too large !". Answers m, or 0 when m is
  // refused (no spectrum is produced). A bin where A vanishes holds a huge finite value
  // (the error power over the smallest normal float, at most the largest float; 0 for a
  // zero error power), never an infinity.
  int ComputeSpectrum(int m, const float* a);

  // Null once freed or when not ok.
  const float* Reflection() const { return k_.empty() ? nullptr : k_.data() + 1; }
  const float* Predictor() const { return a_.empty() ? nullptr : a_.data() + 1; }
  const float* Spectrum() const { return spectrum_.empty() ? nullptr : spectrum_.data(); }
  float GetErrorPower() const { return errorPower_; }
  void SetErrorPower(float power) { errorPower_ = power; }
  int GetMethod() const { return method_; }
  int GetOrder() const { return order_; }
  int GetFrameLength() const { return frameLength_; }

 private:
  // The lattice recursion shared by both sample types; a reflection coefficient at or
  // beyond +-bound makes the frame degenerate.
  template <typename T, typename R>
  bool EstimateLattice(const T* x, R* residual, float bound);
  bool Degenerate();
  // Candidates m = step, 2 step, ..., 20 with the fit (m - lag) / N + ln(P_m) / 2.
  void Blend(int step, int lag);

  int method_;
  int order_;        // p
  int frameLength_;  // N [samples]
  bool blend_;
  bool ok_ = false;
  // Forward and backward prediction errors, two generations, N values each.
  std::vector<float> forward_, backward_, nextForward_, nextBackward_;
  // 1-based (element 0 unused), at least kBlendOrders + 1 long so that blending never
  // reaches past them; entries above the order stay 0.
  std::vector<float> k_, a_;
  std::vector<float> scratchA_, scratchK_, scratchR_;  // the same length
  std::vector<float> spectrumIn_, spectrum_;           // kMaxSpectrumPoints values each
  CComplexFft fft_;
  float errorPower_ = 0.0f;
};
