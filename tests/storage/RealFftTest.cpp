/*
 * Checks CRealFft against a double-precision naive DFT at every power-of-two size from 2 to 2,048.
 * Data arrays are 1-based, and element 0 holds a marker that each test checks is left alone.
 * Forward must produce the half-complex layout of the unscaled DFT. Inverse must turn that layout
 * back into the samples, and a forward-then-inverse pass on the object's own array must restore
 * them. Further tests cover which array a call works on, and show that a refused size leaves data
 * untouched and only warns the user when the size is too large.
 */
#include "storage/RealFft.h"

#include <gtest/gtest.h>

#include <bit>
#include <complex>
#include <vector>

#include "platform/UserServices.h"
#include "tests/storage/Signals.h"

namespace {

// The only message a refused size may raise, and only for sizes above 2,048.
constexpr const char* kTooMany = "Too many FFT points.";

// x[1 .. n] (1-based) from 0-based samples; element 0 holds a marker no transform may touch.
constexpr float kUnused = -12345.0f;
// Converts to float and shifts by one, so samples {a, b} become {kUnused, a, b}.
std::vector<float> OneBased(const std::vector<double>& x) {
  std::vector<float> out(x.size() + 1, kUnused);
  for (std::size_t i = 0; i < x.size(); ++i) out[i + 1] = static_cast<float>(x[i]);
  return out;
}

// The half-complex layout of a spectrum: Re X(0), Re X(1) .. Re X(n/2), Im X(n/2-1) .. Im X(1),
// 1-based.
std::vector<double> HalfComplex(const std::vector<std::complex<double>>& spectrum) {
  // For real input Im X(0) and Im X(n/2) are zero, so n values hold the whole spectrum; for n = 8,
  // out[1..5] = Re X(0..4) and out[6], out[7], out[8] = Im X(3), Im X(2), Im X(1).
  const std::size_t n = spectrum.size();
  std::vector<double> out(n + 1, 0.0);
  for (std::size_t k = 0; k <= n / 2; ++k) out[k + 1] = spectrum[k].real();
  for (std::size_t k = 1; k < n / 2; ++k) out[n + 1 - k] = spectrum[k].imag();
  return out;
}

class RealFftSizes : public ::testing::TestWithParam<int> {
 protected:
  // Collects the messages the transform shows, so a test can require that none appeared.
  plat::RecordingUserServices user;
};

TEST_P(RealFftSizes, ForwardGivesTheHalfComplexLayoutOfTheDft) {
  const int n = GetParam();
  CRealFft fft(n, nullptr);
  ASSERT_EQ(fft.GetSize(), n);
  // For a power of two, log2 is the count of trailing zero bits, so 1,024 gives 10.
  EXPECT_EQ(fft.GetLog2Size(), std::countr_zero(static_cast<unsigned>(n)));
  for (const signals::Case& c : signals::StandardCases(n, 1000.0)) {
    SCOPED_TRACE(c.name);
    // Rounding error grows with the sum of magnitudes; DC of 1,000 at 2,048 points has L1 =
    // 2,048,000, giving about 4.1.
    const double tolerance = 2e-6 * signals::L1(c.x) + 1e-4;
    // The forward transform is compared with the unscaled sum of sign -1.
    const std::vector<double> want = HalfComplex(signals::NaiveDft(c.x));
    std::vector<float> x = OneBased(c.x);
    fft.Forward(x.data());
    EXPECT_EQ(x[0], kUnused);
    for (int i = 1; i <= n; ++i)
      ASSERT_NEAR(x[static_cast<std::size_t>(i)], want[static_cast<std::size_t>(i)], tolerance)
          << "position " << i;
  }
  EXPECT_TRUE(user.Messages().empty());
}

TEST_P(RealFftSizes, InverseTakesTheLayoutBackToTheSamples) {
  const int n = GetParam();
  CRealFft fft(n, nullptr);
  for (const signals::Case& c : signals::StandardCases(n, 1000.0)) {
    SCOPED_TRACE(c.name);
    // The stage cosines come by recurrence in single precision: about 3e-5 of full scale at
    // 2,048 points.
    const double tolerance = 5e-5 * signals::MaxAbs(c.x) + 1e-4;
    const std::vector<double> layout = HalfComplex(signals::NaiveDft(c.x));
    // The layout is already n + 1 long with a zero at index 0, which the marker then replaces.
    std::vector<float> x(layout.begin(), layout.end());
    x[0] = kUnused;
    // The input is the unscaled spectrum and the result must equal the samples, so any 1/n scaling
    // has to happen inside Inverse.
    fft.Inverse(x.data());
    EXPECT_EQ(x[0], kUnused);
    for (int t = 0; t < n; ++t)
      ASSERT_NEAR(x[static_cast<std::size_t>(t) + 1], c.x[static_cast<std::size_t>(t)], tolerance)
          << "sample " << t;
  }
}

TEST_P(RealFftSizes, ForwardThenInverseOnTheOwnArrayRestoresTheSamples) {
  const int n = GetParam();
  CRealFft fft(n, nullptr);
  const std::vector<double> samples = signals::Noise(n, 3, 1000.0);
  // Built with no array, the object has one of its own; Data() exposes it, and a null argument
  // makes Forward and Inverse work on it.
  float* own = fft.Data();
  for (int t = 0; t < n; ++t) own[t + 1] = static_cast<float>(samples[static_cast<std::size_t>(t)]);
  fft.Forward(nullptr);
  fft.Inverse(nullptr);
  const double tolerance = 5e-5 * signals::MaxAbs(samples);
  for (int t = 0; t < n; ++t)
    ASSERT_NEAR(own[t + 1], samples[static_cast<std::size_t>(t)], tolerance) << "sample " << t;
}

INSTANTIATE_TEST_SUITE_P(PowersOfTwo, RealFftSizes,
                         ::testing::Values(2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048));

TEST(RealFftTest, TheCurrentArrayIsTheCallersUnlessAnotherIsGiven) {
  std::vector<float> mine = OneBased(signals::Dc(8, 1.0));
  std::vector<float> other = OneBased(signals::Dc(8, 2.0));
  // An array given to the constructor becomes the current one.
  CRealFft fft(8, mine.data());
  EXPECT_EQ(fft.Data(), mine.data());
  // A DC of 2.0 over 8 points sums to X(0) = 16 in the given array, while the current array keeps
  // its 1.0.
  fft.Forward(other.data());
  EXPECT_FLOAT_EQ(other[1], 16.0f);
  EXPECT_FLOAT_EQ(mine[1], 1.0f);
  // Null falls back to the current array, where DC 1.0 gives 8 at position 1 and zeros at
  // positions 2 through 8.
  fft.Forward(nullptr);
  EXPECT_FLOAT_EQ(mine[1], 8.0f);
  for (int i = 2; i <= 8; ++i) EXPECT_FLOAT_EQ(mine[static_cast<std::size_t>(i)], 0.0f) << i;
}

// Sizes the stages cannot do are refused: the size becomes 0 and transforms leave the data
// alone; only a size above the limit tells the user.
TEST(RealFftTest, SizesThatAreNotPowersOfTwoFromTwoTo2048AreRefused) {
  struct Row {
    int n;
    bool toldTooMany;
  };
  // Sizes above 2,048 warn the user; zero, negative, 1 and other non-powers of two are refused
  // silently.
  const Row rows[] = {{2049, true}, {4096, true}, {0, false},   {-4, false},
                      {1, false},   {3, false},   {1000, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.n);
    // A fresh recorder for each row, so message counts are per size.
    plat::RecordingUserServices user;
    // Starting from a working 16-point object shows that a failed Init clears the earlier size.
    CRealFft fft(16, nullptr);
    EXPECT_FALSE(fft.Init(row.n, nullptr));
    EXPECT_EQ(fft.GetSize(), 0);
    EXPECT_EQ(fft.GetLog2Size(), 0);
    std::vector<float> x = OneBased(signals::Noise(16, 5, 100.0));
    const std::vector<float> before = x;
    fft.Forward(x.data());
    fft.Inverse(x.data());
    EXPECT_EQ(x, before);
    if (row.toldTooMany) {
      ASSERT_EQ(user.Messages().size(), 1u);
      EXPECT_EQ(user.Messages()[0].text, kTooMany);
    } else {
      EXPECT_TRUE(user.Messages().empty());
    }
  }
}

}  // namespace
