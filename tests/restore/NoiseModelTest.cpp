/*
 * Tests the noise model's byte layout, its usability check and the conversion from predictor to
 * reflection coefficients. A model is encoded with a little-endian writer, compared byte for byte
 * with a field-by-field golden image, then decoded back. IsUsable is checked against table cases
 * covering the valid flag, the error power and the coefficients. PredictorToReflection is checked
 * against the AR model's step-up recursion on stable models, and against extreme coefficients
 * where it must stop with finite output.
 */
#include "restore/NoiseModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/ByteCodec.h"
#include "storage/ArModel.h"
#include "tests/storage/Signals.h"
#include "tests/support/TestFiles.h"

namespace {

using testing_support::FieldBytes;

// Layout: an i16 flag, an f32 error power, 20 f32 coefficients and 2 f32 reserved values, so 2 + 4
// + 80 + 8 = 94 bytes; the writer must end exactly at kSize without overflowing.
TEST(NoiseModel, StoresItsFieldsInNinetyFourBytes) {
  CNoiseModel m;
  m.valid = 1;
  m.errorPower = 1234.5f;
  for (int i = 0; i < 20; ++i) m.a[static_cast<std::size_t>(i)] = 0.01f * static_cast<float>(i + 1);
  m.reserved = {7.0f, -7.0f};
  std::uint8_t bytes[CNoiseModel::kSize];
  le::Writer w(bytes, sizeof bytes);
  m.Encode(w);
  ASSERT_FALSE(w.Overflow());
  ASSERT_EQ(w.Offset(), CNoiseModel::kSize);

  FieldBytes golden;
  golden.I16(1).F32(1234.5f);
  for (int i = 0; i < 20; ++i) golden.F32(0.01f * static_cast<float>(i + 1));
  golden.F32(7.0f).F32(-7.0f);
  EXPECT_EQ(testing_support::Bytes(bytes, bytes + sizeof bytes), golden.bytes());

  CNoiseModel back;
  le::Reader r(bytes, sizeof bytes);
  back.Decode(r);
  EXPECT_TRUE(r.Ok());
  EXPECT_EQ(back.valid, 1);
  EXPECT_EQ(back.errorPower, 1234.5f);
  EXPECT_EQ(back.a, m.a);
  EXPECT_EQ(back.reserved, m.reserved);
}

// Zero power with a zero coefficient is accepted, so power only has to be at least 0; a flag of 2
// is refused, so only 1 counts as valid.
TEST(NoiseModel, IsUsableOnlyWhenValidWithFiniteNumbers) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    std::int16_t valid;
    float power;
    float a5;
    bool usable;
  } cases[] = {{"estimated", 1, 10.0f, 0.1f, true},       {"zero power", 1, 0.0f, 0.0f, true},
               {"not estimated", 0, 10.0f, 0.1f, false},  {"valid flag 2", 2, 10.0f, 0.1f, false},
               {"negative power", 1, -1.0f, 0.1f, false}, {"power not a number", 1, nan, 0.1f, false},
               {"infinite power", 1, inf, 0.1f, false},   {"coefficient not a number", 1, 10.0f, nan, false}};
  for (const Case& c : cases) {
    CNoiseModel m;
    m.valid = c.valid;
    m.errorPower = c.power;
    m.a[4] = c.a5;
    EXPECT_EQ(m.IsUsable(), c.usable) << c.name;
  }
}

// Stable models of several orders: the step-down recursion gives back the reflection
// coefficients the step-up recursion started from, and the zero-lag power E / prod(1 - k^2).
TEST(PredictorToReflection, UndoesTheStepUpRecursion) {
  signals::Gaussian g(17);
  for (int order : {1, 2, 4, 10, 20}) {
    CArModel model(CArModel::kBurg, order, 256, false);
    ASSERT_TRUE(model.IsOk());
    float k[20];
    double product = 1.0;
    for (int i = 0; i < order; ++i) {
      // Drawing each k as 0.6 * tanh keeps |k| below 0.6, so every model is stable and each factor
      // 1 - k^2 stays above 0.64.
      k[i] = static_cast<float>(0.6 * std::tanh(g.Next()));
      product *= 1.0 - static_cast<double>(k[i]) * k[i];
    }
    model.ReflectionToPredictor(k);
    float back[20];
    // 3.0 is the error power E; order 1 with k = 0.5 would expect 3 / 0.75 = 4 as the zero-lag
    // power.
    const float r = PredictorToReflection(back, model.Predictor(), 3.0f, order);
    for (int i = 0; i < order; ++i) EXPECT_NEAR(back[i], k[i], 1e-3) << "order " << order << ", k" << i + 1;
    EXPECT_NEAR(r, 3.0 / product, 1e-3 * 3.0 / product) << "order " << order;
  }
}

// A library file may hold any predictor coefficients: one whose reflection coefficient
// reaches magnitude 1 (or is not a number) ends the recursion without dividing by zero.
TEST(PredictorToReflection, CoefficientsOfMagnitudeOneOrMoreStopTheRecursion) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    int at;  // index of the coefficient set, 0-based
    float value;
  } cases[] = {{"k20 = 1", 19, 1.0f},
               {"k20 = -1", 19, -1.0f},
               {"k20 = -1.5", 19, -1.5f},
               {"a1 = 50", 0, 50.0f},
               {"a7 not a number", 6, nan}};
  for (const Case& c : cases) {
    float a[20] = {};
    a[c.at] = c.value;
    float k[20];
    // The finite 99 prefill passes the check below, so the test fails only if the recursion writes
    // an infinite or NaN value.
    std::fill(std::begin(k), std::end(k), 99.0f);
    const float r = PredictorToReflection(k, a, 5.0f, 20);
    // A returned power of 0 is how the stopped recursion shows up in every case.
    EXPECT_EQ(r, 0.0f) << c.name;
    for (float v : k) EXPECT_TRUE(std::isfinite(v)) << c.name;
  }
}

}  // namespace
