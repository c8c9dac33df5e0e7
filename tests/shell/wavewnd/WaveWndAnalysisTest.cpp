// The analysis tools reached as a user reaches them: the wave window's commands through
// the frame's dispatch on real soundfiles, the tool windows following activation, cursor
// and channels, a closed wave window let go of, and the Find Pattern choices in the group
// file's setup record.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "analysis/FindPatternDlg.h"
#include "analysis/FindPatternManager.h"
#include "analysis/SpectralViewDlg.h"
#include "analysis/SpectrumDlg.h"
#include "platform/UserServices.h"
#include "shell/frame/MainMDIFrame.h"
#include "shell/frame/SoundWindowFactory.h"
#include "shell/wavewnd/WaveWnd.h"
#include "storage/GroupFile.h"
#include "tests/support/TestFiles.h"
#include "tests/ui/UiTestSupport.h"

namespace {

std::vector<std::int16_t> Tones(std::size_t frames, int channels) {
  std::vector<std::int16_t> v;
  for (std::size_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / 44100.0;
    for (int c = 0; c < channels; ++c) {
      v.push_back(static_cast<std::int16_t>(6000.0 * std::sin(6.283185307 * (c ? 700.0 : 300.0) * t)));
    }
  }
  return v;
}

void Settle() {
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class WaveWndAnalysisTest : public ::testing::Test {
 protected:
  WaveWndAnalysisTest() {
    ui_test::EnsureApp();
    GetFindPatternState() = FindPatternState{};
    GetSpectrumSettings() = SpectrumSettings{};
    GetSpectralViewSettings().settingsFilePending = 0;
    frame = std::make_unique<CMainMDIFrame>(factory, dir.File("settings"));
    frame->Initialize();
  }
  ~WaveWndAnalysisTest() override {
    if (g_pSpectrumDlg) g_pSpectrumDlg->Close();
    if (g_pFindPatternDlg) g_pFindPatternDlg->Close();
    Settle();
    frame.reset();
  }
  CWaveWnd* Open(const std::string& name, int channels) {
    const std::string path = dir.File(name);
    testing_support::WriteFileBytes(path, testing_support::WavBuilder()
                                              .Format(channels, 16, 44100)
                                              .Data(testing_support::Samples16(Tones(44100 * 2, channels)))
                                              .Build());
    auto* wave = dynamic_cast<CWaveWnd*>(frame->OpenSoundWindow(path, false));
    QCoreApplication::processEvents();
    return wave;
  }

  plat::RecordingUserServices services;
  testing_support::TempDir dir;
  CSoundWindowFactory factory;
  std::unique_ptr<CMainMDIFrame> frame;
};

TEST_F(WaveWndAnalysisTest, SpectrumFollowsTheActiveWindowItsCursorAndChannelsAndLetsGoOfAClosedOne) {
  CWaveWnd* stereo = Open("stereo.wav", 2);
  ASSERT_NE(stereo, nullptr);
  ASSERT_TRUE(frame->IsCommandEnabled(CWaveWnd::kCmdSpectrum));
  frame->OnCommand(CWaveWnd::kCmdSpectrum);
  ASSERT_NE(g_pSpectrumDlg, nullptr);
  EXPECT_EQ(g_pSpectrumDlg->Source(), static_cast<IAnalysisWindow*>(stereo));
  EXPECT_TRUE(g_pSpectrumDlg->Analyzer().IsComputed());
  stereo->SetCursorPos(30000, true, true, false);
  EXPECT_EQ(g_pSpectrumDlg->Analyzer().cursor, 30000);
  stereo->OnCommand(820);  // the left channel off
  EXPECT_FALSE(g_pSpectrumDlg->Analyzer().leftShown);
  EXPECT_TRUE(g_pSpectrumDlg->Analyzer().rightShown);

  CWaveWnd* mono = Open("mono.wav", 1);
  ASSERT_NE(mono, nullptr);
  EXPECT_EQ(g_pSpectrumDlg->Source(), static_cast<IAnalysisWindow*>(mono));
  CSpectrumDlg* dialog = g_pSpectrumDlg;
  mono->close();
  Settle();
  // The spectrum window stays open and watches nothing (or the window activated next).
  ASSERT_EQ(g_pSpectrumDlg, dialog);
  EXPECT_NE(g_pSpectrumDlg->Source(), static_cast<IAnalysisWindow*>(mono));
  stereo->close();
  Settle();
  EXPECT_EQ(g_pSpectrumDlg->Source(), nullptr);
  g_pSpectrumDlg->OnCommand(CSpectrumDlg::kUpdateButton);
  EXPECT_TRUE(services.Messages().empty());
}

// With Auto on, activating another wave window shows that window's spectrum: a 300 Hz tone
// and a 5 kHz tone peak in different bins, and going back gives the first curves again.
TEST_F(WaveWndAnalysisTest, ActivatingAnotherWindowRecomputesTheSpectrum) {
  const auto tone = [&](const std::string& name, double hz) {
    std::vector<std::int16_t> v(44100);
    for (std::size_t i = 0; i < v.size(); ++i)
      v[i] = static_cast<std::int16_t>(8000.0 * std::sin(6.283185307 * hz * static_cast<double>(i) / 44100.0));
    const std::string path = dir.File(name);
    testing_support::WriteFileBytes(
        path, testing_support::WavBuilder().Format(1, 16, 44100).Data(testing_support::Samples16(v)).Build());
    auto* wave = dynamic_cast<CWaveWnd*>(frame->OpenSoundWindow(path, false));
    QCoreApplication::processEvents();
    return wave;
  };
  const auto peak = [] {
    const std::vector<float>& curve = g_pSpectrumDlg->Analyzer().Raw(CSpectrumAnalyzer::kFftLeft);
    return std::max_element(curve.begin(), curve.end()) - curve.begin();
  };
  CWaveWnd* low = tone("low.wav", 300.0);
  ASSERT_NE(low, nullptr);
  frame->OnCommand(CWaveWnd::kCmdSpectrum);
  ASSERT_NE(g_pSpectrumDlg, nullptr);
  ASSERT_EQ(g_pSpectrumDlg->Analyzer().autoUpdate, 1);
  ASSERT_TRUE(g_pSpectrumDlg->Analyzer().IsComputed());
  const auto lowPeak = peak();
  const std::vector<float> lowCurve = g_pSpectrumDlg->Analyzer().Raw(CSpectrumAnalyzer::kFftLeft);
  CWaveWnd* high = tone("high.wav", 5000.0);
  ASSERT_NE(high, nullptr);
  ASSERT_EQ(g_pSpectrumDlg->Source(), static_cast<IAnalysisWindow*>(high));
  EXPECT_GT(peak(), lowPeak);
  frame->ActivateWindow(low);
  QCoreApplication::processEvents();
  ASSERT_EQ(g_pSpectrumDlg->Source(), static_cast<IAnalysisWindow*>(low));
  EXPECT_EQ(g_pSpectrumDlg->Analyzer().Raw(CSpectrumAnalyzer::kFftLeft), lowCurve);
  EXPECT_TRUE(services.Messages().empty());
}

TEST_F(WaveWndAnalysisTest, SpectralViewRunsFromItsCommandAndFromTheSpectrumWindowsButton) {
  CWaveWnd* wave = Open("sound.wav", 1);
  ASSERT_NE(wave, nullptr);
  wave->SetCursorPos(44100, true, true, false);
  int views = 0;
  std::int64_t expected = -1;
  // Each modal view is closed with Close once it runs, which moves the cursor to the
  // current frame.
  QTimer closer;
  closer.setInterval(10);
  QObject::connect(&closer, &QTimer::timeout, [&] {
    auto* view = qobject_cast<CSpectralViewDlg*>(QApplication::activeModalWidget());
    if (!view || !view->isVisible()) return;
    ++views;
    expected = view->FramePosition(view->CurrentFrame());
    view->OnOK();
  });
  closer.start();
  frame->OnCommand(CWaveWnd::kCmdSpectralView);
  EXPECT_EQ(views, 1);
  EXPECT_EQ(wave->GetCursor(), expected);

  frame->OnCommand(CWaveWnd::kCmdSpectrum);
  ASSERT_NE(g_pSpectrumDlg, nullptr);
  g_pSpectrumDlg->OnCommand(CSpectrumDlg::kSpectralViewButton);
  EXPECT_EQ(g_pSpectrumDlg, nullptr);
  ui_test::RunUntil([&] { return views == 2; });
  EXPECT_EQ(views, 2);
  EXPECT_TRUE(services.Messages().empty());
}

TEST_F(WaveWndAnalysisTest, FindPatternSearchesTheActiveWindowAndDropsAClosedOne) {
  CWaveWnd* wave = Open("sound.wav", 1);
  ASSERT_NE(wave, nullptr);
  frame->OnCommand(CWaveWnd::kCmdFindPattern);
  ASSERT_NE(g_pFindPatternDlg, nullptr);
  EXPECT_EQ(g_pFindPatternDlg->Target(), static_cast<IAnalysisWindow*>(wave));
  wave->SelectRange(1000, 1147);  // exactly one period of 300 Hz
  g_pFindPatternDlg->OnCommand(CFindPatternBaseDlg::kGet);
  ASSERT_EQ(GetFindPatternState().pattern.size(), 147u);
  wave->SetCursorPos(5000, true, true, false);
  g_pFindPatternDlg->OnCommand(CFindPatternBaseDlg::kForward);
  EXPECT_GT(wave->GetCursor(), 5000);
  std::int64_t lo = -1, hi = -1;
  wave->GetSelection(lo, hi);
  EXPECT_EQ(hi - lo, 147);
  frame->OnCommand(CWaveWnd::kCmdFindPattern);
  ASSERT_FALSE(services.Messages().empty());
  EXPECT_EQ(services.Messages().back().text, "Pattern Find dialog is open.");
  wave->close();
  Settle();
  ASSERT_NE(g_pFindPatternDlg, nullptr);
  EXPECT_EQ(g_pFindPatternDlg->Target(), nullptr);
  g_pFindPatternDlg->OnCommand(CFindPatternBaseDlg::kForward);  // nothing to search
}

// The same click three times in faint noise (at 5.0, 12.0 and 17.5 s): with the pattern
// taken from the first (Get, the cursor at the block's larger end) Next lands on the second,
// and from the second Back lands on the first, the block's own copy passed over.
TEST_F(WaveWndAnalysisTest, FindPatternFromThePatternsBlockFindsTheNeighbouringCopies) {
  const std::int64_t copies[] = {220500, 529200, 771750};
  std::vector<std::int16_t> v(44100 * 18);
  std::uint32_t seed = 7;
  for (auto& x : v) {
    seed = seed * 1664525u + 1013904223u;
    x = static_cast<std::int16_t>(static_cast<int>(seed >> 24) - 128);  // +-128
  }
  // The click: a decaying burst of noise, the same at each place.
  std::vector<double> click(120);
  std::uint32_t clickSeed = 99;
  for (std::size_t i = 0; i < click.size(); ++i) {
    clickSeed = clickSeed * 1664525u + 1013904223u;
    click[i] = 20000.0 * std::exp(-static_cast<double>(i) / 25.0) * (static_cast<double>(clickSeed >> 16) / 32768.0 - 1.0);
  }
  for (std::int64_t at : copies)
    for (std::size_t i = 0; i < click.size(); ++i) {
      auto& x = v[static_cast<std::size_t>(at) + i];
      x = static_cast<std::int16_t>(x + static_cast<int>(click[i]));
    }
  const std::string path = dir.File("clicks.wav");
  testing_support::WriteFileBytes(
      path, testing_support::WavBuilder().Format(1, 16, 44100).Data(testing_support::Samples16(v)).Build());
  auto* wave = dynamic_cast<CWaveWnd*>(frame->OpenSoundWindow(path, false));
  ASSERT_NE(wave, nullptr);
  QCoreApplication::processEvents();
  frame->OnCommand(CWaveWnd::kCmdFindPattern);
  ASSERT_NE(g_pFindPatternDlg, nullptr);
  const auto take = [&](std::int64_t at) {
    wave->SelectRange(at - 20, at + 180);
    wave->SetCursorPos(at + 180, true, true, false);
    g_pFindPatternDlg->OnCommand(CFindPatternBaseDlg::kGet);
  };
  take(copies[0]);
  ASSERT_EQ(GetFindPatternState().pattern.size(), 200u);
  g_pFindPatternDlg->OnCommand(CFindPatternBaseDlg::kForward);
  EXPECT_EQ(wave->GetCursor(), copies[1] - 21);
  take(copies[1]);
  g_pFindPatternDlg->OnCommand(CFindPatternBaseDlg::kBackward);
  EXPECT_EQ(wave->GetCursor(), copies[0] - 21);
  EXPECT_TRUE(services.Messages().empty()) << services.Messages()[0].text;
}

TEST_F(WaveWndAnalysisTest, GroupFilesCarryTheFindPatternChoices) {
  GetFindPatternState().shape = 4;
  GetFindPatternState().selection = 1;
  const std::string path = dir.File("choices.sqb");
  ASSERT_TRUE(frame->WriteGroupFile(path));
  CGroupFile group;
  ASSERT_TRUE(group.Read(path));
  EXPECT_EQ(group.setup.findPatternSettings, (std::array<std::int32_t, 4>{4, 2, 2, 1}));

  // Values a record should not hold become the defaults.
  CSetupRecord record = group.setup;
  record.findPatternSettings = {9, -3, 1, -20};
  frame->ApplySetupRecord(record);
  const FindPatternState& state = GetFindPatternState();
  EXPECT_EQ(state.shape, 2);
  EXPECT_EQ(state.scale, 2);
  EXPECT_EQ(state.length, 1);
  EXPECT_EQ(state.selection, -1);
  // A selection beyond the library is dropped when the dialog reads the library.
  record.findPatternSettings = {0, 0, 0, 5};
  frame->ApplySetupRecord(record);
  EXPECT_EQ(state.selection, 5);
  frame->OnCommand(CWaveWnd::kCmdFindPattern);  // no window: the frame's command is greyed
  CWaveWnd* wave = Open("sound.wav", 1);
  ASSERT_NE(wave, nullptr);
  frame->OnCommand(CWaveWnd::kCmdFindPattern);
  EXPECT_EQ(state.selection, -1);
}

}  // namespace
