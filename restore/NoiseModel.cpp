#include "restore/NoiseModel.h"

#include <algorithm>
#include <cmath>

#include "platform/ByteCodec.h"

void CNoiseModel::Encode(le::Writer& w) const {
  w.I16(valid).F32(errorPower);
  for (float v : a) w.F32(v);
  for (float v : reserved) w.F32(v);
}

void CNoiseModel::Decode(le::Reader& r) {
  valid = r.I16();
  errorPower = r.F32();
  for (float& v : a) v = r.F32();
  for (float& v : reserved) v = r.F32();
}

bool CNoiseModel::IsUsable() const {
  if (valid != 1 || !std::isfinite(errorPower) || errorPower < 0.0f) return false;
  return std::all_of(a.begin(), a.end(), [](float v) { return std::isfinite(v); });
}

float PredictorToReflection(float* k, const float* a, float errorPower, int order) {
  order = std::clamp(order, 0, CNoiseModel::kOrder);
  float current[CNoiseModel::kOrder + 1] = {};  // a^(p)_i at [i]
  float lower[CNoiseModel::kOrder + 1] = {};
  for (int i = 1; i <= order; ++i) current[i] = a[i - 1];
  std::fill(k, k + order, 0.0f);
  float product = 1.0f;
  for (int p = order; p >= 1; --p) {
    const float kp = current[p];
    if (!std::isfinite(kp)) return 0.0f;
    k[p - 1] = kp;
    const float rest = 1.0f - kp * kp;
    // |k| >= 1 puts a zero of A(z) on or outside the unit circle: the lower orders have no
    // meaning and the division below would be by zero or change sign.
    if (!(rest > 0.0f)) return 0.0f;
    product *= rest;
    for (int i = 1; i < p; ++i) lower[i] = (current[i] - kp * current[p - i]) / rest;
    for (int i = 1; i < p; ++i) current[i] = lower[i];
  }
  const float power = errorPower / product;
  return std::isfinite(power) ? power : 0.0f;
}
