/*
 * Tests CArModel's autoregressive estimators: the 16-bit and float entry points run with the
 * lattice or Burg method, plus an autocorrelation (Levinson-Durbin) estimator. It also covers the
 * step-up conversion to predictor coefficients, order blending and the model spectrum. Each test
 * builds a model from method, order, frame length and blend flag, runs an estimate through
 * Estimate, and reads the reflection coefficients, predictor coefficients and error power back
 * through Snapshot. Expected values come from double-precision references kept here: StepDown
 * inverts the step-up, ModelSpectrum evaluates E / |A|^2, and the blending test recomputes the
 * mixing rule. After a float estimate, ReflectionToPredictor must run before the predictor
 * coefficients are read.
 */
#include "storage/ArModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <string>
#include <vector>

#include "platform/UserServices.h"
#include "tests/storage/Signals.h"

namespace {

// Text the model is expected to report when asked for a spectrum of more than 2048 points; the
// size test compares it verbatim.
constexpr const char* kTooLarge = "The size of the FFT window is too large !";

// Selects which CArModel entry point Estimate calls: EstimateShort, EstimateFloat or
// EstimateAutocorrelation.
enum class Kind { Short, Float, Autocorrelation };

// Readable estimator name for traces and generated test names; the trailing return is reached only
// for a value outside the enum.
const char* Name(Kind kind) {
  switch (kind) {
    case Kind::Short:
      return "16-bit lattice";
    case Kind::Float:
      return "float lattice";
    case Kind::Autocorrelation:
      return "autocorrelation";
  }
  return "";
}

// One estimate's outcome: ok is the estimator's answer, k and a are the first GetOrder()
// reflection and predictor coefficients, and power is the error power.
struct Fit {
  bool ok = false;
  std::vector<float> k, a;
  float power = 0;
};

// Copies the coefficients out of the model instead of keeping its pointers, so a later estimate on
// the same model can be compared with an earlier snapshot, as the failed-estimate test does. ok is
// passed through unchanged.
Fit Snapshot(const CArModel& model, bool ok) {
  const int p = model.GetOrder();
  return {ok, std::vector<float>(model.Reflection(), model.Reflection() + p),
          std::vector<float>(model.Predictor(), model.Predictor() + p), model.GetErrorPower()};
}

// Runs one estimator; the float lattice leaves predictor coefficients to its caller, so
// they are made here as its callers do.
Fit Estimate(CArModel& model, Kind kind, const std::vector<double>& x) {
  bool ok = false;
  if (kind == Kind::Short) {
    const std::vector<std::int16_t> s = signals::ToShort(x);
    // The residual buffer is left null here; the residual tests pass one of their own.
    ok = model.EstimateShort(s.data(), nullptr);
  } else if (kind == Kind::Float) {
    const std::vector<float> f = signals::ToFloat(x);
    ok = model.EstimateFloat(f.data(), nullptr);
    if (ok) model.ReflectionToPredictor(nullptr);
  } else {
    const std::vector<float> f = signals::ToFloat(x);
    ok = model.EstimateAutocorrelation(f.data());
  }
  return Snapshot(model, ok);
}

// The step-down recursion in double: the reflection coefficients of predictor coefficients.
std::vector<double> StepDown(std::vector<double> a) {
  // Peels one order at a time from the top: the last coefficient of the order-p predictor is k_p,
  // and the order p-1 coefficients are (a_i - k_p a_(p-i)) / (1 - k_p^2). For a = (0.625, 0.25):
  // k2 = 0.25, then a1 = (0.625 - 0.25 * 0.625) / 0.9375 = 0.5, so k = (0.5, 0.25).
  std::vector<double> k(a.size());
  // The unsigned counter stops once p reaches 0; an empty input returns an empty vector.
  for (std::size_t p = a.size(); p >= 1; --p) {
    const double kp = a[p - 1];
    k[p - 1] = kp;
    std::vector<double> lower(p - 1);
    for (std::size_t i = 1; i < p; ++i) lower[i - 1] = (a[i - 1] - kp * a[p - i - 1]) / (1 - kp * kp);
    a = lower;
  }
  return k;
}

// E / |A(e^(i w))|^2 at w = 2 pi i / m.
std::vector<double> ModelSpectrum(const std::vector<double>& a, double power, int m) {
  // A is 1 + sum a_j e^(-i w j). A bin where A vanishes yields infinity, or NaN with zero power,
  // so the vanishing-filter test checks that bin separately.
  std::vector<double> s(static_cast<std::size_t>(m));
  for (int i = 0; i < m; ++i) {
    std::complex<double> sum = 1.0;
    for (std::size_t j = 1; j <= a.size(); ++j)
      sum += a[j - 1] * std::polar(1.0, -2 * signals::kPi * i * static_cast<double>(j) / m);
    s[static_cast<std::size_t>(i)] = power / std::norm(sum);
  }
  return s;
}

bool AllFinite(const std::vector<float>& v) {
  return std::all_of(v.begin(), v.end(), [](float x) { return std::isfinite(x); });
}

// ---------------------------------------------------------------------------------------
// Known processes: every estimator recovers the coefficients and the driving noise power.

struct RecoveryRow {
  std::string process;
  std::vector<double> a;  // the process's prediction-error filter
  Kind kind;
  // Passed to the CArModel constructor; any nonzero value adds "_burg" to the generated test name.
  int method;
  int order;
  // Only order-20 rows set it, since models of other orders are left unblended.
  bool blend;
};

// gtest uses this overload to print a parameter in failure output instead of its raw bytes.
void PrintTo(const RecoveryRow& row, std::ostream* os) {
  *os << row.process << ", " << Name(row.kind) << ", method " << row.method << ", order " << row.order
      << (row.blend ? ", blended" : "");
}

class ArRecovery : public ::testing::TestWithParam<RecoveryRow> {};

// Coefficients beyond the process's own order must come out near zero. The error power, scaled to
// a per-sample mean, must be within 12% of kSigma squared. The reflection coefficients must also
// match a step-down of the predictor coefficients, which ties both outputs to one filter.
TEST_P(ArRecovery, EstimatesMatchTheGeneratingProcess) {
  const RecoveryRow& row = GetParam();
  constexpr int kFrame = 2048;
  constexpr double kSigma = 300.0;
  // The power check below treats kSigma squared as the power of the driving noise.
  const std::vector<double> x = signals::ArProcess(row.a, kSigma, kFrame, 2024);
  CArModel model(row.method, row.order, kFrame, row.blend);
  ASSERT_TRUE(model.IsOk());
  const Fit fit = Estimate(model, row.kind, x);
  ASSERT_TRUE(fit.ok);
  for (int i = 0; i < row.order; ++i) {
    // Orders above the process's own have a true coefficient of zero, e.g. a3 to a8 for the ar2
    // order-8 row.
    const double want = i < static_cast<int>(row.a.size()) ? row.a[static_cast<std::size_t>(i)] : 0.0;
    EXPECT_NEAR(fit.a[static_cast<std::size_t>(i)], want, 0.06) << "a" << i + 1;
  }
  // The lattice error power is a mean over the frame; the autocorrelation one a sum over the
  // N - 2 samples that take part.
  const double terms = row.kind == Kind::Autocorrelation ? kFrame - 2 : 1;
  // For example, the autocorrelation power of a 2048-sample frame is divided by 2046 before being
  // compared with 300^2 = 90000.
  EXPECT_NEAR(fit.power / terms / (kSigma * kSigma), 1.0, 0.12);
  // The reflection and predictor coefficients describe the same filter.
  const std::vector<double> k = StepDown(std::vector<double>(fit.a.begin(), fit.a.end()));
  for (int i = 0; i < row.order; ++i)
    EXPECT_NEAR(fit.k[static_cast<std::size_t>(i)], k[static_cast<std::size_t>(i)], 1e-4) << "k" << i + 1;
}

std::vector<RecoveryRow> RecoveryRows() {
  const std::vector<double> ar2 = {-1.2, 0.6};
  const std::vector<double> ar1 = {-0.9};
  // Poles at radius 0.9, +-0.3 pi and radius 0.7, +-0.7 pi: a resonant, two-peaked spectrum.
  const std::vector<double> ar4 = {-0.2351, 0.4294, 0.1481, 0.3969};
  // Each of the four lattice combinations gets five rows and the autocorrelation estimator four,
  // 24 cases in all.
  std::vector<RecoveryRow> rows;
  for (Kind kind : {Kind::Short, Kind::Float}) {
    for (int method : {CArModel::kLattice, CArModel::kBurg}) {
      rows.push_back({"ar4", ar4, kind, method, 4, false});
      rows.push_back({"ar2", ar2, kind, method, 2, false});
      rows.push_back({"ar2", ar2, kind, method, 8, false});
      // Order 20 with blending mixes candidate orders yet must still recover the process's two
      // coefficients and leave the rest near zero.
      rows.push_back({"ar2", ar2, kind, method, 20, true});
      // Order 1 has its error power too.
      rows.push_back({"ar1", ar1, kind, method, 1, false});
    }
  }
  // These rows give method 0 and do not loop over methods, so their names carry no "_burg" suffix.
  rows.push_back({"ar2", ar2, Kind::Autocorrelation, 0, 2, false});
  rows.push_back({"ar2", ar2, Kind::Autocorrelation, 0, 8, false});
  rows.push_back({"ar1", ar1, Kind::Autocorrelation, 0, 1, false});
  rows.push_back({"ar4", ar4, Kind::Autocorrelation, 0, 4, false});
  return rows;
}

// gtest accepts only letters, digits and underscores in parameter names, so every other character,
// such as the space and hyphen in "16-bit lattice", becomes '_'.
INSTANTIATE_TEST_SUITE_P(Processes, ArRecovery, ::testing::ValuesIn(RecoveryRows()),
                         [](const ::testing::TestParamInfo<RecoveryRow>& param) {
                           const RecoveryRow& r = param.param;
                           std::string name = r.process + "_" + Name(r.kind) + (r.method ? "_burg" : "") +
                                              "_order" + std::to_string(r.order) + (r.blend ? "_blend" : "");
                           std::replace_if(
                               name.begin(), name.end(),
                               [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
                           return name;
                         });

// ---------------------------------------------------------------------------------------
// The autocorrelation method against hand-solved Levinson-Durbin cases. The first and the
// last sample (99 and 50 here) take no part.

TEST(ArModelTest, AutocorrelationMatchesHandSolvedLevinsonCases) {
  struct Row {
    std::vector<double> x;
    std::vector<double> k, a;
    double power;
  };
  // x = 99 1 2 3 4 99: r0 = 30, r1 = 20, r2 = 11, r3 = 4.
  // k1 = -2/3, E1 = 50/3; k2 = 7/50, a = (-0.76, 0.14), E2 = 817/50;
  // k3 = 1.56 / E2 = 78/817, a = (-0.76 + 0.14 k3, 0.14 - 0.76 k3, k3), E3 = (1 - k3^2) E2.
  const double k3 = 78.0 / 817.0;
  // For the first row, the interior samples 3 and 4 give r0 = 25 and r1 = 12, so k1 = -12/25 =
  // -0.48 and E1 = 25 * (1 - 0.2304) = 19.24. The power is compared as a sum, not a mean.
  const Row rows[] = {
      {{50, 3, 4, 50}, {-0.48}, {-0.48}, 19.24},
      {{99, 1, 2, 3, 4, 99}, {-2.0 / 3, 0.14}, {-0.76, 0.14}, 817.0 / 50},
      {{99, 1, 2, 3, 4, 99},
       {-2.0 / 3, 0.14, k3},
       {-0.76 + 0.14 * k3, 0.14 - 0.76 * k3, k3},
       (1 - k3 * k3) * 817.0 / 50},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << "frame of " << row.x.size() << ", order " << row.k.size());
    // kBurg is given, but only the autocorrelation estimator runs; the frame length equals the
    // sample count.
    CArModel model(CArModel::kBurg, static_cast<int>(row.k.size()), static_cast<int>(row.x.size()), false);
    const Fit fit = Estimate(model, Kind::Autocorrelation, row.x);
    ASSERT_TRUE(fit.ok);
    for (std::size_t i = 0; i < row.k.size(); ++i) {
      EXPECT_NEAR(fit.k[i], row.k[i], 1e-6) << "k" << i + 1;
      EXPECT_NEAR(fit.a[i], row.a[i], 1e-6) << "a" << i + 1;
    }
    EXPECT_NEAR(fit.power, row.power, 1e-4);
  }
}

TEST(ArModelTest, AFailedAutocorrelationEstimateKeepsThePreviousModel) {
  CArModel model(CArModel::kBurg, 4, 256, false);
  // A good fit comes first, so the later failures have a model to keep.
  const Fit good = Estimate(model, Kind::Autocorrelation, signals::ArProcess({-1.2, 0.6}, 100, 256, 5));
  ASSERT_TRUE(good.ok);
  // Silent, or silent but for the two samples that take no part.
  std::vector<double> edgesOnly(256, 0.0);
  // With only the ends set, every sample that takes part is zero, so this frame is as silent as
  // the all-zero one.
  edgesOnly.front() = edgesOnly.back() = 1000.0;
  for (const std::vector<double>& frame : {signals::Dc(256, 0.0), edgesOnly}) {
    const Fit failed = Estimate(model, Kind::Autocorrelation, frame);
    EXPECT_FALSE(failed.ok);
    // Comparing whole vectors shows that a failed estimate writes neither coefficients nor error
    // power.
    EXPECT_EQ(failed.k, good.k);
    EXPECT_EQ(failed.a, good.a);
    EXPECT_EQ(failed.power, good.power);
  }
}

// ---------------------------------------------------------------------------------------
// Step-up conversion.

TEST(ArModelTest, StepUpMatchesHandValuesAndStepDownTakesItBack) {
  struct Row {
    std::vector<float> k;
    std::vector<double> a;  // empty: check the round trip only
  };
  // Filled below with tanh(g) * 0.5, so every |k| stays below 0.5.
  std::vector<float> twenty(20);
  signals::Gaussian g(9);
  // Step-down of float coefficients loses accuracy fast as |k| nears 1; keep them moderate.
  for (float& v : twenty) v = static_cast<float>(std::tanh(g.Next()) * 0.5);
  // Hand values follow a_i(p) = a_i(p-1) + k_p a_(p-i)(p-1): for k = (0.5, 0.25, -0.5), a1 = 0.625
  // - 0.5 * 0.25 = 0.5 and a2 = 0.25 - 0.5 * 0.625 = -0.0625.
  const Row rows[] = {
      {{0.3f}, {0.3}},
      {{0.5f, 0.25f}, {0.625, 0.25}},
      {{0.5f, 0.25f, -0.5f}, {0.5, -0.0625, -0.5}},
      {{-0.9f, 0.8f, -0.7f, 0.6f, -0.5f}, {}},
      {twenty, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << "order " << row.k.size());
    // The frame length 64 only sizes the model; no estimate runs.
    CArModel model(CArModel::kBurg, static_cast<int>(row.k.size()), 64, false);
    // Passing coefficients converts those instead of the model's own reflection coefficients.
    model.ReflectionToPredictor(row.k.data());
    const std::vector<double> a(model.Predictor(), model.Predictor() + row.k.size());
    for (std::size_t i = 0; i < row.a.size(); ++i) EXPECT_NEAR(a[i], row.a[i], 1e-6) << "a" << i + 1;
    const std::vector<double> back = StepDown(a);
    // The looser tolerance allows for float coefficients being stepped back in double.
    for (std::size_t i = 0; i < row.k.size(); ++i) EXPECT_NEAR(back[i], row.k[i], 2e-4) << "k" << i + 1;
  }
}

// ---------------------------------------------------------------------------------------
// Spectrum.

TEST(ArModelTest, SpectrumIsTheErrorPowerOverTheSquaredFilterResponse) {
  struct Row {
    std::string name;
    std::vector<float> a;
    float power;
    int m;
  };
  // All-zero coefficients give A = 1, so the "order 0 is flat" row expects the power 7 at every
  // point.
  const Row rows[] = {
      {"ar2 at 8 points", {-1.2f, 0.6f}, 2.5f, 8},
      {"ar2 at 64 points", {-1.2f, 0.6f}, 2.5f, 64},
      {"ar2 at 2048 points", {-1.2f, 0.6f}, 2.5f, 2048},
      {"order 0 is flat", {0.0f, 0.0f, 0.0f}, 7.0f, 16},
      {"only a1 fits into 2 points", {0.1f, 0.2f, 0.3f, 0.4f}, 1.0f, 2},
      {"ar4", {0.4f, -0.3f, 0.2f, 0.1f}, 100.0f, 256},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CArModel model(CArModel::kBurg, static_cast<int>(row.a.size()), 64, false);
    model.SetErrorPower(row.power);
    // ComputeSpectrum returns the point count on success.
    ASSERT_EQ(model.ComputeSpectrum(row.m, row.a.data()), row.m);
    // At m points only the first m - 1 coefficients enter the spectrum. With m = 2 only a1 = 0.1
    // counts, so the reference is built from the trimmed copy.
    const std::vector<double> kept(
        row.a.begin(),
        row.a.begin() + std::min<std::ptrdiff_t>(row.m - 1, static_cast<std::ptrdiff_t>(row.a.size())));
    const std::vector<double> want = ModelSpectrum(kept, row.power, row.m);
    for (int i = 0; i < row.m; ++i) {
      ASSERT_NEAR(model.Spectrum()[i], want[static_cast<std::size_t>(i)],
                  1e-4 * want[static_cast<std::size_t>(i)])
          << "point " << i;
    }
  }
}

TEST(ArModelTest, SpectrumOfTheOwnModelFollowsItsPredictorCoefficients) {
  CArModel model(CArModel::kBurg, 2, 64, false);
  const float k[] = {-0.75f, 0.6f};
  // k = (-0.75, 0.6) steps up to a1 = -0.75 + 0.6 * -0.75 = -1.2 and a2 = 0.6, the ar2 filter used
  // elsewhere.
  model.ReflectionToPredictor(k);
  model.SetErrorPower(3.0f);
  // A null coefficient pointer makes the spectrum use the model's own predictor, which the
  // reference reads back from Predictor().
  ASSERT_EQ(model.ComputeSpectrum(128, nullptr), 128);
  const std::vector<double> want = ModelSpectrum({model.Predictor()[0], model.Predictor()[1]}, 3.0, 128);
  for (int i = 0; i < 128; ++i)
    ASSERT_NEAR(model.Spectrum()[i], want[static_cast<std::size_t>(i)],
                1e-4 * want[static_cast<std::size_t>(i)]);
}

TEST(ArModelTest, SpectrumSizesThatAreNotPowersOfTwoFromTwoTo2048AreRefused) {
  struct Row {
    int m;
    bool toldTooLarge;
  };
  // 2049 is the one size refused with a message; 1000 (not a power of two), 1 and 0 are refused
  // silently, each returning 0.
  for (const Row& row : {Row{2049, true}, Row{1000, false}, Row{1, false}, Row{0, false}}) {
    SCOPED_TRACE(row.m);
    // A recorder is created per row, so each row's message count starts from zero.
    plat::RecordingUserServices user;
    CArModel model(CArModel::kBurg, 2, 64, false);
    EXPECT_EQ(model.ComputeSpectrum(row.m, nullptr), 0);
    EXPECT_EQ(user.Messages().size(), row.toldTooLarge ? 1u : 0u);
    if (row.toldTooLarge) {
      EXPECT_EQ(user.Messages()[0].text, kTooLarge);
    }
  }
}

// ---------------------------------------------------------------------------------------
// Degenerate frames: silence and perfectly predictable frames answer false and leave a model
// whose numbers, and spectrum, are all finite (the zero model).

TEST(ArModelTest, DegenerateFramesAnswerFalseWithFiniteResults) {
  constexpr int kFrame = 256;
  std::vector<double> halving(kFrame, 0.0);
  // Each of the first 15 samples is half the one before, from 16384 down to 1, followed by zeros.
  for (int t = 0; t < 15; ++t) halving[static_cast<std::size_t>(t)] = std::ldexp(1.0, 14 - t);
  const signals::Case frames[] = {
      {"silence", signals::Dc(kFrame, 0.0)},
      {"dc", signals::Dc(kFrame, 1000.0)},
      {"nyquist", signals::Nyquist(kFrame, 1000.0)},
      {"impulse at 0", signals::Impulse(kFrame, 0, 1000.0)},
      {"halving burst", halving},
  };
  struct Model {
    int method;
    int order;
    bool blend;
  };
  for (const signals::Case& frame : frames) {
    for (Kind kind : {Kind::Short, Kind::Float}) {
      // Lattice and Burg, each at order 4 unblended and at order 20 blended.
      for (const Model& m : {Model{CArModel::kLattice, 4, false}, Model{CArModel::kLattice, 20, true},
                             Model{CArModel::kBurg, 4, false}, Model{CArModel::kBurg, 20, true}}) {
        SCOPED_TRACE(::testing::Message()
                     << frame.name << ", " << Name(kind) << ", method " << m.method << ", order " << m.order);
        CArModel model(m.method, m.order, kFrame, m.blend);
        const Fit fit = Estimate(model, kind, frame.x);
        EXPECT_TRUE(AllFinite(fit.k) && AllFinite(fit.a) && std::isfinite(fit.power));
        // The model left behind must still yield a full, finite spectrum.
        ASSERT_EQ(model.ComputeSpectrum(64, nullptr), 64);
        EXPECT_TRUE(AllFinite(std::vector<float>(model.Spectrum(), model.Spectrum() + 64)));
        // For the halving burst, Burg is held only to finite results; every other frame and model
        // pairing must answer false with zero power and zero reflection coefficients.
        if (frame.name != "halving burst" || m.method == CArModel::kLattice) {
          EXPECT_FALSE(fit.ok);
          EXPECT_EQ(fit.power, 0.0f);
          EXPECT_TRUE(std::all_of(fit.k.begin(), fit.k.end(), [](float v) { return v == 0.0f; }));
        }
      }
    }
  }
}

TEST(ArModelTest, AnImpulseInTheMiddleIsWhite) {
  constexpr int kFrame = 256;
  // The impulse sits at sample 128, away from both edges, so the autocorrelation estimator sees
  // it.
  const std::vector<double> x = signals::Impulse(kFrame, kFrame / 2, 1000.0);
  for (Kind kind : {Kind::Short, Kind::Float, Kind::Autocorrelation}) {
    for (int method : {CArModel::kLattice, CArModel::kBurg}) {
      SCOPED_TRACE(::testing::Message() << Name(kind) << ", method " << method);
      CArModel model(method, 6, kFrame, false);
      const Fit fit = Estimate(model, kind, x);
      ASSERT_TRUE(fit.ok);
      for (float k : fit.k) EXPECT_EQ(k, 0.0f);
      ASSERT_EQ(model.ComputeSpectrum(32, nullptr), 32);
      // The lattice divides the residual energy by N - p; the autocorrelation gives r(0).
      const float flat = kind == Kind::Autocorrelation ? 1e6f : 1e6f / (kFrame - 6);
      for (int i = 0; i < 32; ++i) EXPECT_FLOAT_EQ(model.Spectrum()[i], flat);
    }
  }
}

// The float lattice refuses a coefficient at the stability bound 0.99; the 16-bit one keeps
// it (strong low or high tones are legitimate there), refusing only magnitude 1.
TEST(ArModelTest, TheFloatLatticeRefusesCoefficientsAtTheStabilityBound) {
  constexpr int kFrame = 512;
  struct Row {
    double omega;  // [rad/sample]
    bool floatOk;
  };
  // Order 1 on a loud tone gives k1 near -cos(omega). At 0.1, |cos| is about 0.995, beyond the
  // 0.99 bound, so the float lattice refuses it. At 0.3 it is about 0.955 and is accepted. The
  // tones near pi mirror these with positive k1.
  const Row rows[] = {{0.1, false}, {signals::kPi - 0.1, false}, {0.3, true}, {signals::kPi - 0.3, true}};
  for (const Row& row : rows) {
    for (int method : {CArModel::kLattice, CArModel::kBurg}) {
      SCOPED_TRACE(::testing::Message() << "omega " << row.omega << ", method " << method);
      std::vector<double> x = signals::Noise(kFrame, 4, 20.0);
      for (int t = 0; t < kFrame; ++t) x[static_cast<std::size_t>(t)] += 10000.0 * std::cos(row.omega * t);
      CArModel model(method, 1, kFrame, false);
      const Fit asFloat = Estimate(model, Kind::Float, x);
      EXPECT_EQ(asFloat.ok, row.floatOk);
      // The same model is reused; the 16-bit estimate must succeed whatever the float one
      // answered.
      const Fit asShort = Estimate(model, Kind::Short, x);
      ASSERT_TRUE(asShort.ok);
      EXPECT_NEAR(asShort.k[0], -std::cos(row.omega), 0.01);
      EXPECT_GT(std::abs(asShort.k[0]), 0.95);
    }
  }
}

// ---------------------------------------------------------------------------------------
// Residuals: the final forward error is the frame filtered by A(z).

TEST(ArModelTest, ResidualsAreTheFrameFilteredByThePredictionErrorFilter) {
  constexpr int kFrame = 512;
  constexpr int kOrder = 4;
  // Sentinel showing that the first kOrder residual entries are never written.
  constexpr float kUntouched = 777.0f;
  std::vector<double> x = signals::ArProcess({-1.2, 0.6}, 300, kFrame, 17);
  for (int method : {CArModel::kLattice, CArModel::kBurg}) {
    SCOPED_TRACE(method);
    CArModel model(method, kOrder, kFrame, false);
    const std::vector<float> xf = signals::ToFloat(x);
    std::vector<float> residual(kFrame, kUntouched);
    ASSERT_TRUE(model.EstimateFloat(xf.data(), residual.data()));
    // The predictor must be built before the reference filter below reads it.
    model.ReflectionToPredictor(nullptr);
    for (int t = 0; t < kFrame; ++t) {
      if (t < kOrder) {
        EXPECT_EQ(residual[static_cast<std::size_t>(t)], kUntouched);
        continue;
      }
      double e = x[static_cast<std::size_t>(t)];
      // e is computed from the double frame, so the 0.05 tolerance also absorbs the float
      // conversion of the input.
      for (int i = 1; i <= kOrder; ++i) e += model.Predictor()[i - 1] * x[static_cast<std::size_t>(t - i)];
      ASSERT_NEAR(residual[static_cast<std::size_t>(t)], e, 0.05) << t;
    }
  }
}

// A 16-bit residual is truncated toward zero and held to the sample range: a sign flip in a
// loud smooth tone gives an error far beyond 16 bits, which must not wrap around.
TEST(ArModelTest, SixteenBitResidualsAreTruncatedAndHeldToTheSampleRange) {
  constexpr int kFrame = 512;
  constexpr int kOrder = 2;
  constexpr std::int16_t kUntouched = 777;
  std::vector<double> x(kFrame);
  // Tone of amplitude 30000 whose sign flips at t = 300. There the prediction error is roughly
  // twice the tone's current value and can pass the 16-bit range.
  for (int t = 0; t < kFrame; ++t)
    x[static_cast<std::size_t>(t)] = (t < 300 ? 30000.0 : -30000.0) * std::cos(0.05 * t);
  const std::vector<std::int16_t> xs = signals::ToShort(x);
  for (int method : {CArModel::kLattice, CArModel::kBurg}) {
    SCOPED_TRACE(method);
    CArModel model(method, kOrder, kFrame, false);
    std::vector<std::int16_t> residual(kFrame, kUntouched);
    ASSERT_TRUE(model.EstimateShort(xs.data(), residual.data()));
    int held = 0;
    for (int t = 0; t < kFrame; ++t) {
      const std::int16_t got = residual[static_cast<std::size_t>(t)];
      if (t < kOrder) {
        EXPECT_EQ(got, kUntouched);
        continue;
      }
      double e = xs[static_cast<std::size_t>(t)];
      for (int i = 1; i <= kOrder; ++i) e += model.Predictor()[i - 1] * xs[static_cast<std::size_t>(t - i)];
      // The held band starts one past each bound, so an error within one of a limit falls to the
      // truncation check, whose tolerance of 1 accepts either outcome: e = 32767.6 truncates to
      // 32767 either way.
      if (e > 32768.0 || e < -32769.0) {
        ++held;
        ASSERT_EQ(got, e > 0 ? 32767 : -32768) << t;
      } else {
        ASSERT_NEAR(got, std::trunc(e), 1.0) << t;
      }
    }
    // At least one sample must actually have been held, or the test would not exercise the clamp.
    EXPECT_GT(held, 0);
  }
}

// ---------------------------------------------------------------------------------------
// Order blending against the rule computed in double from the unblended coefficients.

TEST(ArModelTest, BlendingMixesTheCandidateOrdersByTheirFit) {
  constexpr int kFrame = 256;
  struct Row {
    Kind kind;
    int step;  // candidates step, 2 step, ..., 20
    int lag;   // fit (m - lag) / N + ln(P_m) / 2
  };
  const std::vector<double> x = signals::ArProcess({-1.2, 0.6, -0.2}, 300, kFrame, 31);
  for (const Row& row : {Row{Kind::Short, 4, 0}, Row{Kind::Float, 1, 1}}) {
    SCOPED_TRACE(Name(row.kind));
    CArModel plain(CArModel::kBurg, 20, kFrame, false);
    CArModel blended(CArModel::kBurg, 20, kFrame, true);
    const Fit before = Estimate(plain, row.kind, x);
    const Fit after = Estimate(blended, row.kind, x);
    ASSERT_TRUE(before.ok && after.ok);

    // product[m] = prod over j <= m of (1 - k_j^2), the error power after order m relative to
    // order 0.
    std::vector<double> product(21, 1.0);
    for (int m = 1; m <= 20; ++m)
      product[static_cast<std::size_t>(m)] =
          product[static_cast<std::size_t>(m) - 1] *
          (1 - before.k[static_cast<std::size_t>(m) - 1] * before.k[static_cast<std::size_t>(m) - 1]);
    std::vector<double> weight(21, 0.0);
    double best = 1e300, total = 0;
    // Each candidate order m is scored (m - lag) / N + ln(P_m) / 2; best is the lowest score.
    for (int m = row.step; m <= 20; m += row.step)
      best = std::min(best, static_cast<double>(m - row.lag) / kFrame +
                                0.5 * std::log(product[static_cast<std::size_t>(m)]));
    for (int m = row.step; m <= 20; m += row.step) {
      // Subtracting best gives the best candidate weight exp(0) = 1 and every other a smaller
      // weight, so exp cannot overflow.
      weight[static_cast<std::size_t>(m)] =
          std::exp(best - (static_cast<double>(m - row.lag) / kFrame +
                           0.5 * std::log(product[static_cast<std::size_t>(m)])));
      total += weight[static_cast<std::size_t>(m)];
    }
    double tail = 0, blendedProduct = 1;
    std::vector<double> want(21);
    // Walking down from 20, tail is the weight share of candidates at or above m, and k_m is
    // scaled by it. With step 4, k1 to k4 keep tail = 1, while k17 to k20 are scaled by w20 /
    // total.
    for (int m = 20; m >= 1; --m) {
      if (m % row.step == 0) tail += weight[static_cast<std::size_t>(m)] / total;
      want[static_cast<std::size_t>(m)] = before.k[static_cast<std::size_t>(m) - 1] * tail;
      blendedProduct *= 1 - want[static_cast<std::size_t>(m)] * want[static_cast<std::size_t>(m)];
    }
    for (int m = 1; m <= 20; ++m)
      EXPECT_NEAR(after.k[static_cast<std::size_t>(m) - 1], want[static_cast<std::size_t>(m)], 1e-5)
          << "k" << m;
    // Unblended power over product[20] recovers the order-0 power; times the blended product, that
    // gives the blended model's power.
    EXPECT_NEAR(after.power, before.power * blendedProduct / product[20], 1e-4 * before.power);
    // The low orders the process needs survive the blend.
    EXPECT_NEAR(after.a[0], -1.2, 0.15);
  }
}

// Blending mixes the family of orders up to 20: a model of any other order is left as
// the estimate made it (below 20 the missing coefficients would count as zeros).
TEST(ArModelTest, OnlyModelsOfOrderTwentyAreBlended) {
  constexpr int kFrame = 256;
  const std::vector<double> x = signals::ArProcess({-1.2, 0.6, -0.2}, 300, kFrame, 31);
  for (int order : {4, 19, 24}) {
    for (Kind kind : {Kind::Short, Kind::Float}) {
      SCOPED_TRACE(::testing::Message() << Name(kind) << ", order " << order);
      CArModel plain(CArModel::kBurg, order, kFrame, false);
      CArModel blended(CArModel::kBurg, order, kFrame, true);
      const Fit before = Estimate(plain, kind, x);
      const Fit after = Estimate(blended, kind, x);
      ASSERT_TRUE(before.ok && after.ok);
      EXPECT_EQ(after.k, before.k);
      EXPECT_EQ(after.a, before.a);
      EXPECT_EQ(after.power, before.power);
      // Calling both blend steps directly on a model of another order must also change nothing.
      blended.BlendOrdersCoarse();
      blended.BlendOrdersFine();
      // Snapshot is used only to read k; its ok argument is ignored here.
      EXPECT_EQ(Snapshot(blended, true).k, before.k);
      EXPECT_EQ(blended.GetErrorPower(), before.power);
    }
  }
}

// A predictor whose A(z) vanishes on a bin has an infinite peak there: the bin holds a huge
// finite value (0 for a zero error power), the others the usual E / |A|^2.
TEST(ArModelTest, ASpectrumBinWhereTheFilterVanishesStaysFinite) {
  struct Row {
    const char* name;
    std::vector<float> a;
    float power;
    int zeroBin;
  };
  // a = (1) gives A = 1 + e^(-iw), which is zero at w = pi, bin 4 of 8; a = (-1) gives 1 -
  // e^(-iw), which is zero at dc, bin 0.
  const Row rows[] = {
      {"zero at the Nyquist bin", {1.0f}, 2.0f, 4},
      {"zero at dc", {-1.0f}, 2.0f, 0},
      {"zero power over a zero", {1.0f}, 0.0f, 4},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CArModel model(CArModel::kBurg, 1, 64, false);
    model.SetErrorPower(row.power);
    ASSERT_EQ(model.ComputeSpectrum(8, row.a.data()), 8);
    // The reference is infinite or NaN at the zero bin, so that bin is checked on its own below.
    const std::vector<double> want = ModelSpectrum({row.a[0]}, row.power, 8);
    for (int i = 0; i < 8; ++i) {
      const float got = model.Spectrum()[i];
      ASSERT_TRUE(std::isfinite(got)) << "point " << i;
      if (i == row.zeroBin) {
        if (row.power > 0) {
          EXPECT_GE(got, 1e37f);
        } else {
          EXPECT_EQ(got, 0.0f);
        }
      } else {
        // The 1e-12 absolute term lets the zero-power row pass, since its reference is 0 at every
        // bin and a relative tolerance alone would be 0.
        EXPECT_NEAR(got, want[static_cast<std::size_t>(i)], 1e-4 * want[static_cast<std::size_t>(i)] + 1e-12)
            << "point " << i;
      }
    }
  }
}

// ---------------------------------------------------------------------------------------
// Unusable objects answer false or 0 and touch nothing.

TEST(ArModelTest, UnusableArgumentsAndFreedModelsDoNothing) {
  plat::RecordingUserServices user;
  CArModel freed(CArModel::kBurg, 4, 64, true);
  ASSERT_TRUE(freed.IsOk());
  freed.Free();
  // Method 2 is neither known method, order 0 is empty, and order 64 equals the frame length.
  CArModel badMethod(2, 4, 64, false);
  CArModel noOrder(CArModel::kBurg, 0, 64, false);
  CArModel orderTooHigh(CArModel::kLattice, 64, 64, false);
  const std::vector<double> x = signals::Noise(64, 1, 100.0);
  // Every model must refuse every call; ComputeSpectrum returns 0 even though 16 is an accepted
  // size.
  for (CArModel* model : {&freed, &badMethod, &noOrder, &orderTooHigh}) {
    EXPECT_FALSE(model->IsOk());
    const std::vector<std::int16_t> s = signals::ToShort(x);
    const std::vector<float> f = signals::ToFloat(x);
    EXPECT_FALSE(model->EstimateShort(s.data(), nullptr));
    EXPECT_FALSE(model->EstimateFloat(f.data(), nullptr));
    EXPECT_FALSE(model->EstimateAutocorrelation(f.data()));
    model->BlendOrdersCoarse();
    model->ReflectionToPredictor(nullptr);
    EXPECT_EQ(model->ComputeSpectrum(16, nullptr), 0);
  }
  // Neither constructing nor calling these models may report any message.
  EXPECT_TRUE(user.Messages().empty());
}

}  // namespace
