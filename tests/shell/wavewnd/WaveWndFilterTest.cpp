// The wave window's IIR filter driver on generated soundfiles: whole-file runs against the
// file-to-file engine, selection runs with their warm-up margin, stops through the progress
// dialog, runs too short to filter and outputs that cannot be created.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QTimer>
#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/FileApi.h"
#include "platform/UserServices.h"
#include "shell/frame/MainMDIFrame.h"
#include "shell/frame/SoundWindowFactory.h"
#include "shell/wavewnd/WaveWnd.h"
#include "tests/support/TestFiles.h"
#include "tests/ui/UiTestSupport.h"
#include "toolbox/IirFilterEngine.h"
#include "ui/ProgressDlg.h"

namespace {

using testing_support::Bytes;

constexpr std::size_t kHeaderBytes = 44;

// A tone of 300 Hz plus one of 9 kHz (the part a 1 kHz low-pass removes), 44.1 kHz.
std::vector<std::int16_t> TwoTones(std::size_t frames, int channels) {
  std::vector<std::int16_t> v;
  for (std::size_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / 44100.0;
    const double x = 8000.0 * std::sin(6.283185307 * 300.0 * t) + 8000.0 * std::sin(6.283185307 * 9000.0 * t);
    for (int c = 0; c < channels; ++c) v.push_back(static_cast<std::int16_t>(c == 0 ? x : -x / 2));
  }
  return v;
}

Bytes DataOf(const std::string& path) {
  const Bytes all = testing_support::ReadFileBytes(path);
  return all.size() < kHeaderBytes ? Bytes{} : Bytes(all.begin() + kHeaderBytes, all.end());
}

class WaveWndFilterTest : public ::testing::Test {
 protected:
  WaveWndFilterTest() {
    ui_test::EnsureApp();
    frame = std::make_unique<CMainMDIFrame>(factory, dir.File("settings"));
    frame->Initialize();
  }
  ~WaveWndFilterTest() override { frame.reset(); }

  std::string WriteWav(const std::string& name, int channels, const std::vector<std::int16_t>& values) {
    const std::string path = dir.File(name);
    testing_support::WriteFileBytes(path, testing_support::WavBuilder()
                                              .Format(channels, 16, 44100)
                                              .Data(testing_support::Samples16(values))
                                              .Build());
    return path;
  }

  CWaveWnd* Open(const std::string& path) {
    auto* wave = dynamic_cast<CWaveWnd*>(frame->OpenSoundWindow(path, false));
    QCoreApplication::processEvents();
    return wave;
  }

  // The file-to-file engine over the whole of source into out.
  void Reference(const std::string& source, const std::string& out, const CIirFilterParams& p) {
    CWaveFile in;
    CWaveFile dest;
    WAVEFILEHEADER h;
    ASSERT_TRUE(in.Open(source, OF_READ));
    ASSERT_TRUE(in.GetHeader(&h));
    ASSERT_TRUE(dest.Open(out, OF_CREATE | OF_READWRITE));
    dest.SetHeader(h);
    ASSERT_EQ(::ApplyIirFilter(kIirLowPass, &p, &in, &dest, nullptr), 0);
    dest.Close();
  }

  testing_support::TempDir dir;
  plat::RecordingUserServices user;
  CSoundWindowFactory factory;
  std::unique_ptr<CMainMDIFrame> frame;
};

TEST_F(WaveWndFilterTest, WholeFileMatchesFileToFileEngineAndShowsResult) {
  for (int linear : {0, 1}) {
    SCOPED_TRACE(linear);
    const std::string src = WriteWav("src" + std::to_string(linear) + ".wav", 2, TwoTones(20000, 2));
    CWaveWnd* wave = Open(src);
    ASSERT_NE(wave, nullptr);
    CIirFilterParams p;
    p.frequency = 1000.0f;
    p.index = 1;
    p.linearPhase = linear;
    const std::string out = dir.File("out" + std::to_string(linear) + ".wav");
    EXPECT_EQ(wave->ApplyIirFilter(kIirLowPass, &p, -1, -1, out.c_str()), 0);
    const std::string ref = dir.File("ref" + std::to_string(linear) + ".wav");
    Reference(src, ref, p);
    EXPECT_EQ(testing_support::ReadFileBytes(out), testing_support::ReadFileBytes(ref));
    EXPECT_NE(DataOf(out), DataOf(src));
    EXPECT_NE(frame->FindWindowByPath(out), nullptr);
    EXPECT_EQ(RememberedIirParams(kIirLowPass).linearPhase, linear);
  }
  RememberedIirParams(kIirLowPass) = CIirFilterParams{1000.0f, 0.0f, 0, 0};
}

TEST_F(WaveWndFilterTest, SelectionRunChangesOnlyTheSelectionAfterWarmUp) {
  const std::vector<std::int16_t> samples = TwoTones(30000, 1);
  const std::string src = WriteWav("src.wav", 1, samples);
  CWaveWnd* wave = Open(src);
  ASSERT_NE(wave, nullptr);
  const std::int64_t lo = 10000;
  const std::int64_t hi = 19999;
  wave->SelectRange(hi, lo);
  CIirFilterParams p;
  p.frequency = 1000.0f;
  const std::string out = dir.File("out.wav");
  ASSERT_EQ(wave->ApplyIirFilter(kIirLowPass, &p, -1, -1, out.c_str()), 0);
  const Bytes source = DataOf(src);
  const Bytes result = DataOf(out);
  ASSERT_EQ(result.size(), source.size());
  // Outside the selection the output is the source.
  EXPECT_TRUE(std::equal(source.begin(), source.begin() + lo * 2, result.begin()));
  EXPECT_TRUE(std::equal(source.begin() + (hi + 1) * 2, source.end(), result.begin() + (hi + 1) * 2));
  // Inside it is the filter run from 100 frames before the selection.
  const std::vector<std::int16_t> part(samples.begin() + (lo - 100), samples.begin() + hi + 1);
  const std::string partPath = WriteWav("part.wav", 1, part);
  Reference(partPath, dir.File("partref.wav"), p);
  const Bytes ref = DataOf(dir.File("partref.wav"));
  EXPECT_TRUE(std::equal(ref.begin() + 200, ref.end(), result.begin() + lo * 2));
  EXPECT_FALSE(std::equal(source.begin() + lo * 2, source.begin() + (hi + 1) * 2, result.begin() + lo * 2));

  // With linear phase the 100 frames after the selection are filtered but not written.
  p.linearPhase = 1;
  const std::string linearOut = dir.File("linear.wav");
  ASSERT_EQ(wave->ApplyIirFilter(kIirLowPass, &p, -1, -1, linearOut.c_str()), 0);
  const Bytes linear = DataOf(linearOut);
  ASSERT_EQ(linear.size(), source.size());
  EXPECT_TRUE(std::equal(source.begin(), source.begin() + lo * 2, linear.begin()));
  EXPECT_TRUE(std::equal(source.begin() + (hi + 1) * 2, source.end(), linear.begin() + (hi + 1) * 2));
  EXPECT_NE(linear, result);
  RememberedIirParams(kIirLowPass) = CIirFilterParams{1000.0f, 0.0f, 0, 0};
}

TEST_F(WaveWndFilterTest, StopThroughProgressDialogAnswersOne) {
  const std::string src = WriteWav("src.wav", 1, TwoTones(60000, 1));
  CWaveWnd* wave = Open(src);
  ASSERT_NE(wave, nullptr);
  // Presses Abort on the progress dialog whenever it shows.
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* dlg = dynamic_cast<CProgressDlg*>(w)) dlg->SetAbort(1);
  });
  timer.start(0);
  CIirFilterParams p;
  p.frequency = 1000.0f;
  // A preview ends at the stop.
  const std::string preview = dir.File("preview.wav");
  EXPECT_EQ(wave->ApplyIirFilter(kIirLowPass, &p, 0, 59999, preview.c_str()), 1);
  EXPECT_LT(testing_support::FileSize(preview), static_cast<std::int64_t>(kHeaderBytes + 60000 * 2));
  EXPECT_EQ(frame->FindWindowByPath(preview), nullptr);
  // A whole-file linear-phase run filters the part done backward too, and shows it.
  p.linearPhase = 1;
  const std::string out = dir.File("out.wav");
  EXPECT_EQ(wave->ApplyIirFilter(kIirLowPass, &p, -1, -1, out.c_str()), 1);
  timer.stop();
  EXPECT_GT(testing_support::FileSize(out), static_cast<std::int64_t>(kHeaderBytes));
  EXPECT_LT(testing_support::FileSize(out), static_cast<std::int64_t>(kHeaderBytes + 60000 * 2));
  EXPECT_NE(frame->FindWindowByPath(out), nullptr);
  RememberedIirParams(kIirLowPass) = CIirFilterParams{1000.0f, 0.0f, 0, 0};
}

TEST_F(WaveWndFilterTest, NothingIsCreatedOrShownForShortRangesAndFailedOutputs) {
  const std::string src = WriteWav("src.wav", 1, TwoTones(1000, 1));
  CWaveWnd* wave = Open(src);
  ASSERT_NE(wave, nullptr);
  CIirFilterParams p;
  p.frequency = 1000.0f;
  const std::string preview = dir.File("preview.wav");
  EXPECT_EQ(wave->ApplyIirFilter(kIirLowPass, &p, 500, 500, preview.c_str()), 0);
  EXPECT_EQ(testing_support::FileSize(preview), -1);

  EXPECT_EQ(wave->ApplyIirFilter(kIirLowPass, &p, 600, 400, preview.c_str()), 0);
  EXPECT_EQ(testing_support::FileSize(preview), -1);

  // An output that cannot be created is an error, and no window is opened for it.
  const std::string bad = dir.File("missing/out.wav");
  EXPECT_EQ(wave->ApplyIirFilter(kIirLowPass, &p, -1, -1, bad.c_str()), -1);
  EXPECT_EQ(frame->FindWindowByPath(bad), nullptr);
}

TEST_F(WaveWndFilterTest, TheSourceUnderAnotherSpellingIsRefusedBeforeAnythingIsCreated) {
  const std::string src = WriteWav("src.wav", 1, TwoTones(5000, 1));
  const Bytes before = testing_support::ReadFileBytes(src);
  CWaveWnd* wave = Open(src);
  ASSERT_NE(wave, nullptr);
  std::filesystem::create_directory(dir.File("sub"));
  const std::string same = dir.File("sub/../src.wav");
  CIirFilterParams p;
  p.frequency = 1000.0f;
  // A whole-file run, a preview and a selection run: each would create or copy over it.
  for (int pass = 0; pass < 3; ++pass) {
    SCOPED_TRACE(pass);
    user.Clear();
    if (pass == 2) wave->SelectRange(1000, 2000);
    const std::int64_t first = pass == 1 ? 0 : -1;
    const std::int64_t last = pass == 1 ? 4999 : -1;
    EXPECT_EQ(wave->ApplyIirFilter(kIirLowPass, &p, first, last, same.c_str()), -1);
    ASSERT_EQ(user.Messages().size(), 1u);
    EXPECT_EQ(user.Messages()[0].text,
              "The name of the output file must be different from the name of the input file.");
    EXPECT_EQ(testing_support::ReadFileBytes(src), before);
  }
  RememberedIirParams(kIirLowPass) = CIirFilterParams{1000.0f, 0.0f, 0, 0};
}

}  // namespace
