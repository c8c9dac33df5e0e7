// The spectrum estimator and the spectrum window's computation: levels and positions of
// tones, the window, averaging, silence, normalisation, and the AR model spectrum.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include "analysis/SpectrumAnalyzer.h"
#include "analysis/SpectrumEngine.h"
#include "platform/UserServices.h"
#include "tests/analysis/FakeAnalysisWindow.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

std::vector<std::int16_t> Tone(int length, double amplitude, double cyclesPerSample, double phase = 0.0) {
  std::vector<std::int16_t> x(static_cast<std::size_t>(length));
  for (int t = 0; t < length; ++t) {
    x[t] = static_cast<std::int16_t>(std::lround(amplitude * std::cos(2 * kPi * cyclesPerSample * t + phase)));
  }
  return x;
}

double Db(double v) { return 10.0 * std::log10(v); }

TEST(SpectrumEngine, TonesAtBinCentresPeakAtTheirPointWithPowerASquaredNOverFour) {
  struct Case {
    const char* what;
    int frame, points, bin, point;
    double groups;  // bins summed into one point
  };
  // N = 2W: every point is one bin and the unwindowed level is A^2 N / 4. A frame padded to
  // the transform keeps that level (c = n / N); a frame longer than 2W averages k bins.
  const Case cases[] = {{"N = 2W", 128, 64, 10, 10, 1},
                        {"N = 2W, full form", 1024, 512, 100, 100, 1},
                        {"padded 128 in 1,024", 128, 512, 10, 80, 1},
                        {"grouped 2,048 in 128 points", 2048, 128, 80, 10, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const double a = 8000.0;
    const auto x0 = Tone(c.frame, a, static_cast<double>(c.bin) / c.frame);
    CSpectrumEngine engine(c.frame, 256, 0, c.points, false);
    ASSERT_TRUE(engine.IsOk());
    std::vector<std::int16_t> x(static_cast<std::size_t>(engine.TransformSize()), 0);
    std::copy(x0.begin(), x0.end(), x.begin());
    std::vector<double> p(static_cast<std::size_t>(c.points));
    ASSERT_TRUE(engine.FftSpectrum(x.data(), p.data()));
    const int peak = static_cast<int>(std::max_element(p.begin(), p.end()) - p.begin());
    EXPECT_EQ(peak, c.point);
    EXPECT_NEAR(p[c.point] / (a * a * c.frame / 4 / c.groups), 1.0, 1e-3);
  }
}

// Direct DFT of the time-windowed, zero-padded frame.
std::vector<std::complex<double>> WindowedDft(const std::vector<std::int16_t>& x, int frame, int n, int bins) {
  std::vector<std::complex<double>> out(static_cast<std::size_t>(bins));
  for (int k = 0; k < bins; ++k) {
    std::complex<double> sum;
    for (int t = 0; t < frame; ++t) {
      const double w = 1 + 2 * kWindowC1 * std::cos(2 * kPi * t / frame) + 2 * kWindowC2 * std::cos(4 * kPi * t / frame) +
                       2 * kWindowC3 * std::cos(6 * kPi * t / frame);
      sum += w * x[t] * std::polar(1.0, -2 * kPi * k * t / n);
    }
    out[k] = sum;
  }
  return out;
}

TEST(SpectrumEngine, FrequencyDomainWindowEqualsTheTransformOfTheTimeWindowedFrame) {
  // Frame 128 in a 1,024-point transform (stride 8), and the plain case n = N: the lowest
  // bins are where a window that ignored the conjugate symmetry went wrong.
  struct Case {
    int frame, points;
  };
  std::mt19937 random(7);
  std::uniform_int_distribution<int> noise(-8000, 8000);
  for (const Case c : {Case{128, 512}, Case{1024, 512}, Case{256, 64}}) {
    SCOPED_TRACE(c.frame);
    const int n = std::max(c.frame, 2 * c.points);
    std::vector<std::int16_t> x(static_cast<std::size_t>(n), 0);
    for (int t = 0; t < c.frame; ++t) x[t] = static_cast<std::int16_t>(noise(random) + 3000);  // with a DC part
    CSpectrumEngine engine(c.frame, 256, 0, c.points, true);
    std::vector<double> p(static_cast<std::size_t>(c.points));
    ASSERT_TRUE(engine.FftSpectrum(x.data(), p.data()));
    const int bins = 40;
    const auto expected = WindowedDft(x, c.frame, n, bins);
    double scale = 0;
    for (const auto& v : expected) scale = std::max(scale, std::abs(v));
    for (int k = 0; k < bins; ++k) {
      const FftComplex y = engine.WindowedBins()[k];
      EXPECT_NEAR(y.re, expected[k].real(), 1e-4 * scale) << "bin " << k;
      EXPECT_NEAR(y.im, expected[k].imag(), 1e-4 * scale) << "bin " << k;
    }
  }
}

TEST(SpectrumEngine, WindowingResolvesATone60DbBelowAnOffBinNeighbour) {
  const int frame = 1024;
  std::vector<std::int16_t> x(frame);
  for (int t = 0; t < frame; ++t) {
    x[t] = static_cast<std::int16_t>(std::lround(20000 * std::cos(2 * kPi * 100.5 * t / frame) +
                                                 20 * std::cos(2 * kPi * 160.0 * t / frame)));
  }
  std::vector<double> plain(512), windowed(512);
  CSpectrumEngine a(frame, 256, 0, 512, false), b(frame, 256, 0, 512, true);
  a.FftSpectrum(x.data(), plain.data());
  b.FftSpectrum(x.data(), windowed.data());
  // Windowed: the weak tone stands well clear of the valley between the two.
  EXPECT_GT(Db(windowed[160]) - Db(windowed[150]), 10.0);
  // Without the window the strong tone's leakage buries it.
  EXPECT_LT(Db(plain[160]) - Db(plain[150]), 3.0);
}

TEST(SpectrumEngine, SilenceIsMoreThanNineTenthsZeros) {
  std::vector<std::int16_t> x(100, 0);
  for (int i = 0; i < 10; ++i) x[i] = 5;
  EXPECT_FALSE(IsSilentInput(x.data(), 100));
  x[9] = 0;
  EXPECT_TRUE(IsSilentInput(x.data(), 100));
}

TEST(SpectrumEngine, CentredFramesStayInsideTheFile) {
  EXPECT_EQ(CenteredFrame(1000, 1024, 100000).start, 1000 - 511);
  EXPECT_EQ(CenteredFrame(1000, 1024, 100000).length, 1024);
  EXPECT_EQ(CenteredFrame(0, 1024, 100000).start, 0);
  EXPECT_EQ(CenteredFrame(0, 1024, 100000).length, 513);
  EXPECT_EQ(CenteredFrame(99999, 256, 100000).length, 128);
  EXPECT_EQ(CenteredFrame(10, 256, 0).length, 0);
}

// AR(8) with poles at known places: the Burg model of order 8 follows its exact spectrum
// sigma^2 / |A|^2, and the blended "Auto" model stays close to it.
TEST(SpectrumEngine, ArSpectrumFollowsTheExactSpectrumOfAnArProcess) {
  const double radii[4] = {0.95, 0.9, 0.85, 0.8};
  const double angles[4] = {0.2, 0.7, 1.4, 2.3};
  // A(z) = prod (1 - 2 r cos w z^-1 + r^2 z^-2)
  std::vector<double> a = {1.0};
  for (int k = 0; k < 4; ++k) {
    const double f[3] = {1.0, -2 * radii[k] * std::cos(angles[k]), radii[k] * radii[k]};
    std::vector<double> next(a.size() + 2, 0.0);
    for (std::size_t i = 0; i < a.size(); ++i) {
      for (int j = 0; j < 3; ++j) next[i + j] += a[i] * f[j];
    }
    a = next;
  }
  const int m = 2048;
  const double sigma = 300.0;
  const int points = 512;
  std::vector<double> exact(points);
  for (int i = 0; i < points; ++i) {
    std::complex<double> sum;
    for (std::size_t k = 0; k < a.size(); ++k) sum += a[k] * std::polar(1.0, -2 * kPi * i * static_cast<double>(k) / (2 * points));
    exact[i] = sigma * sigma / std::norm(sum);
  }
  const double top = *std::max_element(exact.begin(), exact.end());
  // The mean over independent realisations of the process, in dB: the estimator's own
  // error rather than the chance of one draw.
  const int runs = 8;
  for (const int orderIndex : {2, 0}) {
    SCOPED_TRACE(orderIndex);
    std::vector<double> meanDb(points, 0.0);
    for (int run = 0; run < runs; ++run) {
      std::mt19937 random(static_cast<unsigned>(run + 1));
      std::normal_distribution<double> innovation(0.0, sigma);
      std::vector<double> y(m + 500, 0.0);
      for (std::size_t t = 0; t < y.size(); ++t) {
        double v = innovation(random);
        for (std::size_t i = 1; i < a.size() && i <= t; ++i) v -= a[i] * y[t - i];
        y[t] = v;
      }
      std::vector<std::int16_t> x(m);
      for (int t = 0; t < m; ++t) x[t] = static_cast<std::int16_t>(std::lround(y[t + 500]));
      CSpectrumEngine engine(1024, m, orderIndex, points, true);
      std::vector<double> p(points);
      ASSERT_TRUE(engine.ArSpectrum(x.data(), p.data()));
      for (int i = 0; i < points; ++i) meanDb[i] += Db(p[i]) / runs;
    }
    const double tolerance = orderIndex == 2 ? 1.0 : 2.0;  // [dB]
    int compared = 0;
    for (int i = 0; i < points; ++i) {
      if (Db(exact[i]) < Db(top) - 30) continue;
      ++compared;
      EXPECT_NEAR(meanDb[i], Db(exact[i]), tolerance) << "point " << i;
    }
    EXPECT_GT(compared, 100);
  }
}

// --- The spectrum window's computation on a soundfile ---

class SpectrumAnalyzerTest : public ::testing::Test {
 protected:
  plat::RecordingUserServices services_;
  SpectrumSettings settings_;
};

TEST_F(SpectrumAnalyzerTest, AveragedBlockIsTheMeanOfItsFramesSpectra) {
  std::mt19937 random(11);
  std::uniform_int_distribution<int> noise(-10000, 10000);
  std::vector<std::int16_t> samples(20000);
  for (auto& v : samples) v = static_cast<std::int16_t>(noise(random));
  FakeAnalysisWindow window(samples, 1, 44100);
  window.SelectBlock(1000, 1000 + 4 * 1024 + 903);  // four whole frames and a rest
  CSpectrumAnalyzer analyzer(CSpectrumAnalyzer::kFullPoints);
  settings_.autoUpdate = 0;
  settings_.arOn = 0;
  analyzer.LoadSettings(settings_);
  analyzer.SetSource(&window, settings_);
  analyzer.ReadCursorAndBlock();
  ASSERT_TRUE(analyzer.Compute(settings_));

  CSpectrumEngine engine(1024, 256, 0, 512, true);
  std::vector<double> mean(512, 0.0), p(512);
  for (int f = 0; f < 4; ++f) {
    engine.FftSpectrum(samples.data() + 1000 + f * 1024, p.data());
    for (int i = 0; i < 512; ++i) mean[i] += p[i] / 4;
  }
  for (int i = 0; i < 512; ++i) EXPECT_NEAR(analyzer.Raw(CSpectrumAnalyzer::kFftLeft)[i] / mean[i], 1.0, 1e-4);
  // A block longer than 2,048 frames shows its progress as "Processing block...".
  ASSERT_FALSE(services_.Progresses().empty());
  EXPECT_EQ(services_.Progresses().front().title, "Processing block...");
}

TEST_F(SpectrumAnalyzerTest, SilentRightChannelKeepsItsFloorWhileTheLeftIsNormalised) {
  const auto left = Tone(8192, 5000, 0.05);
  std::vector<std::int16_t> samples(2 * left.size(), 0);
  for (std::size_t i = 0; i < left.size(); ++i) samples[2 * i] = left[i];
  FakeAnalysisWindow window(samples, 2, 44100);
  window.cursor = 4000;
  CSpectrumAnalyzer analyzer(CSpectrumAnalyzer::kFullPoints);
  analyzer.LoadSettings(settings_);
  analyzer.SetSource(&window, settings_);
  ASSERT_TRUE(analyzer.Compute(settings_));
  for (int curve : {CSpectrumAnalyzer::kFftRight, CSpectrumAnalyzer::kArRight}) {
    EXPECT_TRUE(analyzer.Silent(curve));
    for (float v : analyzer.Display(curve)) EXPECT_FLOAT_EQ(v, 1e-11f);
  }
  const auto& fft = analyzer.Display(CSpectrumAnalyzer::kFftLeft);
  const auto& ar = analyzer.Display(CSpectrumAnalyzer::kArLeft);
  EXPECT_FLOAT_EQ(std::max(*std::max_element(fft.begin(), fft.end()), *std::max_element(ar.begin(), ar.end())), 1.0f);
  EXPECT_EQ(settings_.formatChanged, 0);
}

TEST_F(SpectrumAnalyzerTest, WithoutNormalizeTheNextSpectrumSharesTheFirstOnesReference) {
  auto loud = Tone(4096, 8000, 0.03);
  const auto quiet = Tone(4096, 800, 0.03);
  loud.insert(loud.end(), quiet.begin(), quiet.end());
  FakeAnalysisWindow window(loud, 1, 44100);
  window.cursor = 2000;
  CSpectrumAnalyzer analyzer(CSpectrumAnalyzer::kFullPoints);
  analyzer.LoadSettings(settings_);
  analyzer.SetSource(&window, settings_);
  ASSERT_TRUE(analyzer.Compute(settings_));  // format changed: takes a fresh reference
  const auto& fft = analyzer.Display(CSpectrumAnalyzer::kFftLeft);
  const float first = *std::max_element(fft.begin(), fft.end());
  analyzer.normalize = 0;
  analyzer.cursor = 6000;
  ASSERT_TRUE(analyzer.Compute(settings_));
  // A tenth of the amplitude: a hundredth of the power on the loud part's scale.
  EXPECT_NEAR(*std::max_element(fft.begin(), fft.end()) / first, 0.01, 0.001);
  // Normalize on: the quiet frame is drawn on its own scale again.
  analyzer.normalize = 1;
  ASSERT_TRUE(analyzer.Compute(settings_));
  const auto& ar = analyzer.Display(CSpectrumAnalyzer::kArLeft);
  EXPECT_FLOAT_EQ(std::max(*std::max_element(fft.begin(), fft.end()), *std::max_element(ar.begin(), ar.end())), 1.0f);
}

TEST_F(SpectrumAnalyzerTest, FramesOfFiftySamplesOrFewerGiveNoSpectrum) {
  FakeAnalysisWindow window(Tone(50, 1000, 0.1), 1, 8000);
  CSpectrumAnalyzer analyzer(CSpectrumAnalyzer::kCompactPoints);
  analyzer.LoadSettings(settings_);
  analyzer.SetSource(&window, settings_);
  EXPECT_FALSE(analyzer.Compute(settings_));
  EXPECT_FALSE(analyzer.IsComputed());
}

TEST_F(SpectrumAnalyzerTest, EightBitSamplesAreUsedAsByteMinus128) {
  std::vector<std::uint8_t> bytes(4096);
  for (int t = 0; t < 4096; ++t) bytes[t] = static_cast<std::uint8_t>(128 + std::lround(100 * std::cos(2 * kPi * 64 * t / 1024.0)));
  FakeAnalysisWindow window = FakeAnalysisWindow::Bytes8(bytes, 1, 8000);
  window.cursor = 2000;
  CSpectrumAnalyzer analyzer(CSpectrumAnalyzer::kFullPoints);
  settings_.windowing = 0;
  analyzer.LoadSettings(settings_);
  analyzer.SetSource(&window, settings_);
  ASSERT_TRUE(analyzer.Compute(settings_));
  EXPECT_FALSE(analyzer.bits16);
  EXPECT_NEAR(analyzer.Raw(CSpectrumAnalyzer::kFftLeft)[64] / (100.0 * 100.0 * 1024 / 4), 1.0, 0.01);
  EXPECT_EQ(window.GetFile()->SetExpand8Bit(1), 1);  // the file's expansion given back
}

}  // namespace
