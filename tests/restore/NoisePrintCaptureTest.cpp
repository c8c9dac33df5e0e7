#include "restore/NoisePrintCapture.h"

#include <gtest/gtest.h>

#include <complex>

#include "platform/UserServices.h"
#include "tests/restore/NoiseTestSupport.h"

namespace {

using namespace noise_test;
using plat::RecordingUserServices;
using testing_support::TempDir;

constexpr const char* kTooSmall =
    "The selected block is too small - it should contain at least 2048 samples.";

class NoisePrintCaptureTest : public ::testing::Test {
 protected:
  std::string Write(const Sound& sound) {
    const std::string path = dir.File("noise.wav");
    WriteSound(path, sound);
    return path;
  }

  // Captures one channel of the block first..last of the soundfile at path into print.
  int Capture(const std::string& path, int channel, std::int64_t first, std::int64_t last, CNoisePrint& print,
              int* mono = nullptr) {
    FileWindow window(path);
    NoisePrintCaptureRequest request;
    request.window = &window;
    request.channel = channel;
    request.first = first;
    request.last = last;
    const int result = CaptureNoisePrint(request, print);
    if (mono) *mono = request.mono;
    return result;
  }

  TempDir dir;
  RecordingUserServices rec;
};

std::vector<float> ReflectionOf(const CNoiseModel& m, float* zeroLag = nullptr) {
  std::vector<float> k(20);
  const float r = PredictorToReflection(k.data(), m.a.data(), m.errorPower, 20);
  if (zeroLag) *zeroLag = r;
  return k;
}

TEST_F(NoisePrintCaptureTest, BlocksShorterThan2048SamplesAreRefused) {
  const std::string path = Write(Interleave({signals::Noise(10000, 1, 1000)}));
  CNoisePrint print;
  print.sourcePath = "before";
  EXPECT_EQ(Capture(path, 1, 100, 100 + 2046, print), 1);
  EXPECT_EQ(rec.Messages().size(), 1u);
  EXPECT_EQ(rec.Messages()[0].text, kTooSmall);
  EXPECT_EQ(print.sourcePath, "before");
  EXPECT_TRUE(rec.Progresses().empty());
  // A block reaching past the end of the file counts only what the file has.
  rec.Clear();
  EXPECT_EQ(Capture(path, 1, 8000, 12000, print), 1);
  EXPECT_EQ(rec.Messages()[0].text, kTooSmall);

  // Exactly 2048 samples: one frame of 2048, two of 1024, four of 512, eight of 256.
  rec.Clear();
  int mono = -1;
  EXPECT_EQ(Capture(path, 1, 100, 100 + 2047, print, &mono), 0);
  EXPECT_TRUE(rec.Messages().empty());
  EXPECT_EQ(mono, 1);
  EXPECT_EQ(print.present, 1);
  EXPECT_EQ(print.sourcePath, path);
  EXPECT_EQ(print.first, 100);
  EXPECT_EQ(print.last, 2147);
  for (const CNoiseModel& m : print.left) EXPECT_TRUE(m.IsUsable());
  ASSERT_EQ(rec.Progresses().size(), 1u);
  EXPECT_TRUE(rec.Progresses()[0].closed);
  EXPECT_EQ(rec.Progresses()[0].percents.back(), 100);

  rec.Clear();
  EmptyWindow empty;
  NoisePrintCaptureRequest request;
  request.window = &empty;
  request.last = 5000;
  EXPECT_EQ(CaptureNoisePrint(request, print), 1);
  EXPECT_EQ(rec.Messages()[0].text, "Choose the parent window for this function !");
}

// White noise: reflection coefficients near 0, error power the variance per sample (half
// of it for the smallest frame size); the right channel comes from the right samples.
TEST_F(NoisePrintCaptureTest, WhiteNoiseGivesZeroReflectionAndItsVariance) {
  const int n = 65536;
  const std::string path = Write(Interleave({signals::Noise(n, 2, 1000), signals::Noise(n, 3, 300)}));
  CNoisePrint print;
  int mono = -1;
  ASSERT_EQ(Capture(path, 1, 0, n - 1, print, &mono), 0);
  ASSERT_EQ(Capture(path, 0, 0, n - 1, print), 0);
  EXPECT_EQ(mono, 0);
  EXPECT_EQ(print.mono, 0);
  for (int channel : {1, 0}) {
    const double variance = channel ? 1000.0 * 1000.0 : 300.0 * 300.0;
    for (int s = 0; s < CNoisePrint::kFrameSizes; ++s) {
      SCOPED_TRACE(testing::Message() << "channel " << channel << ", frame size " << (128 << s));
      const CNoiseModel& m = print.Channel(channel)[static_cast<std::size_t>(s)];
      ASSERT_TRUE(m.IsUsable());
      for (float k : ReflectionOf(m)) EXPECT_LT(std::abs(k), 0.05);
      EXPECT_NEAR(m.errorPower, (s == 0 ? 0.5 : 1.0) * variance, 0.06 * variance);
    }
  }
}

// Noise of a known AR(2) spectrum: the model's spectrum E / |A|^2 (with the frame size 128
// model's error power doubled back) follows it within a decibel or so.
TEST_F(NoisePrintCaptureTest, ArNoiseGivesItsSpectrumBack) {
  const int n = 1 << 17;
  const std::vector<double> a = {-1.2, 0.6};
  const double sigma = 200;
  const std::string path = Write(Interleave({signals::ArProcess(a, sigma, n, 4)}));
  CNoisePrint print;
  ASSERT_EQ(Capture(path, 1, 0, n - 1, print), 0);
  for (int s = 0; s < CNoisePrint::kFrameSizes; ++s) {
    SCOPED_TRACE(testing::Message() << "frame size " << (128 << s));
    const CNoiseModel& m = print.left[static_cast<std::size_t>(s)];
    ASSERT_TRUE(m.IsUsable());
    const double power = m.errorPower * (s == 0 ? 2.0 : 1.0);
    double worst = 0;
    // Above the lowest frequencies, where the capture's mean tracker takes its share.
    for (double f = 0.01; f < 0.5; f += 0.005) {
      const std::complex<double> z = std::polar(1.0, -2 * signals::kPi * f);
      std::complex<double> model = 1.0, truth = 1.0 + a[0] * z + a[1] * z * z;
      for (int i = 0; i < 20; ++i)
        model += static_cast<double>(m.a[static_cast<std::size_t>(i)]) * std::pow(z, i + 1);
      const double db = Db(power / std::norm(model), sigma * sigma / std::norm(truth));
      worst = std::max(worst, std::abs(db));
    }
    EXPECT_LT(worst, 1.5);
  }
}

TEST_F(NoisePrintCaptureTest, DigitalSilenceLeavesEveryModelInvalid) {
  const std::string path = Write(Interleave({std::vector<double>(10000, 0.0)}));
  CNoisePrint print;
  print.left[3].valid = 1;
  EXPECT_EQ(Capture(path, 1, 0, 9999, print), 0);
  for (const CNoiseModel& m : print.left) EXPECT_EQ(m.valid, 0);
  EXPECT_FALSE(print.AllModelsUsable());
  EXPECT_TRUE(rec.Messages().empty());
}

// Stopped during frame size 512 of a 4,096-sample block (16 + 16 frames before it): 128 and
// 256 are complete, 512 is made of the three frames done, 1024 and 2048 are cleared.
TEST_F(NoisePrintCaptureTest, StoppingKeepsTheFramesSizesDone) {
  const std::string path = Write(Interleave({signals::Noise(4096, 5, 1000)}));
  CNoisePrint print = WhiteNoisePrint(1.0f, true);
  rec.AbortProgressAfter(16 + 16 + 3);
  EXPECT_EQ(Capture(path, 1, 0, 4095, print), 1);
  EXPECT_EQ(print.present, 1);  // the caller discards it
  for (int s = 0; s < 3; ++s) EXPECT_TRUE(print.left[static_cast<std::size_t>(s)].IsUsable()) << s;
  for (int s = 3; s < 5; ++s) EXPECT_EQ(print.left[static_cast<std::size_t>(s)].valid, 0) << s;
  ASSERT_EQ(rec.Progresses().size(), 1u);
  EXPECT_TRUE(rec.Progresses()[0].closed);
}

// 8-bit samples count as byte - 128: the error power is on that scale.
TEST_F(NoisePrintCaptureTest, EightBitSamplesAreBytesMinus128) {
  const std::string path = Write(Interleave({signals::Noise(20000, 6, 30)}, 8, 22050));
  CNoisePrint print;
  EXPECT_EQ(Capture(path, 1, 0, 19999, print), 0);
  EXPECT_NEAR(print.left[2].errorPower, 900.0, 90.0);
}

}  // namespace
