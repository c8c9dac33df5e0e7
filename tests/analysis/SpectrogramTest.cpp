// The spectral view's spectrogram: frames, the time grid, the matrix build, and the
// settings file "sonrest.svs".
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "analysis/Spectrogram.h"
#include "analysis/SpectrumEngine.h"
#include "analysis/SpectrumSettings.h"
#include "platform/UserServices.h"
#include "tests/analysis/FakeAnalysisWindow.h"
#include "tests/support/TestFiles.h"

namespace {

using testing_support::FieldBytes;

// Every grid row is checked against CSpectrumEngine run directly on the frame centred at that
// row's sample position. This ties the spectrogram to the single-frame estimator exactly.
TEST(Spectrogram, RowsEqualTheSingleFrameSpectrumAtTheirGridPositions) {
  std::mt19937 random(5);
  std::uniform_int_distribution<int> noise(-9000, 9000);
  std::vector<std::int16_t> samples(2 * 44100);
  for (auto& v : samples) v = static_cast<std::int16_t>(noise(random));
  FakeAnalysisWindow window(samples, 2, 44100);  // one second of stereo
  // For a one-second stereo file with the cursor at its middle, this asks for 15 frames with a 32
  // ms step.
  const SpectrogramGrid grid = ComputeSpectrogramGrid(22050, 44100, 44100, 15, 32);
  ASSERT_FALSE(grid.tooShort);
  std::vector<double> out[4];
  // Filling with -1 makes any point the frame computation leaves unwritten stand out.
  for (auto& o : out) o.assign(64, -1.0);
  for (int i : {0, 7, 14}) {
    SpectrogramRequest r;
    r.position = GridSample(44100, grid.startMs + i * grid.zoom);
    r.fftOn = 1;
    r.arOn = 1;
    for (int k = 0; k < 4; ++k) r.outputs[k] = out[k].data();
    ASSERT_TRUE(ComputeSpectrogramFrame(&window, &r));
    // The same frame through the estimator directly.
    const FrameSpan span = CenteredFrame(r.position, 1024, 44100);
    CSpectrumEngine engine(1024, 256, 0, 64, true);
    std::vector<std::int16_t> left(1024), right(1024);
    for (int t = 0; t < span.length; ++t) {
      left[t] = samples[2 * (span.start + t)];
      right[t] = samples[2 * (span.start + t) + 1];
    }
    std::vector<double> p(64);
    engine.FftSpectrum(right.data(), p.data());
    // The match must be exact, not close. out[1] must be the right channel's FFT spectrum and
    // out[2] the left channel's AR spectrum.
    for (int j = 0; j < 64; ++j) EXPECT_DOUBLE_EQ(out[1][j], p[j]);
    const FrameSpan arSpan = CenteredFrame(r.position, 256, 44100);
    std::vector<std::int16_t> arLeft(256);
    for (int t = 0; t < arSpan.length; ++t) arLeft[t] = samples[2 * (arSpan.start + t)];
    engine.ArSpectrum(arLeft.data(), p.data());
    for (int j = 0; j < 64; ++j) EXPECT_DOUBLE_EQ(out[2][j], p[j]);
  }
}

// Worked case "middle": cursor 220,500 at 44.1 kHz is 5,000 ms. With the current frame at index 15
// of 31, the grid starts at 5,000 - 32 × 15 = 4,520 ms. That gives sample 22 + 4,520 × 441 / 10 =
// 199,354, where 441 / 10 is samples per millisecond.
TEST(Spectrogram, TimeGridCases) {
  struct Case {
    const char* what;
    std::int64_t cursor, length;
    int rate, frames, zoom;
    std::int64_t startMs, startSample;
    int zoomOut, current;
  };
  const Case cases[] = {
      // Cursor at 0: the first frame is centred on floor(R / 2000).
      {"cursor at 0", 0, 441000, 44100, 31, 32, 0, 22, 32, 0},
      {"middle", 220500, 441000, 44100, 31, 32, 5000 - 32 * 15, 22 + (5000 - 480) * 441 / 10, 32, 15},
      // Near the end the grid slides back so that its last frame ends at the file's end.
      {"near the end", 440000, 441000, 44100, 31, 32, 9999 - 32 * 30, 22 + (9999 - 960) * 441 / 10, 32, 29},
      // One second, 61 frames of 32 ms do not fit: the step becomes 999 / 61 = 16 ms.
      {"short file", 22050, 44100, 44100, 61, 32, 20, 22 + 882, 16, 30},
      // 20 minutes in: cursor x 1000 is far beyond 2^31.
      {"long file", 52920000, 60000000, 44100, 31, 32, 1200000 - 480, 22 + (1200000LL - 480) * 441 / 10, 32, 15},
  };
  // Whatever the case, the grid's last sample must not pass the file's end.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const SpectrogramGrid g = ComputeSpectrogramGrid(c.cursor, c.length, c.rate, c.frames, c.zoom);
    ASSERT_FALSE(g.tooShort);
    EXPECT_EQ(g.startMs, c.startMs);
    EXPECT_EQ(g.startSample, c.startSample);
    EXPECT_EQ(g.zoom, c.zoomOut);
    EXPECT_EQ(g.currentFrame, c.current);
    EXPECT_LE(g.endSample, c.length);
  }
  // 40 samples cannot hold 61 frames, and a rate of 0 can hold no frame at all; both are reported
  // as too short.
  EXPECT_TRUE(ComputeSpectrogramGrid(0, 40, 44100, 61, 32).tooShort);
  EXPECT_TRUE(ComputeSpectrogramGrid(0, 1000, 0, 61, 32).tooShort);
}

TEST(Spectrogram, OverlapIndicatorAndFrequencyCursor) {
  // 32 ms at 44.1 kHz is 1,411 samples. A 2,048-sample frame is longer than that step, so frames
  // overlap, while a 1,024-sample frame does not.
  EXPECT_TRUE(FramesOverlap(44100, 32, 2048));   // step 1,411 samples
  EXPECT_FALSE(FramesOverlap(44100, 32, 1024));
  // Marker 256 and the out-of-range -1 both give the middle column 32; marker 0 gives the
  // rightmost column and 5,000 the leftmost. Mapping column 32 back gives 251, not 256.
  EXPECT_EQ(FrequencyColumnFromMarker(256, 64), 32);
  EXPECT_EQ(FrequencyColumnFromMarker(-1, 64), 32);
  EXPECT_EQ(FrequencyColumnFromMarker(0, 64), 63);
  EXPECT_EQ(FrequencyColumnFromMarker(5000, 64), 0);
  EXPECT_EQ(MarkerFromFrequencyColumn(32, 64), 251);
}

TEST(Spectrogram, MatrixBuildScalesToTheSurfaceRange) {
  // dB minimum index 6 (D = 10): 1e-10 below the maximum lands at 0, the maximum at 300.
  std::vector<double> values = {2.0, 2e-10, 2e-5, 0.0, 1e-11, std::nan("")};
  std::vector<double> z;
  double factor = 0;
  bool known = false;
  // Trace: the maximum 2.0 gives factor 0.5, so row 0 scales to 1, 1e-10 and 1e-5. With D = 10
  // decades, 300 × (log10 + 10) / 10 maps these to 300, 0 and 150. Row 1's zero, the value below
  // the floor and the NaN all end finite.
  BuildSpectrogramMatrix(values, 2, 3, true, false, 6, &factor, &known, &z);
  ASSERT_TRUE(known);
  EXPECT_DOUBLE_EQ(factor, 0.5);
  // Frequency runs from right (0 Hz) to left.
  EXPECT_DOUBLE_EQ(z[2], 300.0);
  EXPECT_NEAR(z[1], 0.0, 1e-9);
  EXPECT_NEAR(z[0], 150.0, 1e-9);
  EXPECT_DOUBLE_EQ(z[5], 0.0);  // log10 of 0
  EXPECT_DOUBLE_EQ(z[3], 0.0);  // not a number
  for (double v : z) EXPECT_TRUE(std::isfinite(v));

  // Normalize off keeps the previous factor; the first build of a dialog measures one.
  std::vector<double> louder = {4.0, 1.0, 1.0};
  // This build is linear, 300 × value × factor. Because factor is already known, 0.5 is reused: 4
  // gives 600, clamped to 300, and 1 gives 150.
  BuildSpectrogramMatrix(louder, 1, 3, false, true, 3, &factor, &known, &z);
  EXPECT_DOUBLE_EQ(z[2], 300.0);  // 300 x 4 x 0.5, held at 300
  EXPECT_DOUBLE_EQ(z[1], 150.0);
  double fresh = 0;
  bool freshKnown = false;
  // A fresh, unknown factor is measured as 1 / 4, so 1 maps to 300 × 0.25 = 75.
  BuildSpectrogramMatrix(louder, 1, 3, false, true, 3, &fresh, &freshKnown, &z);
  EXPECT_TRUE(freshKnown);
  EXPECT_DOUBLE_EQ(z[2], 300.0);
  EXPECT_DOUBLE_EQ(z[0], 75.0);
}

// --- "sonrest.svs" ---

TEST(SpectrumSettingsFile, GoldenBytesAndRoundTrip) {
  SpectrumFileValues v;
  v.frames = 45;
  v.methodFft = 0;
  v.windowing = 0;
  v.dbMinIndex = 6;
  v.arOrderIndex = 5;
  v.arFrameIndex = 4;
  v.fftFrameIndex = 0;
  v.linear = 1;
  v.zoom = 1000;
  v.frequencyMarking = 1;
  std::uint8_t bytes[CSpectrumSettingsFile::kSize];
  CSpectrumSettingsFile::Encode(v, bytes);
  // There are twelve little-endian 32-bit fields followed by 1,020 zero bytes, 48 + 1,020 = 1,068
  // bytes in all. Encode writes 1 as the first field.
  const auto golden =
      FieldBytes().I32(1).I32(45).I32(0).I32(0).I32(6).I32(5).I32(4).I32(0).I32(1).I32(1).I32(1000).I32(1).Zeros(1020).bytes();
  ASSERT_EQ(golden.size(), 1068u);
  EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + 1068), golden);
  SpectrumFileValues back;
  ASSERT_TRUE(CSpectrumSettingsFile::Decode(bytes, sizeof bytes, &back));
  EXPECT_EQ(back.frames, 45);
  EXPECT_EQ(back.methodFft, 0);
  EXPECT_EQ(back.zoom, 1000);
  EXPECT_EQ(back.frequencyMarking, 1);
  EXPECT_EQ(back.arOrderIndex, 5);
  // The first value is not checked.
  bytes[0] = 77;
  EXPECT_TRUE(CSpectrumSettingsFile::Decode(bytes, sizeof bytes, &back));
}

TEST(SpectrumSettingsFile, AValueOutOfRangeOrAShortFileIsIgnored) {
  struct Case {
    const char* what;
    int offset, value;
  };
  // Each case overwrites one little-endian 32-bit field of otherwise valid bytes at the given
  // offset. Shown rejections: frames that are 0, even or 63, and zoom outside 1 to 1,000.
  const Case cases[] = {{"frames 0", 4, 0},       {"frames even", 4, 32},     {"frames 63", 4, 63},
                        {"zoom 0", 40, 0},        {"zoom 1001", 40, 1001},    {"order 6", 20, 6},
                        {"dB index 7", 16, 7},    {"FFT frame -1", 28, -1},   {"AR frame 5", 24, 5},
                        {"both methods", 32, 1},  {"marking 2", 44, 2}};
  SpectrumFileValues good;
  std::uint8_t base[CSpectrumSettingsFile::kSize];
  CSpectrumSettingsFile::Encode(good, base);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::uint8_t bytes[CSpectrumSettingsFile::kSize];
    std::copy(base, base + sizeof base, bytes);
    for (int i = 0; i < 4; ++i) bytes[c.offset + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(c.value) >> (8 * i));
    SpectrumFileValues out;
    out.frames = 99;
    EXPECT_FALSE(CSpectrumSettingsFile::Decode(bytes, sizeof bytes, &out));
    // A rejected file leaves the output values untouched, so frames keeps its marker value 99.
    EXPECT_EQ(out.frames, 99);
  }
  SpectrumFileValues out;
  // One byte short of kSize is refused even though every value in it is valid.
  EXPECT_FALSE(CSpectrumSettingsFile::Decode(base, 1067, &out));
}

TEST(SpectrumSettingsFile, SaveWritesTheWholeFileAndLoadReadsItBack) {
  plat::RecordingUserServices services;
  testing_support::TempDir dir;
  const std::string path = CSpectrumSettingsFile::PathIn(dir.Path());
  SpectrumFileValues v;
  v.frames = 61;
  v.zoom = 7;
  ASSERT_TRUE(CSpectrumSettingsFile::Save(path, v));
  // Save writes all 1,068 bytes, including the zero padding.
  EXPECT_EQ(testing_support::FileSize(path), 1068);
  SpectrumFileValues back;
  ASSERT_TRUE(CSpectrumSettingsFile::Load(path, &back));
  EXPECT_EQ(back.frames, 61);
  EXPECT_EQ(back.zoom, 7);
  // A missing settings file makes Load return false, and it shows no message.
  EXPECT_FALSE(CSpectrumSettingsFile::Load(dir.File("missing.svs"), &back));
  EXPECT_TRUE(services.Messages().empty());
}

}  // namespace
