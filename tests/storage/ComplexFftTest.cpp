/*
 * Checks CComplexFft against a naive DFT from the signals helpers, for every power of two from 2
 * to 2048, in both directions and for float and int16 input. It also checks a full round trip, the
 * sizes that are refused, and the state left after Free. The RecordingUserServices in each test
 * collects the messages shown to the user, so a test can assert that there were none, or exactly
 * one with a known text.
 */
#include "storage/ComplexFft.h"

#include <gtest/gtest.h>

#include <bit>
#include <complex>
#include <string>
#include <vector>

#include "platform/UserServices.h"
#include "tests/storage/Signals.h"

namespace {

// Text of the one message that a refused size shows; only sizes above 2048 produce it.
constexpr const char* kTooLarge = "The size of the FFT window is too large !";

// Compares only the first want.size() bins and stops at the first bin that is off, reporting its
// index; a failing ASSERT leaves this helper, and the calling test goes on.
void ExpectMatches(const FftComplex* got, const std::vector<std::complex<double>>& want, double tolerance) {
  ASSERT_NE(got, nullptr);
  for (std::size_t k = 0; k < want.size(); ++k) {
    ASSERT_NEAR(got[k].re, want[k].real(), tolerance) << "bin " << k;
    ASSERT_NEAR(got[k].im, want[k].imag(), tolerance) << "bin " << k;
  }
}

class ComplexFftSizes : public ::testing::TestWithParam<int> {
 protected:
  // Collects the messages shown while the test runs, so the test can check at its end that a valid
  // size showed none.
  plat::RecordingUserServices user;
};

TEST_P(ComplexFftSizes, FloatAndShortInputMatchTheNaiveDftInBothDirections) {
  const int n = GetParam();
  CComplexFft forward, inverse;
  ASSERT_TRUE(forward.SetSize(n, false));
  ASSERT_TRUE(inverse.SetSize(n, true));
  EXPECT_EQ(forward.GetSize(), n);
  // For a power of two, log2 equals the count of trailing zero bits, e.g. 1024 gives 10.
  EXPECT_EQ(forward.GetLog2Size(), std::countr_zero(static_cast<unsigned>(n)));
  for (const signals::Case& c : signals::StandardCases(n, 1000.0)) {
    SCOPED_TRACE(c.name);
    // Float rounding error grows with the signal's magnitude, so the bound scales with its L1
    // norm; an L1 of 100000 allows 0.1001 per component.
    const double tolerance = 1e-6 * signals::L1(c.x) + 1e-4;
    const std::vector<float> xf = signals::ToFloat(c.x);
    ExpectMatches(forward.TransformFloat(xf.data()), signals::NaiveDft(c.x, -1), tolerance);
    // Result gives back the same buffer that the last transform filled, not a fresh copy.
    EXPECT_EQ(forward.Result(), forward.TransformFloat(xf.data()));
    ExpectMatches(inverse.TransformFloat(xf.data()), signals::NaiveDft(c.x, +1), tolerance);

    const std::vector<std::int16_t> xs = signals::ToShort(c.x);
    // The expected spectrum is taken from the int16 values themselves, so the rounding in ToShort
    // is not counted as transform error.
    const std::vector<double> rounded(xs.begin(), xs.end());
    ExpectMatches(forward.TransformShort(xs.data()), signals::NaiveDft(rounded, -1), tolerance);
  }
  EXPECT_TRUE(user.Messages().empty());
}

// The inverse transform takes real input only, so the spectrum goes back in two halves:
// x = (IDFT(Re X) + i IDFT(Im X)) / n, whose real part is the signal.
TEST_P(ComplexFftSizes, ForwardThenInverseOfBothHalvesRestoresTheSignal) {
  const int n = GetParam();
  CComplexFft forward, inverse;
  ASSERT_TRUE(forward.SetSize(n, false));
  ASSERT_TRUE(inverse.SetSize(n, true));
  const std::vector<double> x = signals::Noise(n, 11, 1000.0);
  const std::vector<float> xf = signals::ToFloat(x);
  const FftComplex* spectrum = forward.TransformFloat(xf.data());
  std::vector<float> re(static_cast<std::size_t>(n)), im(static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k) {
    re[static_cast<std::size_t>(k)] = spectrum[k].re;
    im[static_cast<std::size_t>(k)] = spectrum[k].im;
  }
  const FftComplex* first = inverse.TransformFloat(re.data());
  // The first result is copied out because the next TransformFloat on the same object may write
  // into the buffer it points to.
  const std::vector<FftComplex> fromRe(first, first + n);
  const FftComplex* fromIm = inverse.TransformFloat(im.data());
  for (int t = 0; t < n; ++t) {
    // The real part of IDFT(Re X) + i·IDFT(Im X) is Re(fromRe) − Im(fromIm); the inverse is
    // unscaled, so the sum is divided by n to give the sample.
    const double back = (static_cast<double>(fromRe[static_cast<std::size_t>(t)].re) - fromIm[t].im) / n;
    ASSERT_NEAR(back, x[static_cast<std::size_t>(t)], 1e-2) << "sample " << t;
  }
}

INSTANTIATE_TEST_SUITE_P(PowersOfTwo, ComplexFftSizes,
                         ::testing::Values(2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048));

// Sizes the stages cannot do are refused: the size becomes 0, transforms answer null, and
// only a size above the limit tells the user.
TEST(ComplexFftTest, SizesThatAreNotPowersOfTwoFromTwoTo2048AreRefused) {
  struct Row {
    int n;
    bool toldTooLarge;
  };
  // Sizes above 2048 tell the user; zero, negatives, 1 and other non-powers of two are refused
  // silently.
  const Row rows[] = {{2049, true}, {4096, true}, {1 << 20, true}, {0, false},   {-8, false},
                      {1, false},   {3, false},   {1000, false},   {2047, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.n);
    plat::RecordingUserServices user;
    CComplexFft fft;
    // A good size is set first, so the test shows that a refused size clears it rather than
    // keeping 8.
    ASSERT_TRUE(fft.SetSize(8, false));
    EXPECT_FALSE(fft.SetSize(row.n, false));
    EXPECT_EQ(fft.GetSize(), 0);
    EXPECT_EQ(fft.GetLog2Size(), 0);
    // 4096 floats, so the call stays in bounds even if the object still transformed at its old
    // size.
    const std::vector<float> x(4096, 1.0f);
    EXPECT_EQ(fft.TransformFloat(x.data()), nullptr);
    EXPECT_EQ(fft.Result(), nullptr);
    if (row.toldTooLarge) {
      ASSERT_EQ(user.Messages().size(), 1u);
      EXPECT_EQ(user.Messages()[0].text, kTooLarge);
    } else {
      EXPECT_TRUE(user.Messages().empty());
    }
  }
}

TEST(ComplexFftTest, AfterFreeNothingIsPreparedOrTransformed) {
  plat::RecordingUserServices user;
  CComplexFft fft;
  ASSERT_TRUE(fft.IsOk());
  ASSERT_TRUE(fft.SetSize(16, false));
  fft.Free();
  EXPECT_FALSE(fft.IsOk());
  EXPECT_EQ(fft.GetSize(), 0);
  const std::vector<std::int16_t> x(16, 1);
  EXPECT_EQ(fft.TransformShort(x.data()), nullptr);
  // Once Free has run, SetSize fails too, so a freed object cannot be brought back by resizing.
  EXPECT_FALSE(fft.SetSize(16, false));
  EXPECT_EQ(fft.TransformShort(x.data()), nullptr);
}

}  // namespace
