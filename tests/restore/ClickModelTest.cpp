#include "restore/ClickModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "ClickTestSupport.h"

namespace {

using Vec = std::vector<double>;

// Solves the dense system M x = v (Gaussian elimination with partial pivoting).
Vec Solve(std::vector<Vec> m, Vec v) {
  const std::size_t n = v.size();
  for (std::size_t c = 0; c < n; ++c) {
    std::size_t pivot = c;
    for (std::size_t r = c + 1; r < n; ++r)
      if (std::fabs(m[r][c]) > std::fabs(m[pivot][c])) pivot = r;
    std::swap(m[c], m[pivot]);
    std::swap(v[c], v[pivot]);
    for (std::size_t r = c + 1; r < n; ++r) {
      const double f = m[r][c] / m[c][c];
      for (std::size_t k = c; k < n; ++k) m[r][k] -= f * m[c][k];
      v[r] -= f * v[c];
    }
  }
  Vec x(n);
  for (std::size_t c = n; c-- > 0;) {
    double s = v[c];
    for (std::size_t k = c + 1; k < n; ++k) s -= m[c][k] * x[k];
    x[c] = s / m[c][c];
  }
  return x;
}

// Least-squares AR interpolation: the missing samples [g0, g0 + m) that minimise the sum of
// squared prediction errors x[t] - sum a_i x[t - 1 - i] over every t the gap touches.
Vec LeastSquaresGap(const Vec& x, const std::array<float, 4>& a, int g0, int m) {
  std::vector<Vec> normal(static_cast<std::size_t>(m), Vec(static_cast<std::size_t>(m), 0.0));
  Vec rhs(static_cast<std::size_t>(m), 0.0);
  for (int t = g0; t < g0 + m + 4; ++t) {
    // e_t = x[t] - sum a_i x[t-1-i] = row . unknowns + known
    Vec row(static_cast<std::size_t>(m), 0.0);
    double known = 0.0;
    for (int lag = 0; lag <= 4; ++lag) {
      const int s = t - lag;
      const double coef = lag == 0 ? 1.0 : -static_cast<double>(a[static_cast<std::size_t>(lag - 1)]);
      if (s >= g0 && s < g0 + m) {
        row[static_cast<std::size_t>(s - g0)] += coef;
      } else {
        known += coef * x[static_cast<std::size_t>(s)];
      }
    }
    for (int i = 0; i < m; ++i) {
      for (int j = 0; j < m; ++j)
        normal[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] +=
            row[static_cast<std::size_t>(i)] * row[static_cast<std::size_t>(j)];
      rhs[static_cast<std::size_t>(i)] -= row[static_cast<std::size_t>(i)] * known;
    }
  }
  return Solve(normal, rhs);
}

}  // namespace

// With smoothing 0 and coefficients held fixed, the Kalman filter over the growing state
// treats the gap as missing observations; once p samples after it are observed, the state
// holds the least-squares AR interpolation of the gap and the observed samples unchanged.
TEST(ClickModelTest, GapInterpolationWithSmoothingZeroIsTheLeastSquaresArInterpolation) {
  const std::array<float, 4> a = {1.6f, -1.2f, 0.5f, -0.15f};
  const Vec x = click_test::ArProcess({1.6, -1.2, 0.5, -0.15}, 300.0, 400, 7);
  for (int m : {1, 3, 8, 25, 60}) {
    SCOPED_TRACE(m);
    CClickModel model;
    model.SetTuning({});  // smoothing 0
    model.ResetRun();
    model.SetCoefficients(a);
    const int g0 = 200;
    const int last = g0 + m - 1 + 4 + 1;  // the gap, then p + 1 observed samples
    int L = 5;
    for (int t = 0; t <= last; ++t) {
      const bool missing = t >= g0 && t < g0 + m;
      model.PredictSample(static_cast<float>(x[static_cast<std::size_t>(t)]));
      model.ShiftState(L);
      model.PredictCovariance(L);
      if (missing || L > 5) ++L;
      if (!missing) model.UpdateGain(L);
      model.CorrectState(L, missing);
    }
    const Vec expected = LeastSquaresGap(x, a, g0, m);
    for (int i = 0; i < m; ++i) {
      EXPECT_NEAR(model.State(last - (g0 + i)), expected[static_cast<std::size_t>(i)], 0.05)
          << "gap sample " << i;
    }
    for (int t = g0 + m; t <= last; ++t)
      EXPECT_NEAR(model.State(last - t), x[static_cast<std::size_t>(t)], 0.01);
  }
}

// Plain RLS with unit forgetting: K = P phi / (1 + phi' P phi), P := P - K phi' P.
TEST(ClickModelTest, UdRlsEqualsPlainRlsWhileItDoesNotForget) {
  CClickModel model;
  click_test::Gaussian g(3);
  double P[4][4] = {};
  for (int i = 0; i < 4; ++i) P[i][i] = 1000.0;
  for (int step = 0; step < 40; ++step) {
    double phi[4];
    for (int i = 0; i < 4; ++i) {
      phi[i] = g.Next();
      model.SetState(i, static_cast<float>(phi[i]));
    }
    model.UpdateRls();
    ASSERT_EQ(model.Lambda(), 1.0f);

    double Pphi[4], den = 1.0;
    for (int i = 0; i < 4; ++i) {
      Pphi[i] = 0.0;
      for (int j = 0; j < 4; ++j) Pphi[i] += P[i][j] * phi[j];
      den += phi[i] * Pphi[i];
    }
    const auto gain = model.RlsGain();
    for (int i = 0; i < 4; ++i) {
      const double k = Pphi[i] / den;
      EXPECT_NEAR(gain[static_cast<std::size_t>(i)] * model.RlsInverseAlpha(), k,
                  1e-3 * (1.0 + std::fabs(k)));
    }
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) P[i][j] -= Pphi[i] * Pphi[j] / den;
    const auto ud = model.RlsCovariance();
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j)
        EXPECT_NEAR(ud[static_cast<std::size_t>(i * 4 + j)], P[i][j], 1e-3 * (1.0 + std::fabs(P[i][j])));
  }
}

TEST(ClickModelTest, StabilityTestPassesAReflectionCoefficientOfExactly0999) {
  struct Case {
    std::array<float, 4> c;  // 1 + sum c_i z^-i
    bool stable;
  };
  const Case cases[] = {
      {{0.0f, 0.0f, 0.0f, 0.999f}, true},
      {{0.0f, 0.0f, 0.0f, -0.999f}, true},
      {{0.0f, 0.0f, 0.0f, 0.9991f}, false},
      {{-1.8f, 0.81f, 0.0f, 0.0f}, true},  // double root at 0.9
      {{-2.1f, 1.1f, 0.0f, 0.0f}, false},  // roots 1.1 and 1.0
      {{std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f, 0.0f}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CClickModel::IsStable(c.c.data(), 4), c.stable) << c.c[0] << " " << c.c[3];

  // An unstable set stays in use until replacing is allowed, then the last stable set returns.
  CClickModel model;
  model.SetCoefficients({0.5f, 0.0f, 0.0f, 0.0f});
  model.CheckStability(true);  // stable: remembered
  model.SetCoefficients({2.1f, -1.1f, 0.0f, 0.0f});
  model.CheckStability(false);
  EXPECT_EQ(model.Coefficients()[0], 2.1f);
  model.CheckStability(true);
  EXPECT_EQ(model.Coefficients()[0], 0.5f);
}

TEST(ClickModelTest, InitialEstimateOfAFirstOrderProcessIsItsPredictionErrorFilter) {
  const Vec x = click_test::ArProcess({0.9}, 500.0, 100, 11);
  float samples[100], a[4];
  for (int i = 0; i < 100; ++i) samples[i] = static_cast<float>(x[static_cast<std::size_t>(i)]);
  CClickModel::EstimateInitialAr(samples, a);
  // A(z) = 1 - 0.9 z^-1, from 100 samples.
  EXPECT_NEAR(a[0], -0.9f, 0.1);
  for (int i = 1; i < 4; ++i) EXPECT_NEAR(a[i], 0.0f, 0.2);

  // Step-up recursion: k = (k1, k2) gives a1 = k1 + k2 k1, a2 = k2.
  const float k[4] = {0.5f, -0.25f, 0.0f, 0.0f};
  CClickModel::ReflectionToDirect(k, a);
  EXPECT_FLOAT_EQ(a[0], 0.5f - 0.25f * 0.5f);
  EXPECT_FLOAT_EQ(a[1], -0.25f);
  EXPECT_FLOAT_EQ(a[2], 0.0f);
}

TEST(ClickModelTest, OutputSamplesAreClippedTruncatedAndNanSafe) {
  const float inf = std::numeric_limits<float>::infinity();
  const std::pair<float, int> cases[] = {{32767.9f, 32767}, {40000.0f, 32767}, {-32768.0f, -32767},
                                         {-0.7f, 0},        {12.9f, 12},       {-12.9f, -12},
                                         {inf, 32767},      {-inf, -32767},    {std::nanf(""), 0}};
  for (const auto& [value, sample] : cases) EXPECT_EQ(CClickModel::ToSample(value), sample) << value;
}

// Outside alarms the coefficients are updated on every fifth sample; after an alarm closes on
// each of the next eight.
TEST(ClickModelTest, UpdateGateOpensEveryFifthSampleAndForEightSamplesAfterAnAlarm) {
  CClickModel model;
  std::string flags;
  for (int i = 0; i < 10; ++i) {
    model.UpdateHold(false);
    flags += model.UpdateFlag() ? '1' : '0';
  }
  EXPECT_EQ(flags, "0000100001");
  model.UpdateHold(true);  // the sample that closes an alarm still has it open
  for (int i = 0; i < 8; ++i) {
    model.UpdateHold(false);
    EXPECT_TRUE(model.UpdateFlag()) << i;
  }
}

// Smoothing comes from a stored record: an undefined or negative value makes the variance
// product undefined or negative, which the test reports instead of passing NaN on.
TEST(ClickModelTest, OutlierTestFailsOnAnUndefinedOrNegativeVariance) {
  for (float smoothing : {std::nanf(""), -50.0f}) {
    CClickModel model;
    model.ResetRun();
    model.PredictSample(10.0f);
    model.ShiftState(5);
    model.PredictCovariance(5);
    model.TrackVariance();  // V > 0
    bool outlier = false;
    ASSERT_TRUE(model.TestOutlier(false, outlier));
    CClickModel::Tuning t;
    t.smoothing = smoothing;
    model.SetTuning(t);
    model.PredictCovariance(5);
    EXPECT_FALSE(model.TestOutlier(false, outlier)) << smoothing;
  }
}

// The nine-tap smoother is normalised: a constant state comes out unchanged at any strength.
TEST(ClickModelTest, PostfilterKeepsAConstantSignalAtEveryStrength) {
  CClickModel model;
  CClickModel::Tuning t;
  t.postfilter = 10.0f;  // never too much change: the strength grows
  model.SetTuning(t);
  model.ResetRun();
  for (int i = 0; i < 12; ++i) model.SetState(i, 250.0f);
  for (int n = 0; n < 3000; ++n) {
    model.AdaptPostfilter();
    const auto out = model.Emit(4, 10.0f, true, true);
    if (n >= 4) {
      ASSERT_NEAR(out.filtered, 260.0f, 1e-2) << n;
    }
    EXPECT_EQ(out.unfiltered, 260.0f);
  }
  EXPECT_EQ(model.PostStrength(), 1.0f);
}
