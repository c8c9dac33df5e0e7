/*
 * Tests the filter records directly. Each record is set up with Init (channel mode, order, radian
 * frequencies) and then asked for its Magnitude or run over buffers with Run or RunAccumulate.
 * Expected responses come from the closed-form bilinear Butterworth curve in ButterworthDb, from
 * RMS levels of filtered sines, and from a bisection search for the notch edges. Further tests
 * check clipping and truncation, channel selection in interleaved stereo, 8-bit data centred on
 * 128, state carried across blocks, odd orders and accumulation over several runs.
 */
#include "toolbox/IirFilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "tests/toolbox/Signals.h"

using toolbox_test::Db;
using toolbox_test::kPi;
using toolbox_test::Rms;
using toolbox_test::Sine;

namespace {

// Sample rate for W and ButterworthDb.
constexpr double kRate = 44100.0;

// Hertz to radians per sample.
float W(double f) {
  return static_cast<float>(2 * kPi * f / kRate);
}

// Squared magnitude of the bilinear Butterworth low-pass (or high-pass) of the order.
double ButterworthDb(bool lowPass, int order, double fc, double f) {
  // The ratio of prewarped tangents makes the bilinear response 1 / (1 + ratio^(2n)). A high-pass
  // inverts the ratio. At f = fc the ratio is 1, giving 10*log10(0.5) = -3.0103 dB for any order.
  const double ratio = std::tan(kPi * f / kRate) / std::tan(kPi * fc / kRate);
  const double x = std::pow(lowPass ? ratio : 1 / ratio, 2 * order);
  return 10 * std::log10(1 / (1 + x));
}

// Filters a 16-bit mono signal through a record and answers the output.
template <typename Record>
std::vector<std::int16_t> Filter(Record& r, const std::vector<std::int16_t>& in) {
  // The record is not reset here, so each call continues from the record's current state. The
  // output goes to a separate buffer.
  std::vector<std::int16_t> out(in.size());
  r.Run(true, in.data(), 0, static_cast<int>(in.size()), out.data(), 0);
  return out;
}

TEST(IirFilterTest, LowAndHighPassFollowTheButterworthResponseAtEveryOrder) {
  for (int order : {2, 4, 8, 14}) {
    for (double fc : {1000.0, 5000.0}) {
      CIirLowPass lp;
      lp.Init(0, order, W(fc));
      CIirHighPass hp;
      hp.Init(0, order, W(fc));
      // Every order must be 3.0103 dB down at its cut-off, to within 0.001 dB.
      EXPECT_NEAR(Db(lp.Magnitude(W(fc))), -3.0103, 0.001) << order;
      EXPECT_NEAR(Db(hp.Magnitude(W(fc))), -3.0103, 0.001) << order;
      for (double k : {0.1, 0.5, 0.8, 1.25, 2.0, 3.0}) {
        const double f = fc * k;
        const double lpDb = ButterworthDb(true, order, fc, f);
        const double hpDb = ButterworthDb(false, order, fc, f);
        SCOPED_TRACE(testing::Message() << "order " << order << " fc " << fc << " f " << f);
        // Points where the ideal curve is below -120 dB are not compared.
        if (lpDb > -120) {
          EXPECT_NEAR(Db(lp.Magnitude(W(f))), lpDb, 0.02);
        }
        if (hpDb > -120) {
          EXPECT_NEAR(Db(hp.Magnitude(W(f))), hpDb, 0.02);
        }
      }
    }
  }
}

TEST(IirFilterTest, FilteredSinesHaveTheDesignedLevelsAtTheCutoffAndAtTwiceIt) {
  const double fc = 1000.0;
  for (int order : {2, 4, 8}) {
    for (double f : {fc, 2 * fc}) {
      CIirLowPass lp;
      lp.Init(0, order, W(fc));
      // One second of sine. The RMS is taken over the second half only, so the start-up transient
      // stays out of the measurement.
      const auto in = Sine(44100, f, kRate, 20000);
      const auto out = Filter(lp, in);
      const double measured = Db(Rms(out, 22050, 44100) / Rms(in, 22050, 44100));
      EXPECT_NEAR(measured, ButterworthDb(true, order, fc, f), 0.15)
          << "order " << order << " at " << f << " Hz";
    }
  }
}

TEST(IirFilterTest, BandFiltersAndNotchCombineTheirCascadesAsDesigned) {
  CIirBandPass bp;
  bp.Init(0, 8, W(300), W(3000));
  for (double f : {50.0, 300.0, 1000.0, 3000.0, 9000.0}) {
    // The band-pass must match, in dB, an order-8 low-pass at 3000 Hz added to an order-8
    // high-pass at 300 Hz.
    EXPECT_NEAR(Db(bp.Magnitude(W(f))), ButterworthDb(true, 8, 3000, f) + ButterworthDb(false, 8, 300, f),
                0.02)
        << f;
  }
  CIirBandStop bs;
  bs.Init(0, 8, W(500), W(2000));
  EXPECT_NEAR(bs.Magnitude(0.0), 1.0, 1e-4);  // single-precision coefficients
  EXPECT_NEAR(bs.Magnitude(kPi), 1.0, 1e-4);
  // Between the band-stop edges, 1000 Hz is cut by more than 20 dB.
  EXPECT_LT(Db(bs.Magnitude(W(1000))), -20);

  CIirNotch notch;
  // The fourth argument is the centre divided by the band, here 60 / 10 = 6.
  notch.Init(0, 2, 2 * kPi * 60 / kRate, 60.0 / 10.0);
  EXPECT_NEAR(notch.Magnitude(0.0), 1.0, 1e-12);
  EXPECT_NEAR(notch.Magnitude(kPi), 1.0, 1e-12);
  EXPECT_LT(notch.Magnitude(2 * kPi * 60 / kRate), 1e-9);
}

// The -3 dB edges of a notch found by bisection on both sides of its centre [Hz].
double NotchWidth(const CIirNotch& n, double f0) {
  // Bisects 200 times for the -3 dB point. Above the centre (below = false) the search moves up
  // while the notch still attenuates. Below it (below = true) the search moves down while it
  // attenuates. The width is the upper edge minus the lower edge.
  auto edge = [&](double lo, double hi, bool below) {
    for (int i = 0; i < 200; ++i) {
      const double mid = (lo + hi) / 2;
      const bool attenuated = n.Magnitude(2 * kPi * mid / kRate) < std::sqrt(0.5);
      if (attenuated == below) {
        hi = mid;
      } else {
        lo = mid;
      }
    }
    return (lo + hi) / 2;
  };
  return edge(f0, kRate / 2, false) - edge(0, f0, true);
}

TEST(IirFilterTest, NotchRejectionBandIsAsWideAsAskedAtAnyCentre) {
  struct Case {
    double f0, band;
  };
  for (const Case& c : {Case{60, 10}, Case{60, 1}, Case{1000, 100}, Case{5000, 1000}, Case{15000, 20}}) {
    CIirNotch notch;
    notch.Init(0, 2, 2 * kPi * c.f0 / kRate, c.f0 / c.band);
    // Each measured width must be within 1% of the requested band.
    EXPECT_NEAR(NotchWidth(notch, c.f0), c.band, c.band * 0.01) << c.f0 << " Hz, band " << c.band;
  }
  // Measured on a sine: a 10 Hz band at 60 Hz takes 3 dB off a tone 5 Hz away, not 0.05 dB.
  CIirNotch notch;
  notch.Init(0, 2, 2 * kPi * 60 / kRate, 6.0);
  const auto in = Sine(10 * 44100, 65.0, kRate, 20000);
  const auto out = Filter(notch, in);
  // The level is measured over the last two of the ten seconds.
  EXPECT_NEAR(Db(Rms(out, 8 * 44100, 10 * 44100) / Rms(in, 8 * 44100, 10 * 44100)), -3.0, 0.3);
}

TEST(IirFilterTest, OutputsAreClippedToTheFormatAndTruncatedTowardZero) {
  struct Case {
    bool is16Bit;
    float value;
    int stored;
    bool clipped;
  };
  // On 16 bits, values are truncated toward zero and clipped to -32768..32767. On 8 bits the
  // stored byte is the value + 128, clipped to 0..255: 127 gives 255 without clipping, while 130
  // and -129 clip.
  const Case cases[] = {
      {true, 32767.9f, 32767, true},   {true, 32767.0f, 32767, false}, {true, -0.7f, 0, false},
      {true, -32768.5f, -32768, true}, {true, 5.9f, 5, false},         {true, -5.9f, -5, false},
      {false, 130.0f, 255, true},      {false, -0.7f, 128, false},     {false, -129.0f, 0, true},
      {false, 127.0f, 255, false},
  };
  for (const Case& c : cases) {
    // Gain 0 makes the filter's own output 0, so the stored value is the accumulator's.
    CIirLowPass lp;
    lp.Init(0, 8, W(1000));
    float acc = c.value;
    std::int16_t in16 = 1000, out16 = 1;
    std::uint8_t in8 = 200, out8 = 1;
    // The accumulator holds the case's value and the divisor is 1. The answer reports whether the
    // store clipped.
    const bool clipped = c.is16Bit ? lp.RunAccumulate(0.0f, true, &in16, 0, 1, &out16, &acc, 0, 2, 1.0f)
                                   : lp.RunAccumulate(0.0f, false, &in8, 0, 1, &out8, &acc, 0, 2, 1.0f);
    EXPECT_EQ(c.is16Bit ? int(out16) : int(out8), c.stored) << c.value;
    EXPECT_EQ(clipped, c.clipped) << c.value;
  }
  // The overshoot of a full-scale square wave through a steep low-pass is clipped.
  std::vector<std::int16_t> square(4000);
  // A full-scale square wave with a half period of 200 samples. The steep low-pass overshoots the
  // flat parts, so Run answers true and the peak is held at 32767.
  for (std::size_t i = 0; i < square.size(); ++i) square[i] = (i / 200) % 2 ? 32767 : -32768;
  CIirLowPass lp;
  lp.Init(0, 8, W(1000));
  std::vector<std::int16_t> out(square.size());
  EXPECT_TRUE(lp.Run(true, square.data(), 0, 4000, out.data(), 0));
  EXPECT_EQ(*std::max_element(out.begin(), out.end()), 32767);
  CIirLowPass quiet;
  quiet.Init(0, 8, W(1000));
  const auto soft = Sine(4000, 300, kRate, 1000);
  // A 1000-amplitude sine through the same filter never reaches the limits, so Run answers false.
  EXPECT_FALSE(quiet.Run(true, soft.data(), 0, 4000, out.data(), 0));
}

TEST(IirFilterTest, ChannelModesTouchOnlyTheirSamplesAndEightBitDataIsCentredOn128) {
  const auto mono = Sine(2000, 3000, kRate, 12000);
  std::vector<std::int16_t> stereo(4000);
  for (int i = 0; i < 2000; ++i) {
    stereo[2 * i] = mono[i];
    stereo[2 * i + 1] = static_cast<std::int16_t>(-mono[i]);
  }
  CIirLowPass ref;
  ref.Init(0, 4, W(1000));
  const auto expected = Filter(ref, mono);

  // Prefilled with 777 so that any sample the record did not write shows up. Mode 2 writes only
  // the odd (right) samples and mode 1 only the even (left) ones.
  std::vector<std::int16_t> out(4000, 777);
  CIirLowPass right;
  right.Init(2, 4, W(1000));
  right.Run(true, stereo.data(), 0, 2000, out.data(), 0);
  CIirLowPass left;
  left.Init(1, 4, W(1000));
  std::vector<std::int16_t> leftOut(4000, 777);
  left.Run(true, stereo.data(), 0, 2000, leftOut.data(), 0);
  for (int i = 0; i < 2000; ++i) {
    ASSERT_EQ(out[2 * i], 777);  // the left channel is not written by the right record
    ASSERT_NEAR(out[2 * i + 1], -expected[i], 1);
    ASSERT_EQ(leftOut[2 * i], expected[i]);
    ASSERT_EQ(leftOut[2 * i + 1], 777);
  }

  // 8-bit: the byte 128 is silence, and bytes filter as their value - 128.
  std::vector<std::uint8_t> bytes(2000), bytesOut(2000);
  std::vector<std::int16_t> values(2000);
  for (int i = 0; i < 2000; ++i) {
    // Each 8-bit byte is the value + 128. Filtering the bytes must give exactly the 16-bit run
    // over the values, shifted by 128.
    values[i] = static_cast<std::int16_t>(mono[i] / 256);
    bytes[i] = static_cast<std::uint8_t>(values[i] + 128);
  }
  CIirLowPass lp8;
  lp8.Init(0, 4, W(1000));
  lp8.Run(false, bytes.data(), 0, 2000, bytesOut.data(), 0);
  CIirLowPass lp16;
  lp16.Init(0, 4, W(1000));
  const auto values16 = Filter(lp16, values);
  for (int i = 0; i < 2000; ++i) ASSERT_EQ(bytesOut[i] - 128, values16[i]) << i;

  std::vector<std::uint8_t> silence(100, 128), silenceOut(100);
  // A high-pass removes any constant, so silence of 128 coming back unchanged shows that 128 is
  // treated as zero.
  CIirHighPass hp;
  hp.Init(0, 8, W(1000));
  hp.Run(false, silence.data(), 0, 100, silenceOut.data(), 0);
  EXPECT_EQ(silenceOut, silence);
}

TEST(IirFilterTest, ResetRepeatsARunAndStateCarriesAcrossBlocks) {
  const auto in = Sine(3000, 440, kRate, 10000);
  CIirBandStop bs;
  bs.Init(0, 8, W(500), W(2000));
  const auto whole = Filter(bs, in);
  // Reset must bring back the state right after Init. Two runs of 1000 and 2000 frames on the same
  // record must then equal the single run, because state carries over and the third argument is a
  // start frame followed by a count.
  bs.Reset();
  std::vector<std::int16_t> blocks(in.size());
  bs.Run(true, in.data(), 0, 1000, blocks.data(), 0);
  bs.Run(true, in.data(), 1000, 2000, blocks.data(), 1000);
  EXPECT_EQ(blocks, whole);
}

TEST(IirFilterTest, AnOddOrderIsTheEvenOrderBelowIt) {
  CIirLowPass five, four;
  five.Init(0, 5, W(1000));
  four.Init(0, 4, W(1000));
  // Order 5 is built like order 4: First().Count() is 2, and the magnitudes are identical at every
  // frequency checked.
  EXPECT_EQ(five.First().Count(), 2);
  for (double f : {500.0, 1000.0, 3000.0}) EXPECT_DOUBLE_EQ(five.Magnitude(W(f)), four.Magnitude(W(f)));
}

TEST(IirFilterTest, AccumulatingStepsSumBandsAndDivide) {
  const auto in = Sine(2000, 700, kRate, 8000);
  CIirLowPass a, b, c, ref;
  for (CIirLowPass* r : {&a, &b, &c, &ref}) r->Init(0, 8, W(1000));
  std::vector<float> acc(in.size());
  std::vector<std::int16_t> out(in.size());
  // Three identical records add into one accumulator under step numbers 0 to 2 with divisor 3. The
  // stored average must match a single plain run to within 1.
  a.RunAccumulate(1.0f, true, in.data(), 0, 2000, out.data(), acc.data(), 0, 0, 3.0f);
  b.RunAccumulate(1.0f, true, in.data(), 0, 2000, out.data(), acc.data(), 0, 1, 3.0f);
  c.RunAccumulate(1.0f, true, in.data(), 0, 2000, out.data(), acc.data(), 0, 2, 3.0f);
  const auto expected = Filter(ref, in);
  for (std::size_t i = 0; i < in.size(); ++i) ASSERT_NEAR(out[i], expected[i], 1) << i;
}

}  // namespace
