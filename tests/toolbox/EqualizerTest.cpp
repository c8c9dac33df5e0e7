// The equalizer bank, its file run and the presets store and file.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/UserServices.h"
#include "tests/toolbox/Signals.h"
#include "toolbox/EqualizerBank.h"
#include "toolbox/EqualizerLanes.h"
#include "toolbox/EqualizerPresets.h"

using testing_support::TempDir;
using toolbox_test::ReadWav;
using toolbox_test::Rms;
using toolbox_test::Sine;
using toolbox_test::WriteWav;

namespace {

// The lanes give exactly the samples of the channels' banks run one after the other, over
// several blocks (the delay lines carry on) and after a reset, for every band count, mono
// and stereo, 16 and 8 bits, with loud noise that clips.
TEST(EqualizerLanes, SameSamplesAsTheBanks) {
  // Rates 11025, 22050 and 22051 sit at the steps of the band-count table in the next test, so the
  // lanes are checked at 8, 9 and 10 bands. The 8-bit cases test the unsigned sample path.
  const struct {
    float rate;
    int channels;
    bool is16Bit;
  } cases[] = {{11025, 1, true}, {22050, 2, true}, {44100, 2, true}, {44100, 1, true},
               {48000, 2, false}, {16000, 1, false}, {22051, 2, true}};
  // Settings span the whole -15..15 range. Negative settings boost (EqualizerGain(-15) is about
  // 5.6), so with the loud noise below the output clips, and the lanes must match the banks on
  // clipped samples too.
  const int settings[kMaxEqualizerBands] = {-15, 7, 0, -3, 15, 2, -9, 4, 11, -6};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.channels << " ch, " << (c.is16Bit ? 16 : 8));
    std::vector<std::unique_ptr<CEqualizerBank>> banks;
    std::vector<const CEqualizerBank*> designs;
    // Mono builds one bank with second argument 0; stereo builds two, with 1 and 2. designs holds
    // raw pointers into banks. lanes is declared after banks, so it is destroyed first and never
    // holds a design that is gone.
    for (int m = c.channels == 1 ? 0 : 1; m <= (c.channels == 1 ? 0 : 2); ++m) {
      banks.push_back(std::make_unique<CEqualizerBank>(c.rate, m));
      designs.push_back(banks.back().get());
    }
    float gains[kMaxEqualizerBands];
    // The same gains array feeds the lanes and every bank Run, so any difference can only come
    // from the processing.
    for (int k = 0; k < kMaxEqualizerBands; ++k) gains[k] = EqualizerGain(settings[k], false);
    CEqualizerLanes lanes(designs, gains, kEqualizerDivisor);
    ASSERT_TRUE(lanes.IsValid());

    // 2223 frames make three full blocks of 700 and a last one of min(700, 2223 - 2100) = 123.
    const int frames = 3 * 700 + 123;  // blocks of 700, not a multiple of the lanes' chunk
    const std::vector<std::int16_t> noise = toolbox_test::Noise(frames * c.channels, 30000);
    std::vector<std::uint8_t> input(static_cast<std::size_t>(frames * c.channels) * (c.is16Bit ? 2 : 1));
    if (c.is16Bit) {
      std::memcpy(input.data(), noise.data(), input.size());
    } else {
      // 8-bit input is the high byte of each noise sample moved to unsigned. For example, 30000 >>
      // 8 is 117, giving 245, and -30000 >> 8 is -118, giving 10.
      for (std::size_t i = 0; i < input.size(); ++i) input[i] = static_cast<std::uint8_t>((noise[i] >> 8) + 128);
    }
    // Bytes per frame are the channels times 2 or 1, for example 4 for 16-bit stereo. This value
    // offsets each block in input, expected and got alike.
    const std::size_t frameBytes = input.size() / frames;
    // The second pass runs after Reset on both sides. If either side kept its delay lines from the
    // first pass, the two outputs would differ.
    for (int pass = 0; pass < 2; ++pass) {
      for (auto& b : banks) b->Reset();
      lanes.Reset();
      // got starts as 0xAA, so any byte the lanes leave unwritten fails the comparison.
      std::vector<std::uint8_t> expected(input.size()), got(input.size(), 0xAA);
      // One block's worth of floats (700 frames times channels) is shared by every bank and every
      // block.
      std::vector<float> accumulator(static_cast<std::size_t>(700 * c.channels));
      for (int first = 0; first < frames; first += 700) {
        const int n = std::min(700, frames - first);
        const std::uint8_t* in = input.data() + first * frameBytes;
        // The banks run one after the other on the same block and write into expected, which is
        // the reference the lanes must reproduce.
        for (auto& b : banks) b->Run(gains, c.is16Bit, in, 0, n, expected.data() + first * frameBytes, accumulator.data(), 0);
        lanes.Run(c.is16Bit, in, n, got.data() + first * frameBytes);
      }
      // The check is byte-for-byte equality with no tolerance: the lanes must give exactly the
      // banks' samples.
      ASSERT_EQ(got, expected) << "pass " << pass;
    }
  }
}

// The table fixes the steps: up to 11025 Hz gives 8 bands, up to 22050 Hz gives 9, and above that
// 10. The rate factor is the rate over the top of its step, for example 8000/11025 or 22051/44100,
// while 48000 still gives 1.0.
TEST(EqualizerBank, BandCountsAndRateFactorsFollowTheRate) {
  struct Case {
    float rate;
    int bands;
    double factor;
  } cases[] = {{8000, 8, 8000 / 11025.0},  {11025, 8, 1.0},        {11026, 9, 11026 / 22050.0},
               {22050, 9, 1.0},            {22051, 10, 22051 / 44100.0}, {32000, 10, 32000 / 44100.0},
               {44100, 10, 1.0},           {48000, 10, 1.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    EXPECT_EQ(EqualizerBandCount(c.rate), c.bands);
    EXPECT_DOUBLE_EQ(EqualizerRateFactor(c.rate), c.factor);
    // A bank built at each rate must report the same band count as EqualizerBandCount.
    CEqualizerBank bank(c.rate, 0);
    EXPECT_TRUE(bank.IsValid());
    EXPECT_EQ(bank.BandCount(), c.bands);
  }
}

// A setting s gives 0.891250938^s, so positive settings cut and negative ones boost. With the
// second argument true the gain is the square root, so -6 gives 0.891250938^-3.
TEST(EqualizerBank, GainsAreTheSettingsPowersAndTheirRootsWithLinearPhase) {
  EXPECT_FLOAT_EQ(EqualizerGain(0, false), 1.0f);
  EXPECT_NEAR(EqualizerGain(15, false), std::pow(0.891250938, 15), 1e-6);
  // The looser tolerance fits the larger value: 0.891250938^-15 is about 5.6.
  EXPECT_NEAR(EqualizerGain(-15, false), std::pow(0.891250938, -15), 1e-4);
  EXPECT_NEAR(EqualizerGain(15, true), std::sqrt(std::pow(0.891250938, 15)), 1e-6);
  EXPECT_NEAR(EqualizerGain(-6, true), std::pow(0.891250938, -3), 1e-5);
  EXPECT_FLOAT_EQ(EqualizerGain(40, false), EqualizerGain(15, false));  // held to -15..15
  EXPECT_FLOAT_EQ(EqualizerGain(-300, false), EqualizerGain(-15, false));
}

// One band at a time on a sine at its centre: the output level is the band's design
// magnitude over the divisor; all bands at 0 dB follow the sum of the designs.
TEST(EqualizerBank, EachBandAndTheWholeBankFollowTheirDesigns) {
  // Each band runs alone at gain 1 on a sine at its frequency. Bands 0 and 9 use 25 Hz and 16 kHz
  // instead of EqualizerNominalFrequency, and every band must pass more than half its input there.
  const float rate = 44100;
  const int frames = 32768;
  for (int k = 0; k < 10; ++k) {
    SCOPED_TRACE(k);
    const double f = k == 0 ? 25.0 : k == 9 ? 16000.0 : EqualizerNominalFrequency(k, 10);
    const auto in = Sine(frames, f, rate, 10000);
    std::vector<std::int16_t> out(in.size());
    std::vector<float> acc(in.size());
    float gains[10] = {};
    gains[k] = 1.0f;
    CEqualizerBank bank(rate, 0);
    bank.Run(gains, true, in.data(), 0, frames, out.data(), acc.data(), 0);
    // RMS is taken over the second half only, so the filters' settling at the start does not
    // count; the ratio is the measured gain.
    const double measured = Rms(out, frames / 2, frames) / Rms(in, frames / 2, frames);
    // The output level is the band's design magnitude divided by kEqualizerDivisor, within 0.02.
    EXPECT_NEAR(measured, bank.BandMagnitude(k, f) / kEqualizerDivisor, 0.02);
    EXPECT_GT(bank.BandMagnitude(k, f), 0.5);
  }
  const float unity[10] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  CEqualizerBank bank(rate, 0);
  // Between two bands' edges (700 Hz lies between 650 and 769 Hz) the designs leave a dip.
  for (double f : {125.0, 1000.0, 4000.0, 700.0, 3000.0}) {
    SCOPED_TRACE(f);
    const auto in = Sine(frames, f, rate, 10000);
    std::vector<std::int16_t> out(in.size());
    std::vector<float> acc(in.size());
    // The bank is shared across frequencies, so Reset clears what the previous sine left in it
    // before each run.
    bank.Reset();
    bank.Run(unity, true, in.data(), 0, frames, out.data(), acc.data(), 0);
    const double measured = Rms(out, frames / 2, frames) / Rms(in, frames / 2, frames);
    // With every band at 1 the output follows Magnitude(unity, f). At 700 and 3000 Hz the level is
    // held only to that design value, not to 0 dB.
    EXPECT_NEAR(measured, bank.Magnitude(unity, f), 0.02);
    if (f == 125.0 || f == 1000.0 || f == 4000.0) {
      EXPECT_NEAR(measured, 1.0, 0.25);  // near 0 dB at a centre
    }
  }
}

// The third argument marks 16-bit and the fourth mono. Among the values shown, only 32767 counts
// in 16 bits and only 0 in 8 bits; 32766, -32767, 1 and 254 do not. Stereo with 2 frames reads 4
// samples, so the last one is reached.
TEST(EqualizerBank, ClippedSamplesAreFullScaleOnly) {
  const std::int16_t s16[] = {0, 32766, -32767, 32767};
  EXPECT_FALSE(HasClippedSamples(s16, 3, true, true));
  EXPECT_TRUE(HasClippedSamples(s16, 2, true, false));  // the fourth sample: right channel
  const std::uint8_t s8[] = {1, 254, 128, 0};
  EXPECT_FALSE(HasClippedSamples(s8, 3, false, true));
  EXPECT_TRUE(HasClippedSamples(s8, 2, false, false));
}

// Each test gets its own temporary directory, and user records the messages the code reports.
class EqualizerRunTest : public ::testing::Test {
 protected:
  TempDir dir;
  plat::RecordingUserServices user;
};

// A full-scale stereo sine reports clipping even with every setting at 0, and the output still
// receives every sample.
TEST_F(EqualizerRunTest, AFullScaleSourceWarnsAtZeroDbAndASelectionKeepsTheRest) {
  const int frames = 20000;
  auto in = Sine(frames, 1000, 44100, 32767, 2);
  const std::string src = WriteWav(dir, "in.wav", 44100, 2, in);
  CWaveFile source, out;
  ASSERT_TRUE(source.Open(src, OF_READ));
  ASSERT_TRUE(out.Open(dir.File("out.wav"), OF_CREATE | OF_READWRITE));
  WAVEFILEHEADER h;
  source.GetHeader(&h);
  out.SetHeader(h);
  const int zero[10] = {};
  // Only end is set, so this run goes up to frame 20000 with the other range fields at their
  // defaults.
  IirRunRange whole;
  whole.end = frames;
  bool clipped = false;
  // 0 means the run succeeded; the clipping result comes back through the last pointer.
  EXPECT_EQ(RunEqualizerFile(10, zero, false, &source, &out, whole, nullptr, &clipped), 0);
  EXPECT_TRUE(clipped);
  out.Close();
  EXPECT_EQ(ReadWav(dir.File("out.wav")).size(), in.size());

  // A quiet source at -6 dB in every band and a selection: the frames outside it are the
  // source's, the margins only settle the filters.
  in = Sine(frames, 1000, 44100, 8000, 2);
  const std::string quiet = WriteWav(dir, "quiet.wav", 44100, 2, in);
  CWaveFile q, copy;
  ASSERT_TRUE(q.Open(quiet, OF_READ));
  // copy.wav starts as a byte copy of the source, so frames outside the selection already hold
  // source samples and must come out unchanged.
  testing_support::WriteFileBytes(dir.File("copy.wav"), testing_support::ReadFileBytes(quiet));
  ASSERT_TRUE(copy.Open(dir.File("copy.wav"), OF_READWRITE));
  const int minus6[10] = {6, 6, 6, 6, 6, 6, 6, 6, 6, 6};
  IirRunRange sel;
  sel.first = 8000;
  // end is one past the last frame processed: from frame 12001 on, the output compares equal to
  // the source.
  sel.end = 12001;
  // warmUp frames before first only settle the filters. Output is written from outputFirst, so
  // frames before 8000 stay the source's.
  sel.warmUp = kEqualizerMargin;
  sel.outputFirst = 8000;
  sel.forwardWritesOutput = false;
  sel.finishAfterStop = false;
  // clipped is preset to true so the check below shows the run clears it.
  clipped = true;
  EXPECT_EQ(RunEqualizerFile(10, minus6, false, &q, &copy, sel, nullptr, &clipped), 0);
  EXPECT_FALSE(clipped);
  copy.Close();
  const auto got = ReadWav(dir.File("copy.wav"));
  ASSERT_EQ(got.size(), in.size());
  // The file is stereo, so 8000 frames are 16000 samples.
  EXPECT_TRUE(std::equal(got.begin(), got.begin() + 8000 * 2, in.begin()));
  EXPECT_TRUE(std::equal(got.begin() + 12001 * 2, got.end(), in.begin() + 12001 * 2));
  // Setting 6 in every band must cut 6 dB, a level ratio of 10^(-6/20), about 0.501. It is
  // measured from frame 9000 to 12000, well inside the selection.
  EXPECT_NEAR(Rms(got, 9000, 12000, 2) / Rms(in, 9000, 12000, 2), std::pow(10.0, -6 / 20.0), 0.05);
}

// At 22050 Hz the table gives 9 bands, so 10 settings are refused with -1 while 9 settings run.
TEST_F(EqualizerRunTest, SettingsForAnotherBandCountAreRefused) {
  const std::string src = WriteWav(dir, "in.wav", 22050, 1, Sine(1000, 440, 22050, 1000));
  CWaveFile source, out;
  ASSERT_TRUE(source.Open(src, OF_READ));
  ASSERT_TRUE(out.Open(dir.File("out.wav"), OF_CREATE | OF_READWRITE));
  WAVEFILEHEADER h;
  source.GetHeader(&h);
  out.SetHeader(h);
  const int zero[10] = {};
  IirRunRange whole;
  whole.end = 1000;
  EXPECT_EQ(RunEqualizerFile(10, zero, false, &source, &out, whole, nullptr, nullptr), -1);
  EXPECT_EQ(RunEqualizerFile(9, zero, true, &source, &out, whole, nullptr, nullptr), 0);
}

// --- Presets ---

TEST(EqualizerPresets, GoldenBytes) {
  // Even with no presets the encoding is 1682 bytes, all zero: the empty tables and a count of 0
  // are still written out.
  EqualizerPresets none;
  const auto empty = EncodeEqualizerPresets(none);
  ASSERT_EQ(empty.size(), 1682u);
  EXPECT_TRUE(std::all_of(empty.begin(), empty.end(), [](std::uint8_t b) { return b == 0; }));

  EqualizerPresets two;
  const int rock[10] = {3, 2, 1, 0, -1, -2, -3, 4, 5, 6};
  const int loud[8] = {15, 15, 15, 15, 15, 15, 15, 15};
  ASSERT_TRUE(two.Add("Rock", rock, 10));
  ASSERT_TRUE(two.Add("* Speech", loud, 8));
  // After Add, rows and flags are overwritten by hand, so every table and both flag entries hold
  // values Add would not derive. The golden file then checks each field's place.
  two.bands10[1] = {-15, -15, -15, -15, -15, -15, -15, -15, -15, -15};
  two.bands9[1] = {};
  two.flags[1] = 0x0D;
  two.bands10[0][9] = 6;
  two.bands9[0] = {3, 2, 1, 0, -1, -2, -3, 4, 5};
  two.bands8[0] = {};
  two.flags[0] = 3;
  const auto bytes = EncodeEqualizerPresets(two);
  // The seed of the fuzz target was written field by field from the layout.
  EXPECT_EQ(bytes, testing_support::ReadFileBytes(SONREST_SOURCE_DIR "/tests/fuzz/seeds/equalizerpresets/two.eql"));
  EqualizerPresets back;
  // The reason argument is optional and nullptr is passed; decoding must give back presets equal
  // to the encoded ones.
  ASSERT_TRUE(DecodeEqualizerPresets(bytes.data(), bytes.size(), &back, nullptr));
  EXPECT_EQ(back, two);
}

// Add derives rows for the other band counts from the row it is given, but the flag records only
// the count it was given.
TEST(EqualizerPresets, AddStoreRemoveAndApply) {
  EqualizerPresets p;
  const int s10[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  const int s9[9] = {-1, -2, -3, -4, -5, -6, -7, -8, -9};
  const int s8[8] = {5, 5, 5, 5, 5, 5, 5, -5};
  ASSERT_TRUE(p.Add("ten", s10, 10));
  ASSERT_TRUE(p.Add("nine", s9, 9));
  ASSERT_TRUE(p.Add("eight", s8, 8));
  // Rows a new preset derives for the other sets.
  EXPECT_EQ(p.Row(0, 9), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(p.Row(0, 8), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
  // From 9 to 10 the row ends with -8, not a repeat of -9; from 8 to 10 the last setting, -5, is
  // repeated twice.
  EXPECT_EQ(p.Row(1, 10), (std::vector<int>{-1, -2, -3, -4, -5, -6, -7, -8, -9, -8}));
  EXPECT_EQ(p.Row(2, 10), (std::vector<int>{5, 5, 5, 5, 5, 5, 5, -5, -5, -5}));
  EXPECT_EQ(p.flags[0], kPresetHas10);
  EXPECT_EQ(p.flags[2], kPresetHas8);
  // Saving at another rate adds that set's flag.
  ASSERT_TRUE(p.Store(0, s8, 8, false));
  EXPECT_EQ(p.flags[0], kPresetHas10 | kPresetHas8);
  EXPECT_EQ(p.Row(0, 10)[0], 1);

  // Removing the second keeps the third's name, rows and flags together.
  const auto third10 = p.Row(2, 10);
  // Remove shifts later presets down one place. Find then returns the new index for "eight" and -1
  // for the removed name.
  ASSERT_TRUE(p.Remove(1));
  EXPECT_EQ(p.count, 2);
  EXPECT_EQ(p.names[1], "eight");
  EXPECT_EQ(p.Row(1, 10), third10);
  EXPECT_EQ(p.flags[1], kPresetHas8);
  EXPECT_EQ(p.Find("eight"), 1);
  EXPECT_EQ(p.Find("nine"), -1);

  // A factory preset is neither stored over nor removed.
  p.flags[0] |= kPresetFactory;
  // A copy taken before both refusals shows that neither call changed anything.
  const EqualizerPresets before = p;
  EXPECT_FALSE(p.Store(0, s9, 9, false));
  EXPECT_FALSE(p.Remove(0));
  EXPECT_EQ(p, before);

  // The 31st is refused.
  while (p.count < kMaxEqualizerPresets) ASSERT_TRUE(p.Add("x", s10, 10));
  EXPECT_FALSE(p.Add("one more", s10, 10));
  EXPECT_EQ(p.count, 30);
}

TEST(EqualizerPresets, DamagedFilesAreRefusedWhole) {
  EqualizerPresets p;
  const int s[10] = {};
  p.Add("a", s, 10);
  const auto good = EncodeEqualizerPresets(p);
  // Each case takes a copy of a good one-preset file and damages one field. The count is two
  // bytes, low byte first, so 31 exceeds the limit and 0xFFFF reads as negative.
  struct Case {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&)> damage;
  } cases[] = {
      {"count 31", [](auto& b) { b[0] = 31; }},
      {"negative count", [](auto& b) { b[0] = 0xFF, b[1] = 0xFF; }},
      {"shorter than the count needs", [](auto& b) { b.resize(b.size() - 1); }},
      // A count damaged from 1 to 0 leaves the file 128 bytes too long: every table would
      // be read shifted and the factory marks lost.
      {"a count lowered", [](auto& b) { b[0] = 0; }},
      {"one byte more", [](auto& b) { b.push_back(0); }},
      {"a setting of 16", [](auto& b) { b[2 + 128] = 16; }},
      {"a setting of -16", [](auto& b) { b[2 + 128 + 600] = 0xF0, b[2 + 128 + 601] = 0xFF; }},
      {"a name without its zero", [](auto& b) { std::fill(b.begin() + 2, b.begin() + 130, 'n'); }},
      {"empty", [](auto& b) { b.clear(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto bytes = good;
    c.damage(bytes);
    // out starts as p, so the test sees a failed decode reset it to empty presets rather than
    // leave it as it was.
    EqualizerPresets out = p;
    std::string why;
    EXPECT_FALSE(DecodeEqualizerPresets(bytes.data(), bytes.size(), &out, &why));
    EXPECT_EQ(out, EqualizerPresets{});
    // Every refusal must also give a reason.
    EXPECT_FALSE(why.empty());
  }
  TempDir dir;
  const std::string path = GetEqualizerPresetsPath(dir.Path());
  EqualizerPresets loaded;
  std::string why;
  // Load tells a missing file from a damaged one, and a damaged file stays on disk byte for byte.
  EXPECT_EQ(LoadEqualizerPresets(path, &loaded, &why), EqualizerPresetsLoad::Missing);
  testing_support::WriteFileBytes(path, {5, 0, 1});
  EXPECT_EQ(LoadEqualizerPresets(path, &loaded, &why), EqualizerPresetsLoad::Damaged);
  EXPECT_EQ(testing_support::ReadFileBytes(path), (testing_support::Bytes{5, 0, 1}));  // kept
  plat::RecordingUserServices user;
  ASSERT_TRUE(SaveEqualizerPresets(path, p));
  // A saved file loads back as Loaded and equal to what was saved.
  EXPECT_EQ(LoadEqualizerPresets(path, &loaded, &why), EqualizerPresetsLoad::Loaded);
  EXPECT_EQ(loaded, p);
}

}  // namespace
