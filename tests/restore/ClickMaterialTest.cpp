#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "ClickTestSupport.h"
#include "platform/UserServices.h"
#include "restore/ClickFileRun.h"
#include "tests/support/TestFiles.h"

using namespace click_test;

// The click engine on kinds of material its own test signals do not cover, from the
// fixtures that bench/click-fixture.sh makes.

namespace {

// 2.5 s of a male voice from a speech synthesizer, made at 22,050 Hz and resampled to
// 44,100 Hz, so that nothing lies above 11 kHz (bench/click-fixture.sh makes it). Between
// its glottal pulses the model predicts such speech so well that every pulse stands out.
std::string VoicedSpeech() {
  return std::string(SONREST_RESTORE_FIXTURES) + "/male-speech-22k-44100.wav";
}

double SnrDb(const std::vector<std::int16_t>& clean, const std::vector<std::int16_t>& x) {
  double signal = 0, error = 0;
  for (std::size_t i = 0; i < clean.size(); ++i) {
    signal += static_cast<double>(clean[i]) * clean[i];
    error += (static_cast<double>(x[i]) - clean[i]) * (static_cast<double>(x[i]) - clean[i]);
  }
  return 10 * std::log10(signal / std::max(error, 1.0));
}

// The samples of x where `where` holds.
std::vector<std::int16_t> Pick(const std::vector<std::int16_t>& x, const std::vector<bool>& where) {
  std::vector<std::int16_t> picked;
  for (std::size_t i = 0; i < x.size(); ++i)
    if (where[i]) picked.push_back(x[i]);
  return picked;
}

}  // namespace

// The engine at its stored defaults, in speech mode and at a high threshold, on voiced speech
// with clicks at known positions: the file comes out closer to the clean speech than it
// went in, and stretches far from every click stay what they were. Alarms raised on
// glottal pulses used to grow to the longest alarm, because each later sample was tested
// against the extrapolation from before the pulse, and their fills swung across the whole
// range of the voice (errors of 20,000 and more).
TEST(ClickMaterialTest, TheDefaultsRepairClicksWithoutWreckingVoicedSpeech) {
  const Wave fixture = ReadWave(VoicedSpeech());
  ASSERT_EQ(fixture.header.channels, 1);
  ASSERT_EQ(fixture.frames, 110250);
  const std::vector<std::int16_t>& clean = fixture.samples;
  const std::vector<Click> clicks = {{8000, 1, 9000},   {19000, 3, 7000},  {31000, 8, 6000},
                                     {43000, 15, 8000}, {55000, 25, 6000}, {67000, 40, 5000},
                                     {79000, 2, 9000},  {91000, 5, 7000},  {102000, 12, 6000}};
  std::vector<double> x(clean.begin(), clean.end());
  // Clicks of random shape: a first sample at the full amplitude, then a decaying part and
  // a part that lasts as long as the click.
  Gaussian random(29);
  for (const Click& c : clicks) {
    for (int i = 0; i < c.length; ++i) {
      const double u1 = random.Uniform(2001) / 1000.0 - 1.0, u2 = random.Uniform(2001) / 1000.0 - 1.0;
      x[static_cast<std::size_t>(c.position + i)] +=
          c.amplitude * (i == 0 ? 1.0 : std::pow(0.9, i) * u1 + 0.3 * u2);
    }
  }
  const std::vector<std::int16_t> damaged = ToSamples(x);
  // Positions further than 200 samples from every click.
  std::vector<bool> far(clean.size(), true), inClick(clean.size(), false);
  for (const Click& c : clicks) {
    for (int i = std::max(0, c.position - 200); i < c.position + c.length + 200; ++i)
      far[static_cast<std::size_t>(i)] = false;
    for (int i = c.position; i < c.position + c.length; ++i) inClick[static_cast<std::size_t>(i)] = true;
  }

  testing_support::TempDir dir;
  plat::RecordingUserServices ui;
  WriteWave(dir.File("damaged.wav"), 1, damaged);
  struct Case {
    const char* name;
    int speechMode;
    float threshold;
  };
  for (const Case& c :
       {Case{"defaults", 0, 3.5f}, Case{"speech and music", 1, 3.5f}, Case{"threshold 6", 0, 6.0f}}) {
    SCOPED_TRACE(c.name);
    CClickParams params;
    params.m_bSpeechMode = static_cast<std::int16_t>(c.speechMode);
    params.m_fThreshold = c.threshold;
    const ClickFileRun run = RunDeClickFile(params, dir.File("damaged.wav"), dir.File("out.wav"),
                                            dir.File("out.det"), [](double) { return 0; });
    ASSERT_EQ(run.result, kClickDone);
    const std::vector<std::int16_t> out = ReadWave(dir.File("out.wav")).samples;
    ASSERT_EQ(out.size(), clean.size());

    EXPECT_GT(SnrDb(clean, out), SnrDb(clean, damaged) + 6.0);
    const std::vector<std::int16_t> cleanClicks = Pick(clean, inClick);
    EXPECT_GT(SnrDb(cleanClicks, Pick(out, inClick)), SnrDb(cleanClicks, Pick(damaged, inClick)) + 10.0);
    // A false alarm far from the clicks may still smooth over a click-like event of the
    // voice (a burst of a few samples): its error is the event's own excursion, well below a
    // quarter of the voice's peak of 16,400. Fills that swing across the voice's range
    // (errors of 9,000 to 25,000) are far beyond it.
    int worst = 0;
    std::size_t where = 0;
    for (std::size_t i = 0; i < clean.size(); ++i) {
      const int error = std::abs(out[i] - clean[i]);
      if (far[i] && error > worst) {
        worst = error;
        where = i;
      }
    }
    EXPECT_LT(worst, 4100) << "at sample " << where;
  }
  EXPECT_TRUE(ui.Messages().empty());
}

// Clicks that went through a low-pass after they happened (an old transfer of a clicking
// disc: the 8 kHz low-pass comes after the clicks) ring on both sides, and the model's fill
// of such a stretch may swing to full scale (here to -32,767 where the recorded music stays
// within 10,200). A fill that leaves the range of the recorded samples around its alarm by far is
// refused and the recorded samples are kept: the file comes out better than it went in and
// no louder.
TEST(ClickMaterialTest, AFillThatLeavesItsNeighboursRangeByFarIsRefused) {
  const std::string fixtures = SONREST_RESTORE_FIXTURES;
  const std::vector<std::int16_t> clean = ReadWave(fixtures + "/lowpassed-clicks-clean.wav").samples;
  const std::vector<std::int16_t> damaged = ReadWave(fixtures + "/lowpassed-clicks-damaged.wav").samples;
  ASSERT_EQ(clean.size(), 16000u);
  ASSERT_EQ(damaged.size(), 16000u);

  testing_support::TempDir dir;
  plat::RecordingUserServices ui;
  const ClickFileRun run = RunDeClickFile(CClickParams{}, fixtures + "/lowpassed-clicks-damaged.wav",
                                          dir.File("out.wav"), dir.File("out.det"), [](double) { return 0; });
  ASSERT_EQ(run.result, kClickDone);
  const std::vector<std::int16_t> out = ReadWave(dir.File("out.wav")).samples;
  ASSERT_EQ(out.size(), damaged.size());
  EXPECT_GT(SnrDb(clean, out), SnrDb(clean, damaged) + 1.0);
  auto peak = [](const std::vector<std::int16_t>& x) {
    int p = 0;
    for (std::int16_t v : x) p = std::max(p, std::abs(static_cast<int>(v)));
    return p;
  };
  EXPECT_LE(peak(out), peak(damaged));
}

// Loud clicks that clipped the input (bench/click-fixture.sh cuts them from the click bench's
// music): a flat run at full scale predicts itself, so it used to pass the test against the
// recorded samples, enter the model as recorded and leave the rest of the click to be
// extrapolated from full scale. The pulse at 8,000 came out held at +32,767 for 2 samples
// past the click's end and above +15,000 for 20 more, where the music rises from +470 to
// +2,460. After each click's end the
// result may depart from the clean music no further than the input does, give or take a
// small margin.
TEST(ClickMaterialTest, AClickThatClippedTheInputIsNotFilledIntoASwingPastItsEnd) {
  const std::string fixtures = SONREST_RESTORE_FIXTURES;
  const std::vector<std::int16_t> clean = ReadWave(fixtures + "/clipped-clicks-clean.wav").samples;
  const std::vector<std::int16_t> damaged = ReadWave(fixtures + "/clipped-clicks-damaged.wav").samples;
  ASSERT_EQ(clean.size(), 16000u);
  ASSERT_EQ(damaged.size(), 16000u);
  ASSERT_EQ(damaged[8005], 32767);  // the pulse clipped
  struct ClippedClick {
    int position;
    int length;
  };
  const ClippedClick clicks[] = {{934, 13},   {6167, 33},  {8000, 17}, {9489, 15},
                                 {10821, 18}, {12036, 14}, {14990, 37}};

  testing_support::TempDir dir;
  plat::RecordingUserServices ui;
  const ClickFileRun run = RunDeClickFile(CClickParams{}, fixtures + "/clipped-clicks-damaged.wav",
                                          dir.File("out.wav"), dir.File("out.det"), [](double) { return 0; });
  ASSERT_EQ(run.result, kClickDone);
  const std::vector<std::int16_t> out = ReadWave(dir.File("out.wav")).samples;
  ASSERT_EQ(out.size(), clean.size());

  EXPECT_GT(SnrDb(clean, out), SnrDb(clean, damaged) + 3.0);
  constexpr int kMargin = 256;
  for (const ClippedClick& c : clicks) {
    SCOPED_TRACE(c.position);
    const int end = c.position + c.length;
    for (int i = end; i < std::min(end + 200, 16000); ++i) {
      const auto u = static_cast<std::size_t>(i);
      const int input = std::abs(damaged[u] - clean[u]), output = std::abs(out[u] - clean[u]);
      ASSERT_LE(output, input + kMargin)
          << "at " << i - end << " past the end: " << out[u] << " for " << clean[u];
    }
  }
  EXPECT_TRUE(ui.Messages().empty());
}

// Long clicks with smooth tails, as scratches on shellac and vinyl make (bench/click-fixture.sh
// cuts them from the click bench's music): pulses of 29 to 38 samples that rise within a few
// samples and fall slowly, and damped oscillations. A tail that falls smoothly is predicted
// well from its own earlier samples; when such samples let the alarm go (or entered the model
// as recorded) the alarm closed a few samples into the click and the rest of it stayed: the
// file gained 2 dB. The pulses must be repaired over their whole length, and no click may come
// out worse than it went in.
TEST(ClickMaterialTest, LongClicksWithSmoothTailsAreRepairedOverTheirWholeLength) {
  const std::string fixtures = SONREST_RESTORE_FIXTURES;
  const std::vector<std::int16_t> clean = ReadWave(fixtures + "/long-clicks-clean.wav").samples;
  const std::vector<std::int16_t> damaged = ReadWave(fixtures + "/long-clicks-damaged.wav").samples;
  ASSERT_EQ(clean.size(), 48000u);
  ASSERT_EQ(damaged.size(), 48000u);
  struct LongClick {
    int position;
    int length;
    bool pulse;
  };
  const LongClick clicks[] = {
      {5332, 32, true}, {8297, 23, false}, {21703, 29, true}, {31120, 38, true}, {43246, 20, false}};

  testing_support::TempDir dir;
  plat::RecordingUserServices ui;
  const ClickFileRun run = RunDeClickFile(CClickParams{}, fixtures + "/long-clicks-damaged.wav", dir.File("out.wav"),
                                          dir.File("out.det"), [](double) { return 0; });
  ASSERT_EQ(run.result, kClickDone);
  const std::vector<std::int16_t> out = ReadWave(dir.File("out.wav")).samples;
  ASSERT_EQ(out.size(), clean.size());

  EXPECT_GT(SnrDb(clean, out), SnrDb(clean, damaged) + 12.0);
  // The error over each click and the 10 samples on either side of it.
  auto error = [&](const std::vector<std::int16_t>& x, const LongClick& c) {
    double sum = 0;
    for (int i = c.position - 10; i < c.position + c.length + 10; ++i) {
      const double d = static_cast<double>(x[static_cast<std::size_t>(i)]) - clean[static_cast<std::size_t>(i)];
      sum += d * d;
    }
    return sum;
  };
  double pulsesBefore = 0, pulsesAfter = 0;
  for (const LongClick& c : clicks) {
    SCOPED_TRACE(c.position);
    EXPECT_LE(error(out, c), error(damaged, c));
    if (c.pulse) {
      pulsesBefore += error(damaged, c);
      pulsesAfter += error(out, c);
    }
  }
  EXPECT_GT(10 * std::log10(pulsesBefore / pulsesAfter), 15.0);
  EXPECT_TRUE(ui.Messages().empty());
}
