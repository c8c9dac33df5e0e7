// The wave window's IIR filter driver on generated soundfiles: whole-file runs against the
// file-to-file engine, selection runs with their warm-up margin, stops through the progress
// dialog (also of the window's Equalize), runs too short to filter and outputs that cannot be
// created.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QTimer>
#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/FileApi.h"
#include "platform/UserServices.h"
#include "shell/app/ConversionTools.h"
#include "shell/app/ToolboxHooks.h"
#include "shell/frame/MainMDIFrame.h"
#include "shell/frame/SoundWindowFactory.h"
#include "shell/wavewnd/WaveWnd.h"
#include "tests/shell/FakeSoundWindow.h"
#include "tests/support/TestFiles.h"
#include "tests/ui/UiTestSupport.h"
#include "toolbox/EqualizerBank.h"
#include "toolbox/EqualizerDlg.h"
#include "toolbox/IirFilterDlg.h"
#include "toolbox/IirFilterEngine.h"
#include "ui/ProgressDlg.h"
#include "ui/SliderBar.h"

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

// Presses Abort on the progress dialog once, when its bar first reaches `at` percent, and
// with `again` once more as soon as the bar runs back (the backward pass of a linear-phase
// run has begun).
class StopPresser {
 public:
  StopPresser(int at, bool again) : at_(at), again_(again) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* dialog = dynamic_cast<CProgressDlg*>(w);
        if (!dialog) continue;
        const int percent = dialog->Percent();
        if (presses == 0 && percent >= at_ && percent <= 100) {
          pressedAt_ = percent;
          dialog->SetAbort(1);
          ++presses;
        } else if (presses == 1 && again_ && percent < pressedAt_) {
          dialog->SetAbort(1);
          ++presses;
        }
      }
    });
    timer_.start(0);
  }
  int presses = 0;

 private:
  QTimer timer_;
  int at_;
  bool again_;
  int pressedAt_ = 0;
};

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
  CIirFilterParams p;
  p.frequency = 1000.0f;
  // A preview ends at the stop.
  const std::string preview = dir.File("preview.wav");
  {
    StopPresser press(0, false);
    EXPECT_EQ(wave->ApplyIirFilter(kIirLowPass, &p, 0, 59999, preview.c_str()), 1);
    EXPECT_EQ(press.presses, 1);
  }
  EXPECT_LT(testing_support::FileSize(preview), static_cast<std::int64_t>(kHeaderBytes + 60000 * 2));
  EXPECT_EQ(frame->FindWindowByPath(preview), nullptr);
  // A whole-file linear-phase run filters the part done backward too, and shows it.
  p.linearPhase = 1;
  const std::string out = dir.File("out.wav");
  {
    StopPresser press(0, false);
    EXPECT_EQ(wave->ApplyIirFilter(kIirLowPass, &p, -1, -1, out.c_str()), 1);
    EXPECT_EQ(press.presses, 1);
  }
  EXPECT_GT(testing_support::FileSize(out), static_cast<std::int64_t>(kHeaderBytes));
  EXPECT_LT(testing_support::FileSize(out), static_cast<std::int64_t>(kHeaderBytes + 60000 * 2));
  EXPECT_NE(frame->FindWindowByPath(out), nullptr);
  RememberedIirParams(kIirLowPass) = CIirFilterParams{1000.0f, 0.0f, 0, 0};
}

// A whole-file linear-phase run of the filter command and of Equalize: Stop in the forward pass
// lets the backward pass filter the part done; a second Stop once the backward pass has begun
// ends the run there, and the part it had not reached keeps the forward filtering only.
TEST_F(WaveWndFilterTest, ASecondStopEndsTheBackwardPassOfAWholeFileRun) {
  InstallToolboxHooks(*frame);
  InstallConversionTools(*frame);
  RegisterSliderBarClasses();
  constexpr int kFrames = 60000;
  const std::vector<std::int16_t> samples = TwoTones(kFrames, 1);
  const std::string src = WriteWav("src.wav", 1, samples);
  CWaveWnd* wave = Open(src);
  ASSERT_NE(wave, nullptr);
  frame->SetSource(wave);
  const int gains[10] = {0, 0, 3, 0, 0, 0, 0, 0, 0, 0};  // band 2 at -3 dB

  // The command's run with linear phase chosen in its dialog.
  const auto filterCommand = [&](bool linear) {
    shell_test::WhenModalShows([linear](QWidget* modal) {
      auto* dialog = qobject_cast<CIirFilterDlg*>(modal);
      if (!dialog) return false;
      qobject_cast<QAbstractButton*>(dialog->GetDlgItem(CIirFilterDlg::kLinearPhase))->setChecked(linear);
      dialog->OnCommand(IDOK);
      return true;
    });
    frame->OnCommand(40013);
  };
  const auto equalizeCommand = [&](bool linear) {
    shell_test::WhenModalShows([linear](QWidget* modal) {
      auto* dialog = qobject_cast<CEqualizerDlg*>(modal);
      if (!dialog) return false;
      dialog->OnSliderMoved(3, 101 + 2);
      qobject_cast<QAbstractButton*>(dialog->GetDlgItem(1114))->setChecked(linear);
      dialog->OnCommand(IDOK);
      return true;
    });
    frame->OnCommand(40022);
  };
  // The file-to-file engines, linear phase, over a part of the source: both passes, or the
  // forward pass alone (a stop as it ends, with no backward pass after it).
  const auto engineRun =
      [](const std::string& part, const std::string& out, bool both,
         const std::function<int(CWaveFile*, CWaveFile*, const IirRunRange&, const plat::ProgressCallback&)>&
             run) {
        CWaveFile in;
        CWaveFile dest;
        WAVEFILEHEADER h;
        ASSERT_TRUE(in.Open(part, OF_READ));
        ASSERT_TRUE(in.GetHeader(&h));
        ASSERT_TRUE(dest.Open(out, OF_CREATE | OF_READWRITE));
        dest.SetHeader(h);
        IirRunRange whole;
        whole.end = in.GetLengthFrames();
        whole.finishAfterStop = both;
        const plat::ProgressCallback stopAtTheEnd = [](double fraction) { return fraction >= 1.0 ? 1 : 0; };
        ASSERT_EQ(run(&in, &dest, whole, both ? plat::ProgressCallback{} : stopAtTheEnd), both ? 0 : 1);
        dest.Close();
      };
  const auto filterReference = [&](const std::string& part, const std::string& out, bool both) {
    CIirFilterParams p = RememberedIirParams(kIirLowPass);
    p.linearPhase = 1;
    engineRun(part, out, both,
              [&p](CWaveFile* in, CWaveFile* dest, const IirRunRange& range,
                   const plat::ProgressCallback& progress) {
                return RunIirFilter(kIirLowPass, p, in, dest, range, progress);
              });
  };
  const auto equalizeReference = [&](const std::string& part, const std::string& out, bool both) {
    engineRun(part, out, both,
              [&gains](CWaveFile* in, CWaveFile* dest, const IirRunRange& range,
                       const plat::ProgressCallback& progress) {
                return RunEqualizerFile(10, gains, true, in, dest, range, progress, nullptr);
              });
  };
  struct Tool {
    const char* name;
    std::function<void(bool)> command;
    std::function<void(const std::string&, const std::string&, bool)> reference;
    std::int64_t block;  // [frames]
  };
  const Tool tools[] = {{"filter", filterCommand, filterReference, 8192},
                        {"equalize", equalizeCommand, equalizeReference, kEqualizerBlock}};
  for (const Tool& tool : tools) {
    for (const bool again : {false, true}) {
      SCOPED_TRACE(std::string(tool.name) + (again ? ", two stops" : ", one stop"));
      {
        StopPresser press(30, again);
        tool.command(true);
        EXPECT_EQ(press.presses, again ? 2 : 1);
      }
      const std::string out = frame->m_strProcDestName;
      const Bytes result = DataOf(out);
      const auto done = static_cast<std::int64_t>(result.size() / 2);
      ASSERT_GT(done, tool.block);
      ASSERT_LT(done, kFrames);
      EXPECT_NE(frame->FindWindowByPath(out), nullptr);
      const std::string part = WriteWav(std::string(tool.name) + "part.wav", 1,
                                        std::vector<std::int16_t>(samples.begin(), samples.begin() + done));
      const std::string both = dir.File(std::string(tool.name) + "both.wav");
      const std::string forward = dir.File(std::string(tool.name) + "forward.wav");
      tool.reference(part, both, true);
      tool.reference(part, forward, false);
      const Bytes bothWays = DataOf(both);
      const Bytes forwardOnly = DataOf(forward);
      ASSERT_EQ(bothWays.size(), result.size());
      ASSERT_EQ(forwardOnly.size(), result.size());
      if (!again) {
        EXPECT_EQ(result, bothWays);
        continue;
      }
      // From the end back to a block's start the output is filtered both ways; before it,
      // forward only.
      std::int64_t from = (done - 1) / tool.block * tool.block;
      while (from > 0 && std::equal(result.begin() + (from - tool.block) * 2, result.begin() + from * 2,
                                    bothWays.begin() + (from - tool.block) * 2))
        from -= tool.block;
      EXPECT_TRUE(std::equal(result.begin() + from * 2, result.end(), bothWays.begin() + from * 2));
      EXPECT_GT(from, 0);
      EXPECT_TRUE(std::equal(result.begin(), result.begin() + from * 2, forwardOnly.begin()));
    }
  }
  // The program's choices as they were: no linear phase, the filter's defaults.
  const std::string one = WriteWav("one.wav", 1, {5});
  CWaveWnd* shortWave = Open(one);
  ASSERT_NE(shortWave, nullptr);
  frame->SetSource(shortWave);
  equalizeCommand(false);
  frame->Settings().equalizerGains = {};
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
