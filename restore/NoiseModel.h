#pragma once
// CNoiseModel: one autoregressive noise model of a noiseprint, for one channel and one frame
// size of the noise engine: an order-20 prediction-error filter 1 + a1 z^-1 + ... + a20 z^-20
// and the prediction-error power per sample. NoisePrint capture makes them, the noiseprint
// library stores them (94 bytes each, the same in every entry) and DeNoise turns them into a
// noise spectrum. A plain value; copy it freely.

#include <array>
#include <cstdint>

namespace le {
class Reader;
class Writer;
}  // namespace le

class CNoiseModel {
 public:
  static constexpr int kOrder = 20;
  static constexpr std::size_t kSize = 94;  // [bytes] stored

  CNoiseModel() = default;  // every field zero: not valid

  // Field by field: int16 valid, float error power, 20 floats a1..a20, two reserved floats.
  void Encode(le::Writer& w) const;
  void Decode(le::Reader& r);

  // Valid, and every number finite with a non-negative error power: a model read from a file
  // may claim validity without being usable.
  bool IsUsable() const;
  void Clear() { *this = CNoiseModel(); }

  std::int16_t valid = 0;           // 1 when estimated
  float errorPower = 0.0f;          // prediction-error power [sample^2]
  std::array<float, kOrder> a{};    // a1..a20 at [0..19]
  std::array<float, 2> reserved{};  // stored, not used
};

// The step-down recursion, the inverse of CArModel::ReflectionToPredictor: from the predictor
// coefficients a1..a_order (a[0..order-1]) to the reflection coefficients k1..k_order
// (k[0..order-1]). Answers the zero-lag power: errorPower / prod (1 - k_i^2). A coefficient
// of magnitude 1 or more (or not finite) ends the recursion there: the coefficients of the
// lower orders are not defined then and are left 0, and the answer is 0. order at most 20.
float PredictorToReflection(float* k, const float* a, float errorPower, int order);
