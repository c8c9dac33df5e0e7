// DeClick, Test DeClick and ReTouch as a user reaches them: through the frame's dispatch on
// real, generated soundfiles with clicks, the dialogs answered as the user would, fake audio
// and recorded message boxes.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAbstractButton>
#include <QApplication>
#include <QBackingStore>
#include <QCoreApplication>
#include <QDialog>
#include <QImage>
#include <QPainter>
#include <QRadioButton>
#include <QTimer>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "../FakeSoundWindow.h"
#include "platform/FakeAudioSystem.h"
#include "platform/FileApi.h"
#include "platform/StringTable.h"
#include "platform/UserServices.h"
#include "restore/ClickRunPlan.h"
#include "restore/DeClickDlg.h"
#include "restore/NoiseDlg.h"
#include "restore/RestoreCompareDlg.h"
#include "shell/app/NoiseHooks.h"
#include "shell/app/RestoreHooks.h"
#include "shell/app/ToolboxHooks.h"
#include "shell/binarywnd/BinaryWnd.h"
#include "shell/frame/MainMDIFrame.h"
#include "shell/frame/SoundWindowFactory.h"
#include "shell/wavewnd/WaveWnd.h"
#include "storage/DetFile.h"
#include "storage/FileServices.h"
#include "storage/PathUtil.h"
#include "storage/SoundInfo.h"
#include "storage/SoundTree.h"
#include "tests/shell/AbortWhenProgressShows.h"
#include "tests/support/TestFiles.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/BitmapBox.h"
#include "ui/OverViewLite.h"
#include "ui/QtEventPoster.h"
#include "ui/SaverProgressDlg.h"

namespace {

using shell_test::WhenModalShows;

constexpr int kRate = 44100;
constexpr int kFrames = kRate * 3 / 2;  // 1.5 s

// A stereo mixture of tones with a click every 0.2 s (opposite signs on the channels).
std::vector<std::int16_t> ClickedStereo() {
  std::vector<std::int16_t> v;
  v.reserve(2 * kFrames);
  for (int i = 0; i < kFrames; ++i) {
    const double t = static_cast<double>(i) / kRate;
    double x = 3000.0 * std::sin(6.283185307 * 220.0 * t) + 1500.0 * std::sin(6.283185307 * 1230.0 * t);
    double y = x * 0.8;
    if (i % (kRate / 5) < 3 && i > 4000) {
      x += 14000.0;
      y -= 14000.0;
    }
    v.push_back(static_cast<std::int16_t>(x));
    v.push_back(static_cast<std::int16_t>(y));
  }
  return v;
}

std::string Node(const testing_support::TempDir& dir, int node) {
  return dir.File("TAKEAA0" + std::to_string(node) + ".WAV");
}

using testing_support::TempFolderScope;

// Every flag of a detection file.
std::vector<std::uint8_t> Flags(const std::string& path) {
  CDetFile file;
  if (!file.Open(path, OF_READ)) return {};
  std::vector<std::uint8_t> flags(static_cast<std::size_t>(std::max<std::int64_t>(file.GetLength(), 0)));
  if (!flags.empty() && file.Read(flags.data(), static_cast<std::int32_t>(flags.size())) !=
                            static_cast<std::int32_t>(flags.size()))
    return {};
  return flags;
}

class WaveWndRestoreTest : public ::testing::Test {
 protected:
  WaveWndRestoreTest() {
    ui_test::EnsureApp();
    audio.SetAutoAdvance(true);
    plat::InstallAudioSystem(&audio);
    frame = std::make_unique<CMainMDIFrame>(factory, dir.File("settings"));
    frame->Initialize();
    InstallRestoreHooks(*frame);
    frame->Settings().screenSaver = 0;
    g_testReturnCommand = -1;
  }
  ~WaveWndRestoreTest() override {
    CWaveWnd::s_runQuestion = nullptr;
    frame.reset();
    QCoreApplication::processEvents();
    plat::InstallAudioSystem(nullptr);
  }

  // The clicked tones, stereo, or their left channel alone with channels 1.
  std::string WriteSource(const std::string& path, int channels = 2) {
    std::vector<std::int16_t> samples = ClickedStereo();
    if (channels == 1) {
      for (std::size_t i = 0; i < samples.size() / 2; ++i) samples[i] = samples[2 * i];
      samples.resize(samples.size() / 2);
    }
    testing_support::WriteFileBytes(path, testing_support::WavBuilder()
                                              .Format(channels, 16, kRate)
                                              .Data(testing_support::Samples16(samples))
                                              .Build());
    return path;
  }
  // The source as node 0 of a soundtree.
  std::string RegisteredSource(int channels = 2) {
    const std::string path = WriteSource(Node(dir, 0), channels);
    CSoundTree tree;
    EXPECT_EQ(tree.Open(path), 0);
    CSoundInfo info;
    info.rootFlag = 1;
    std::string inf;
    EXPECT_TRUE(GetInfoFileName(path, inf));
    EXPECT_TRUE(info.Save(inf));
    return path;
  }
  // Runs the frame command while the dialogs are answered; waits until no modal is left.
  void Run(unsigned id) {
    frame->OnCommand(id);
    ui_test::RunUntil([] { return QApplication::activeModalWidget() == nullptr; });
    QCoreApplication::processEvents();
  }
  static void AnswerDeClick(std::function<void(CDeClickDlg&)> act) {
    WhenModalShows([act](QWidget* modal) {
      auto* d = qobject_cast<CDeClickDlg*>(modal);
      if (!d) return false;
      act(*d);
      return true;
    });
  }
  // DeClick of the block 5000..9000 of an unregistered source's window into the working result,
  // which exists: each reconciliation question is answered with answer. The questions asked.
  std::vector<unsigned> RunBlockDeClick(CWaveWnd* wave, int answer) {
    std::vector<unsigned> asked;
    CWaveWnd::s_runQuestion = [&asked, answer](unsigned dialog, const std::string&) {
      asked.push_back(dialog);
      return answer;
    };
    frame->ActivateWindow(wave);
    wave->SelectRange(5000, 9000);
    user.ScriptAnswers({plat::IDNO, plat::IDYES});  // not registered; overwrite the result
    AnswerDeClick([](CDeClickDlg& d) {
      d.OnCommand(CDeClickDlg::kRangeBlockId);
      d.OnCommand(IDOK);
    });
    Run(40048);
    CWaveWnd::s_runQuestion = nullptr;
    return asked;
  }
  static CSoundInfo InfoOf(const std::string& path) {
    CSoundInfo info;
    std::string inf;
    if (GetInfoFileName(path, inf)) info.Load(inf);
    return info;
  }
  // The names in the test's folder that the program's scratch files take ("~sonrest...").
  std::vector<std::string> ScratchNames() const {
    std::vector<std::string> names;
    for (const std::string& name : testing_support::FolderListing(dir.Path()))
      if (name.rfind("~sonrest", 0) == 0) names.push_back(name);
    return names;
  }

  testing_support::TempDir dir;
  plat::RecordingUserServices user;
  CQtEventPoster poster;
  plat::FakeAudioSystem audio{poster};
  CSoundWindowFactory factory;
  std::unique_ptr<CMainMDIFrame> frame;
};

TEST_F(WaveWndRestoreTest, DeClickAllOpensResultAndDetectionAndRegisters) {
  const std::string source = RegisteredSource();
  CWaveWnd* wave = shell_test::OpenWaveWindow(*frame, source);
  ASSERT_NE(wave, nullptr);
  ASSERT_TRUE(wave->IsSource());
  ASSERT_TRUE(frame->IsCommandEnabled(40048));
  AnswerDeClick([](CDeClickDlg& d) {
    d.OnCommand(CDeClickDlg::kRangeAllId);
    d.OnCommand(IDOK);
  });
  Run(40048);

  const std::string result = Node(dir, 1);
  ISoundWindow* shown = frame->FindWindowByPath(result);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->GetKind(), kWaveWindowKind);
  ISoundWindow* det = frame->FindWindowByPath(ReplaceFileNameExt(result, "DET"));
  ASSERT_NE(det, nullptr);
  EXPECT_EQ(det->GetKind(), kBinaryWindowKind);
  EXPECT_EQ(GetWaveFileFrames(result), kFrames);
  EXPECT_EQ(GetDetFileLength(ReplaceFileNameExt(result, "DET")), kFrames);
  const CSoundInfo info = InfoOf(result);
  EXPECT_EQ(info.producingCode, 21);
  // The clicks were found and repaired.
  EXPECT_NE(testing_support::ReadFileBytes(result), testing_support::ReadFileBytes(source));
  // The engine's report is the one message; the stereo detection window shows both channels' bits.
  ASSERT_EQ(user.Messages().size(), 1u);
  EXPECT_NE(user.Messages()[0].text.find("interventions"), std::string::npos);
  ASSERT_NE(dynamic_cast<CBinaryWnd*>(det), nullptr);
  EXPECT_EQ(dynamic_cast<CBinaryWnd*>(det)->GetVisibleMask(), 30);
  // No scratch file is left beside the result.
  EXPECT_EQ(ScratchNames(), std::vector<std::string>{});
}

// Whole DeClick runs and the short preview of the test run show the screen-saver progress
// dialog whatever the setup says; its option decides only whether the dialog blanks the
// screen by itself.
TEST_F(WaveWndRestoreTest, RunsAndPreviewsShowTheScreenSaverProgressThatBlanksAsTheSetupSays) {
  CWaveWnd* wave = shell_test::OpenWaveWindow(*frame, WriteSource(dir.File("take.wav")));
  ASSERT_NE(wave, nullptr);
  for (const int option : {0, 1}) {
    SCOPED_TRACE(testing::Message() << "option " << option);
    frame->Settings().screenSaver = option;
    {
      shell_test::SaverProgressWatch watch;
      user.ScriptAnswers({plat::IDNO});  // no registration
      AnswerDeClick([](CDeClickDlg& d) {
        d.OnCommand(CDeClickDlg::kRangeAllId);
        d.OnCommand(IDOK);
      });
      frame->ActivateWindow(wave);
      Run(40048);
      EXPECT_EQ(watch.shown, 1);
      EXPECT_EQ(watch.autoBlank, option != 0);
    }
    shell_test::SaverProgressWatch watch;
    EXPECT_EQ(wave->RunDeClickPreview(100, 2000, dir.File("preview.wav"), dir.File("preview.det")), 0);
    EXPECT_EQ(watch.shown, 1);
    EXPECT_EQ(watch.autoBlank, option != 0);
  }
}

TEST_F(WaveWndRestoreTest, TestCycleReturnsToDeClickWithoutQuestionAndLeavesNoFile) {
  const std::string source = WriteSource(dir.File("take.wav"));
  CWaveWnd* wave = shell_test::OpenWaveWindow(*frame, source);
  ASSERT_NE(wave, nullptr);
  wave->SetCursorPos(kFrames / 2, false, false, false);
  user.ScriptAnswers({plat::IDNO});  // "Do you want to register this file?" for the first 40048
  std::string previewName;
  int forms = 0;
  AnswerDeClick([&](CDeClickDlg& d) {
    ++forms;
    EXPECT_FALSE(d.IsTest());
    d.OnCommand(CDeClickDlg::kTestButton);
  });
  AnswerDeClick([&](CDeClickDlg& d) {
    ++forms;
    EXPECT_TRUE(d.IsTest());
    d.SetItemFloat(CDeClickDlg::kLocalTime, 0.5f);
    d.OnCommand(CDeClickDlg::kPlayResult);
    d.OnCommand(CDeClickDlg::kPlayResult);  // nothing changed: the second only plays
    EXPECT_EQ(d.PreviewRuns(), 1);
    d.OnCommand(IDOK);  // Close: back to the DeClick form
  });
  AnswerDeClick([&](CDeClickDlg& d) {
    ++forms;
    EXPECT_FALSE(d.IsTest());
    d.OnCommand(IDCANCEL);
  });
  Run(40048);
  ui_test::RunUntil([&] { return forms == 3 && QApplication::activeModalWidget() == nullptr; });
  QCoreApplication::processEvents();
  EXPECT_EQ(forms, 3);
  // One question: the first DeClick's; the posted commands skipped it.
  ASSERT_EQ(user.Messages().size(), 1u);
  EXPECT_EQ(frame->Settings().localProcessingTime, 0.5f);
  EXPECT_FALSE(audio.Played().empty());  // the preview was heard
  EXPECT_EQ(g_testReturnCommand, -1);
  // Nothing was written: no result, no detection file, no preview left in the temp folder.
  EXPECT_FALSE(FileExists(frame->WorkingWaveName()));
  EXPECT_EQ(frame->FindWindowByPath(frame->WorkingWaveName()), nullptr);
}

// The preview of the test run writes its flags into the detection file the program created
// in the temporary folder, emptied for each preview, instead of removing it and letting the
// engine create the name again: the file stays the program's own from preview to preview,
// and a link put in its place (in a folder anyone may write to) refuses the next preview with
// the open message naming it, while the link and the user's file at its end stay as they were.
TEST_F(WaveWndRestoreTest, PreviewsWriteIntoTheDetectionFileTheProgramCreated) {
  const std::string temp = dir.File("tmp");
  std::filesystem::create_directory(temp);
  const TempFolderScope scope(temp);
  CWaveWnd* wave = shell_test::OpenWaveWindow(*frame, WriteSource(dir.File("take.wav")));
  ASSERT_NE(wave, nullptr);
  wave->SetCursorPos(kFrames / 2, false, false, false);
  const std::string theirs = dir.File("theirs.det");
  const testing_support::Bytes their = testing_support::Pattern(5000);
  testing_support::WriteFileBytes(theirs, their);
  const auto previewDet = [&temp] {
    std::vector<std::string> found;
    for (const std::string& name : testing_support::FolderListing(temp))
      if (name.size() > 4 && name.substr(name.size() - 4) == ".det") found.push_back(temp + "/" + name);
    return found;
  };
  user.ScriptAnswers({plat::IDNO});  // "Do you want to register this file?"
  int forms = 0;
  std::string det;
  std::vector<std::string> refusal;
  AnswerDeClick([&](CDeClickDlg& d) {
    ++forms;
    d.OnCommand(CDeClickDlg::kTestButton);
  });
  AnswerDeClick([&](CDeClickDlg& d) {
    ++forms;
    EXPECT_TRUE(d.IsTest());
    const std::vector<std::string> made = previewDet();
    ASSERT_EQ(made.size(), 1u);
    det = made[0];
    plat::DiskFileId created;
    ASSERT_TRUE(plat::OwnFileId(det, created));
    for (const float seconds : {0.5f, 0.6f}) {
      d.SetItemFloat(CDeClickDlg::kLocalTime, seconds);
      d.OnCommand(CDeClickDlg::kPlayResult);
      EXPECT_TRUE(plat::IsSameDiskFile(det.c_str(), created));
      EXPECT_GT(GetDetFileLength(det), 0);
    }
    EXPECT_EQ(d.PreviewRuns(), 2);
    // Another file takes the name: a link to the user's file.
    std::filesystem::remove(det);
    std::filesystem::create_symlink(theirs, det);
    user.Clear();
    d.SetItemFloat(CDeClickDlg::kLocalTime, 0.7f);
    d.OnCommand(CDeClickDlg::kPlayResult);
    for (const auto& m : user.Messages()) refusal.push_back(m.text);
    d.OnCommand(IDOK);  // Close: back to the DeClick form
  });
  AnswerDeClick([&](CDeClickDlg& d) {
    ++forms;
    d.OnCommand(IDCANCEL);
  });
  Run(40048);
  ui_test::RunUntil([&] { return forms == 3 && QApplication::activeModalWidget() == nullptr; });
  QCoreApplication::processEvents();
  EXPECT_EQ(forms, 3);
  ASSERT_EQ(refusal.size(), 1u);
  EXPECT_EQ(refusal[0], plat::FormatText(plat::LoadString(5165).c_str(), PathForText(det).c_str()));
  EXPECT_TRUE(std::filesystem::is_symlink(std::filesystem::symlink_status(det)));
  EXPECT_EQ(testing_support::ReadFileBytes(theirs), their);
}

TEST_F(WaveWndRestoreTest, FailedRunKeepsTheOldResultAndRegistersNothing) {
  const std::string source = RegisteredSource();
  ASSERT_NE(shell_test::OpenWaveWindow(*frame, source), nullptr);
  for (int run = 0; run < 2; ++run)
    AnswerDeClick([](CDeClickDlg& d) {
      d.OnCommand(CDeClickDlg::kRangeAllId);
      d.OnCommand(IDOK);
    });
  Run(40048);
  const std::string result = Node(dir, 1);
  const auto before = testing_support::ReadFileBytes(result);
  const auto infoBefore = InfoOf(result).Encode();
  ASSERT_FALSE(before.empty());
  // The second run cannot write its new result: the disk is full (CI runs as root, so the
  // failure cannot come from permissions).
  const std::vector<std::string> listing = testing_support::FolderListing(dir.Path());
  user.Clear();
  {
    const testing_support::FileSizeLimit full(64 * 1024);
    Run(40048);
  }
  // One message, naming the result the user knows (not the file the run wrote beside it)
  // and the cause, and saying that the earlier result is kept.
  ASSERT_EQ(user.Messages().size(), 1u);
  EXPECT_EQ(user.Messages()[0].text,
            plat::FormatText(plat::LoadString(5868).c_str(), result.c_str(), plat::LoadString(5872).c_str()));
  EXPECT_EQ(testing_support::ReadFileBytes(result), before);
  EXPECT_EQ(InfoOf(result).Encode(), infoBefore);
  EXPECT_TRUE(FileExists(ReplaceFileNameExt(result, "DET")));
  EXPECT_EQ(testing_support::FolderListing(dir.Path()), listing);  // nothing of the run is left
}

// Whole and block DeClick runs with the extra output, and the reconciliation of a shorter
// result before a block run, write their new files under fresh names: whatever stands beside
// the results under the names once used for them (a file of the user's own, a link to a file
// elsewhere, a link to nothing) is neither written into nor renamed over a result, and the
// runs still succeed.
TEST_F(WaveWndRestoreTest, DeClickLeavesWhatStandsBesideTheResultsAlone) {
  const std::string source = RegisteredSource();
  CWaveWnd* wave = shell_test::OpenWaveWindow(*frame, source);
  ASSERT_NE(wave, nullptr);
  frame->Settings().declickOutputMode = 2;
  const std::string result = Node(dir, 1);
  const std::string det = ReplaceFileNameExt(result, "DET");
  const std::string raw = ReplaceFileNameExt(result, "RAW");
  CWaveWnd::s_runQuestion = [](unsigned, const std::string&) { return 7; };  // copy the missing part
  // A first run makes the results that the runs below replace.
  AnswerDeClick([](CDeClickDlg& d) {
    d.OnCommand(CDeClickDlg::kRangeAllId);
    d.OnCommand(IDOK);
  });
  Run(40048);
  ASSERT_TRUE(FileExists(raw));
  const std::vector<std::int16_t> all = ClickedStereo();
  const std::vector<std::int16_t> first(all.begin(), all.begin() + 2 * 20000);
  const testing_support::Bytes shorter =
      testing_support::WavBuilder().Format(2, 16, kRate).Data(testing_support::Samples16(first)).Build();
  for (const testing_support::Planted kind : testing_support::kEveryPlanted) {
    SCOPED_TRACE(testing_support::PlantedText(kind));
    const testing_support::PlantedFiles planted(kind, dir.Path(),
                                                {"~sonrest.res.wav", "~sonrest.res.det", "~sonrest.res.raw",
                                                 "TAKEAA01.raw", "~sonrest.wav", "~sonrest.det"});
    for (const unsigned range : {CDeClickDlg::kRangeAllId, CDeClickDlg::kRangeBlockId}) {
      SCOPED_TRACE(range);
      if (range == CDeClickDlg::kRangeBlockId) {
        testing_support::WriteFileBytes(result, shorter);
        ASSERT_EQ(WriteDetFileZeros(det, 15000, -1), 15000);
      }
      const std::vector<std::string> listing = testing_support::FolderListing(dir.Path());
      wave->SelectRange(6000, 30000);
      AnswerDeClick([range](CDeClickDlg& d) {
        d.OnCommand(range);
        d.OnCommand(IDOK);
      });
      frame->ActivateWindow(wave);
      user.Clear();
      Run(40048);
      EXPECT_EQ(GetWaveFileFrames(result), kFrames);
      EXPECT_EQ(GetDetFileLength(det), kFrames);
      EXPECT_EQ(GetWaveFileFrames(raw), range == CDeClickDlg::kRangeAllId ? kFrames : 24003);
      EXPECT_NE(frame->FindWindowByPath(raw), nullptr);
      EXPECT_EQ(testing_support::FolderListing(dir.Path()), listing);  // no file of the run is left
    }
    planted.ExpectUntouched();
  }
}

// The extra output of a done whole run that cannot take the RAW file's name (a folder stands
// there) says so, naming that file; the folder is left as it was, the result and detection
// file are made, and no scratch file of the run is left.
TEST_F(WaveWndRestoreTest, AnExtraOutputThatCannotTakeTheRawNameSaysSo) {
  const std::string source = RegisteredSource();
  CWaveWnd* wave = shell_test::OpenWaveWindow(*frame, source);
  ASSERT_NE(wave, nullptr);
  frame->Settings().declickOutputMode = 2;
  const std::string result = Node(dir, 1);
  const std::string raw = ReplaceFileNameExt(result, "RAW");
  const testing_support::PlantedFiles planted(testing_support::Planted::Folder, dir.Path(),
                                              {std::filesystem::path(raw).filename().string()});
  AnswerDeClick([](CDeClickDlg& d) {
    d.OnCommand(CDeClickDlg::kRangeAllId);
    d.OnCommand(IDOK);
  });
  user.Clear();
  Run(40048);
  std::vector<std::string> texts;
  for (const auto& m : user.Messages()) texts.push_back(m.text);
  // The run's own report, then the one file it could not put in place.
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[1], plat::FormatText(plat::LoadString(5891).c_str(), PathForText(raw).c_str()));
  EXPECT_EQ(GetWaveFileFrames(result), kFrames);
  EXPECT_EQ(GetDetFileLength(ReplaceFileNameExt(result, "DET")), kFrames);
  for (const std::string& name : testing_support::FolderListing(dir.Path()))
    EXPECT_NE(name.rfind("~sonrest", 0), 0u) << name << ": a scratch file of the run was left";
  planted.ExpectUntouched();
}

// A whole run's result and detection file, written beside and renamed into place, get the
// mode other programs give: 0666 less the umask when new, the old file's own when replaced.
TEST_F(WaveWndRestoreTest, WholeRunResultsGetTheUsualModeOrKeepTheReplacedOnes) {
  const testing_support::UmaskScope mask(027);
  const std::string source = RegisteredSource();
  ASSERT_NE(shell_test::OpenWaveWindow(*frame, source), nullptr);
  const std::string result = Node(dir, 1);
  const std::string det = ReplaceFileNameExt(result, "DET");
  for (unsigned mode : {0640u, 0604u}) {
    SCOPED_TRACE(mode);
    AnswerDeClick([](CDeClickDlg& d) {
      d.OnCommand(CDeClickDlg::kRangeAllId);
      d.OnCommand(IDOK);
    });
    Run(40048);
    EXPECT_EQ(testing_support::FileMode(result), mode);
    EXPECT_EQ(testing_support::FileMode(det), mode);
    // The user shares the results; the next run keeps them shared.
    ASSERT_EQ(chmod(result.c_str(), 0604), 0);
    ASSERT_EQ(chmod(det.c_str(), 0604), 0);
  }
}

// A whole run whose new result cannot take the old result's name says which file was left
// as it was and leaves no scratch file behind.
TEST_F(WaveWndRestoreTest, WholeRunThatCannotReplaceTheResultSaysSoAndLeavesNoScratchFile) {
  const std::string source = RegisteredSource();
  ASSERT_NE(shell_test::OpenWaveWindow(*frame, source), nullptr);
  const std::string result = Node(dir, 1);  // the name the run gives its result
  // A folder with a file in it under the result's name cannot be renamed over (CI runs as
  // root, so the failure cannot come from permissions).
  std::filesystem::create_directory(result);
  testing_support::WriteFileBytes(result + "/keep", {1, 2, 3});
  AnswerDeClick([](CDeClickDlg& d) {
    d.OnCommand(CDeClickDlg::kRangeAllId);
    d.OnCommand(IDOK);
  });
  user.Clear();
  Run(40048);
  ASSERT_FALSE(user.Messages().empty());
  EXPECT_NE(user.Messages().back().text.find("could not replace " + result), std::string::npos);
  // The engine's report of a completed run is not shown: the result did not take its name.
  for (const auto& m : user.Messages()) EXPECT_EQ(m.text.find("Processing"), std::string::npos) << m.text;
  EXPECT_TRUE(std::filesystem::is_directory(result));
  EXPECT_EQ(frame->FindWindowByPath(result), nullptr);
  EXPECT_EQ(ScratchNames(), std::vector<std::string>{});
}

// With the automatic strip on, the windows a DeClick opens end up stripped with the source:
// stripping them again moves nothing, and the setting is as the user left it.
TEST_F(WaveWndRestoreTest, DeClickStripsTheWindowsItOpensWhenTheSettingIsOn) {
  frame->Settings().automaticStrip = 1;
  const std::string source = RegisteredSource();
  ASSERT_NE(shell_test::OpenWaveWindow(*frame, source), nullptr);
  AnswerDeClick([](CDeClickDlg& d) {
    d.OnCommand(CDeClickDlg::kRangeAllId);
    d.OnCommand(IDOK);
  });
  Run(40048);
  EXPECT_EQ(frame->Settings().automaticStrip, 1);
  const std::vector<ISoundWindow*> windows = frame->CollectSoundWindows();
  ASSERT_EQ(windows.size(), 3u);
  std::vector<QRect> placed;
  for (ISoundWindow* w : windows) placed.push_back(w->SubWindow()->geometry());
  frame->OnStrip();
  QCoreApplication::processEvents();
  for (std::size_t i = 0; i < windows.size(); ++i) EXPECT_EQ(windows[i]->SubWindow()->geometry(), placed[i]) << i;
}

TEST_F(WaveWndRestoreTest, BlockRunReconcilesAShorterResultWithOneAnswer) {
  const std::string source = WriteSource(dir.File("take.wav"));
  CWaveWnd* wave = shell_test::OpenWaveWindow(*frame, source);
  ASSERT_NE(wave, nullptr);
  // An earlier, shorter result and detection file under the name the run will use.
  const std::string result = dir.File("RESULT.WAV");
  const std::vector<std::int16_t> all = ClickedStereo();
  const std::vector<std::int16_t> shortData(all.begin(), all.begin() + 2 * 20000);
  testing_support::WriteFileBytes(
      result, testing_support::WavBuilder().Format(2, 16, kRate).Data(testing_support::Samples16(shortData)).Build());
  ASSERT_EQ(WriteDetFileZeros(ReplaceFileNameExt(result, "DET"), 15000, -1), 15000);
  const std::vector<unsigned> asked = RunBlockDeClick(wave, kAnswerCopyMissing);
  EXPECT_EQ(asked, std::vector<unsigned>{11011});  // one question for both files
  EXPECT_EQ(GetWaveFileFrames(result), kFrames);
  EXPECT_EQ(GetDetFileLength(ReplaceFileNameExt(result, "DET")), kFrames);
  EXPECT_EQ(wave->GetDeClickRange(), 2);
  EXPECT_NE(frame->FindWindowByPath(result), nullptr);
}

// A block run into a result of the source's length, on a disk that takes no write past its
// first 16,000 bytes (a file-size limit stands in for a full disk): one message names the
// result and the cause and says that the range holds the new result only in part; the result
// outside the range is as it was.
TEST_F(WaveWndRestoreTest, ABlockRunWhoseWriteFailsSaysOnceThatItsRangeIsWrittenInPart) {
  const std::string source = WriteSource(dir.File("take.wav"));
  CWaveWnd* wave = shell_test::OpenWaveWindow(*frame, source);
  ASSERT_NE(wave, nullptr);
  const std::string result = WriteSource(dir.File("RESULT.WAV"));
  ASSERT_EQ(WriteDetFileZeros(ReplaceFileNameExt(result, "DET"), kFrames, -1), kFrames);
  const auto before = testing_support::ReadFileBytes(result);
  user.Clear();
  {
    testing_support::FileSizeLimit limit(16000);
    EXPECT_TRUE(RunBlockDeClick(wave, kAnswerProcess).empty());  // the lengths agree: no question
  }
  std::vector<std::string> said;
  for (const auto& m : user.Messages())
    if ((m.style & plat::MB_ICONQUESTION) != plat::MB_ICONQUESTION) said.push_back(m.text);
  EXPECT_EQ(said, std::vector<std::string>{plat::FormatText(plat::LoadString(5879).c_str(), result.c_str(),
                                                            plat::LoadString(5872).c_str())});
  const auto after = testing_support::ReadFileBytes(result);
  ASSERT_EQ(after.size(), before.size());
  const std::size_t rangeStart = 44 + 5000 * 4;
  EXPECT_TRUE(std::equal(before.begin(), before.begin() + rangeStart, after.begin()));
  const std::size_t rangeEnd = 44 + 9003 * 4;
  EXPECT_TRUE(std::equal(before.begin() + rangeEnd, before.end(), after.begin() + rangeEnd));
}

// A range run whose detection file is shorter than the source, Cancel at that file's
// question: nothing was written, so the result and detection windows keep the edits their
// Undo takes back.
TEST_F(WaveWndRestoreTest, CancelAtTheDetectionFileQuestionKeepsTheWindowsUndo) {
  const std::string source = WriteSource(dir.File("take.wav"));
  CWaveWnd* wave = shell_test::OpenWaveWindow(*frame, source);
  ASSERT_NE(wave, nullptr);
  const std::string result = WriteSource(dir.File("RESULT.WAV"));
  const std::string det = ReplaceFileNameExt(result, "DET");
  ASSERT_EQ(WriteDetFileZeros(det, 15000, -1), 15000);
  const auto resultBefore = testing_support::ReadFileBytes(result);
  const std::vector<std::uint8_t> flagsBefore = Flags(det);
  auto* resultWnd = dynamic_cast<CWaveWnd*>(shell_test::OpenWaveWindow(*frame, result));
  auto* detWnd = dynamic_cast<CBinaryWnd*>(frame->OpenSoundWindow(det, true));
  ASSERT_TRUE(resultWnd && detWnd);
  // An edit in each window: bits set in the detection window, then Mute in the result.
  detWnd->SetActiveBit(1, true);
  ASSERT_TRUE(detWnd->ModifyBits(1, 100, 199));
  frame->ActivateWindow(resultWnd);
  resultWnd->SelectRange(1000, 1999);
  Run(303);
  const auto resultEdited = testing_support::ReadFileBytes(result);
  const std::vector<std::uint8_t> flagsEdited = Flags(det);
  ASSERT_NE(resultEdited, resultBefore);
  ASSERT_NE(flagsEdited, flagsBefore);

  EXPECT_EQ(RunBlockDeClick(wave, kAnswerCancel).size(), 1u);  // the detection file's question only
  EXPECT_EQ(testing_support::ReadFileBytes(result), resultEdited);
  EXPECT_EQ(Flags(det), flagsEdited);

  frame->ActivateWindow(resultWnd);
  Run(CSoundWnd::kCmdUndo);
  EXPECT_EQ(testing_support::ReadFileBytes(result), resultBefore);
  frame->ActivateWindow(detWnd);
  Run(CSoundWnd::kCmdUndo);
  EXPECT_EQ(Flags(det), flagsBefore);
}

// The frame's extra-output setting: DeClick also writes the result before postfiltering as
// the RAW companion of the working name and opens it in a wave window (minimised with 1);
// the next run reloads that window.
struct ExtraOutputCase {
  const char* name;
  unsigned range;  // the dialog's range radio
  int setting;     // the frame's extra-output setting
  int rawFrames;   // the run's frames: the whole file, or the block 6000..30000 plus 2
};

class ExtraOutputTest : public WaveWndRestoreTest, public ::testing::WithParamInterface<ExtraOutputCase> {};

TEST_P(ExtraOutputTest, DeClickOpensTheRawCompanion) {
  const ExtraOutputCase& c = GetParam();
  const std::string source = RegisteredSource();
  CWaveWnd* wave = shell_test::OpenWaveWindow(*frame, source);
  ASSERT_NE(wave, nullptr);
  frame->Settings().declickOutputMode = c.setting;
  wave->SelectRange(6000, 30000);
  const unsigned range = c.range;
  for (int run = 0; run < 2; ++run)
    AnswerDeClick([range](CDeClickDlg& d) {
      d.OnCommand(range);
      d.OnCommand(IDOK);
    });
  frame->ActivateWindow(wave);
  Run(40048);
  const std::string result = Node(dir, 1);
  const std::string raw = ReplaceFileNameExt(result, "RAW");
  ASSERT_NE(frame->FindWindowByPath(result), nullptr);
  EXPECT_EQ(frame->WorkingRawName(), raw);
  ASSERT_TRUE(FileExists(raw));
  EXPECT_EQ(GetWaveFileFrames(raw), c.rawFrames);
  ISoundWindow* rawWnd = frame->FindWindowByPath(raw);
  ASSERT_NE(rawWnd, nullptr);
  EXPECT_TRUE(rawWnd->IsRawFile());
  EXPECT_EQ(rawWnd->SubWindow()->isMinimized(), c.setting == 1);
  // Nothing of the run is left beside the result under another name.
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
    const std::string name = entry.path().filename().string();
    EXPECT_EQ(name.find("~sonrest"), std::string::npos) << name;
    EXPECT_NE(name, std::filesystem::path(result).stem().string() + ".raw") << name;
  }
  // Again: the open RAW window takes the new file in; no second window.
  const int windows = frame->WaveWindowCount();
  frame->ActivateWindow(wave);
  Run(40048);
  EXPECT_EQ(frame->WaveWindowCount(), windows);
  EXPECT_EQ(frame->FindWindowByPath(raw), rawWnd);
}

// A whole-file DeClick of a registered source stopped with Abort (with the extra output on).
// Over an earlier result nothing changes: the result, its detection file and its RAW file
// keep their bytes, no file is left beside them, their windows are not read again and the
// soundtree is as it was. Without an earlier result the shorter result opens, and nothing
// is registered.
struct AbortCase {
  const char* name;
  int channels;
  bool earlier;  // a finished DeClick made the result first
};

class DeClickAbortTest : public WaveWndRestoreTest, public ::testing::WithParamInterface<AbortCase> {};

TEST_P(DeClickAbortTest, AStoppedWholeRunReplacesNoResultAndRegistersNothing) {
  const AbortCase& c = GetParam();
  const std::string source = RegisteredSource(c.channels);
  CWaveWnd* wave = shell_test::OpenWaveWindow(*frame, source);
  ASSERT_NE(wave, nullptr);
  frame->Settings().declickOutputMode = 2;
  const std::string result = Node(dir, 1);
  const auto answerAll = [] {
    AnswerDeClick([](CDeClickDlg& d) {
      d.OnCommand(CDeClickDlg::kRangeAllId);
      d.OnCommand(IDOK);
    });
  };
  if (c.earlier) {
    answerAll();
    Run(40048);
    ASSERT_TRUE(FileExists(result));
    ASSERT_TRUE(FileExists(ReplaceFileNameExt(result, "RAW")));
  }
  std::vector<std::pair<CWaveWnd*, std::int64_t>> shown;
  for (const char* ext : {"WAV", "RAW"})
    if (auto* w = dynamic_cast<CWaveWnd*>(frame->FindWindowByPath(ReplaceFileNameExt(result, ext))))
      shown.emplace_back(w, w->EnvelopeColumnsRead());
  ASSERT_EQ(shown.size(), c.earlier ? 2u : 0u);
  const auto filesBefore = testing_support::FolderFiles(dir.Path());
  CSoundTree tree;
  ASSERT_EQ(tree.Open(source), 0);
  const bool nodeUsedBefore = tree.IsUsed(1);

  {
    shell_test::AbortWhenProgressShows abort;
    frame->ActivateWindow(wave);
    answerAll();
    Run(40048);
    ASSERT_GT(abort.pressed, 0);
  }
  ASSERT_EQ(tree.Open(source), 0);
  EXPECT_EQ(tree.IsUsed(1), nodeUsedBefore);
  if (c.earlier) {
    EXPECT_EQ(testing_support::FolderFiles(dir.Path()), filesBefore);
    for (const auto& [window, columns] : shown) {
      EXPECT_EQ(window->EnvelopeColumnsRead(), columns);
      EXPECT_EQ(window->GetLength(), kFrames);
    }
    return;
  }
  auto* opened = dynamic_cast<CWaveWnd*>(frame->FindWindowByPath(result));
  ASSERT_NE(opened, nullptr);
  EXPECT_GT(opened->GetLength(), 0);
  EXPECT_LT(opened->GetLength(), kFrames);
  EXPECT_NE(frame->FindWindowByPath(ReplaceFileNameExt(result, "DET")), nullptr);
  EXPECT_FALSE(FileExists(ReplaceFileNameExt(result, "INF")));
}

INSTANTIATE_TEST_SUITE_P(Runs, DeClickAbortTest,
                         ::testing::Values(AbortCase{"MonoOverEarlier", 1, true},
                                           AbortCase{"StereoOverEarlier", 2, true},
                                           AbortCase{"MonoNew", 1, false}, AbortCase{"StereoNew", 2, false}),
                         [](const auto& test) { return std::string(test.param.name); });

INSTANTIATE_TEST_SUITE_P(Settings, ExtraOutputTest,
                         ::testing::Values(ExtraOutputCase{"AllMinimised", CDeClickDlg::kRangeAllId, 1, kFrames},
                                           ExtraOutputCase{"BlockShown", CDeClickDlg::kRangeBlockId, 2, 24003}),
                         [](const auto& test) { return std::string(test.param.name); });

// A click 10 ms before the end of the file lies in the last 2,051 frames, which the engine's
// look-ahead used to leave as the source's own copy: DeClick and ReTouch must repair it there,
// mono and stereo, and DeClick must leave a clean tail as it leaves the rest of the file.
struct TailCase {
  const char* name;
  int channels;
  bool click;  // a click at kTailClick
};

class TailTest : public WaveWndRestoreTest, public ::testing::WithParamInterface<TailCase> {
 protected:
  static constexpr int kTailClick = kFrames - kRate / 100;
  // Tones on both channels (the right 0.8 of the left), without clicks.
  static std::vector<std::int16_t> CleanTones(int channels) {
    std::vector<std::int16_t> v;
    for (int i = 0; i < kFrames; ++i) {
      const double t = static_cast<double>(i) / kRate;
      const double x =
          3000.0 * std::sin(6.283185307 * 220.0 * t) + 1500.0 * std::sin(6.283185307 * 1230.0 * t);
      v.push_back(static_cast<std::int16_t>(x));
      if (channels == 2) v.push_back(static_cast<std::int16_t>(0.8 * x));
    }
    return v;
  }
  // The tones with a click of 3 samples at kTailClick (opposite signs on the channels), or
  // without, as node 0 of a soundtree.
  std::string TailSource(int channels, bool click) {
    std::vector<std::int16_t> v = CleanTones(channels);
    for (int i = kTailClick; click && i < kTailClick + 3; ++i) {
      v[static_cast<std::size_t>(i * channels)] += 14000;
      if (channels == 2) v[static_cast<std::size_t>(i * 2 + 1)] -= 14000;
    }
    return shell_test::MakeTreeRoot(Node(dir, 0), kRate, v, channels);
  }
  // The samples of a 16-bit soundfile with a 44-byte header.
  static std::vector<std::int16_t> Samples(const std::string& path) {
    const auto bytes = testing_support::ReadFileBytes(path);
    std::vector<std::int16_t> v(bytes.size() > 44 ? (bytes.size() - 44) / 2 : 0);
    for (std::size_t i = 0; i < v.size(); ++i)
      v[i] = static_cast<std::int16_t>(bytes[44 + 2 * i] | (bytes[45 + 2 * i] << 8));
    return v;
  }
  // The largest distance of x from the clean tones over frames [from, to), every channel.
  static int Distance(const std::vector<std::int16_t>& x, const std::vector<std::int16_t>& clean,
                      int channels, int from, int to) {
    int d = 0;
    for (int i = from * channels; i < to * channels; ++i)
      d = std::max(d, std::abs(x[static_cast<std::size_t>(i)] - clean[static_cast<std::size_t>(i)]));
    return d;
  }
  CWaveWnd* DeClickAll(const std::string& source) {
    CWaveWnd* wave = shell_test::OpenWaveWindow(*frame, source);
    if (!wave) return nullptr;
    AnswerDeClick([](CDeClickDlg& d) {
      d.OnCommand(CDeClickDlg::kRangeAllId);
      d.OnCommand(IDOK);
    });
    Run(40048);
    return wave;
  }
};

TEST_P(TailTest, DeClickRepairsTheLastFramesAndKeepsTheFileLength) {
  const TailCase& c = GetParam();
  const std::string source = TailSource(c.channels, c.click);
  ASSERT_NE(DeClickAll(source), nullptr);
  const std::string result = Node(dir, 1);
  ASSERT_EQ(GetWaveFileFrames(result), kFrames);
  EXPECT_EQ(GetDetFileLength(ReplaceFileNameExt(result, "DET")), kFrames);
  const std::vector<std::int16_t> clean = CleanTones(c.channels), in = Samples(source), out = Samples(result);
  ASSERT_EQ(out.size(), clean.size());
  if (c.click) {
    ASSERT_GT(Distance(in, clean, c.channels, kTailClick, kTailClick + 3), 10000);
    EXPECT_LT(Distance(out, clean, c.channels, kTailClick - 10, kTailClick + 13), 300);
  }
  // Away from the click the tail comes out as the clean tones elsewhere in the file do: the
  // postfilter moves them by a few LSB, and the tones raise a short false alarm now and then.
  const int tail = kFrames - 2051;
  const int elsewhere = Distance(out, in, c.channels, 10000, tail);
  EXPECT_LE(Distance(out, in, c.channels, tail, c.click ? kTailClick - 10 : kFrames), elsewhere + 2);
  EXPECT_LE(Distance(out, in, c.channels, c.click ? kTailClick + 13 : tail, kFrames), elsewhere + 2);
  if (c.click) return;
  // A clean tail raises no more alarms than the stretch before it, and none where the signal
  // ends (where a seam between the file and what the look-ahead reads past it would show).
  CDetFile det;
  ASSERT_TRUE(det.Open(ReplaceFileNameExt(result, "DET"), OF_READ));
  std::vector<std::uint8_t> flags(2 * 2051, 0);
  ASSERT_EQ(det.Seek(kFrames - 2 * 2051, 0), kFrames - 2 * 2051);
  ASSERT_EQ(det.Read(flags.data(), 2 * 2051), 2 * 2051);
  det.Close();
  auto alarms = [&](int from, int to) {  // alarms begun in [from, to) of flags
    int count = 0;
    for (int i = from; i < to; ++i)
      count += (flags[static_cast<std::size_t>(i)] & (2 | 8)) &&
               !(i > 0 && (flags[static_cast<std::size_t>(i - 1)] & (2 | 8)));
    return count;
  };
  EXPECT_LE(alarms(2051, 2 * 2051), alarms(0, 2051));
  EXPECT_EQ(alarms(2 * 2051 - 100, 2 * 2051), 0);
}

// ReTouch on alarm bits painted over the click: the compare panel shows it repaired, and
// Accept keeps and registers the repair.
class TailReTouchTest : public TailTest {};

TEST_P(TailReTouchTest, ReTouchRepairsMarkedSamplesInTheLastFrames) {
  const TailCase& c = GetParam();
  const std::string source = TailSource(c.channels, true);
  CWaveWnd* wave = DeClickAll(source);
  ASSERT_NE(wave, nullptr);
  const std::string result = Node(dir, 1);
  auto* resultWnd = dynamic_cast<CWaveWnd*>(frame->FindWindowByPath(result));
  auto* detWnd = dynamic_cast<CBinaryWnd*>(frame->FindWindowByPath(ReplaceFileNameExt(result, "DET")));
  ASSERT_NE(resultWnd, nullptr);
  ASSERT_NE(detWnd, nullptr);
  // The result shows the click again, so that only the ReTouch can repair it.
  const std::vector<std::uint8_t> sourceBytes = testing_support::ReadFileBytes(source);
  testing_support::WriteFileBytes(result, sourceBytes);
  resultWnd->ReloadFile();
  for (int bit : detWnd->GetVisibleList()) detWnd->SetActiveBit(bit, bit == 2 || bit == 8);
  ASSERT_TRUE(detWnd->ModifyBits(1, kTailClick - 2, kTailClick + 5));
  wave->SelectRange(kTailClick - 20, kTailClick + 30);
  frame->ActivateWindow(wave);
  user.Clear();
  user.ScriptAnswers({plat::IDOK, plat::IDOK});
  AnswerDeClick([](CDeClickDlg& d) {
    EXPECT_TRUE(d.IsReTouch());
    d.OnCommand(CDeClickDlg::kRangeBlockId);
    d.OnCommand(CDeClickDlg::kLeft);
    d.OnCommand(IDOK);
  });
  Run(40049);
  ASSERT_NE(resultWnd->ComparePanel(), nullptr);
  const std::vector<std::int16_t> clean = CleanTones(c.channels);
  EXPECT_LT(Distance(Samples(result), clean, c.channels, kTailClick - 10, kTailClick + 13), 300);
  resultWnd->OnCompareCommand(CRestoreCompareDlg::kAccept);
  QCoreApplication::processEvents();
  const std::vector<std::int16_t> accepted = Samples(result);
  ASSERT_EQ(accepted.size(), clean.size());
  EXPECT_LT(Distance(accepted, clean, c.channels, kTailClick - 10, kTailClick + 13), 300);
  const CSoundInfo info = InfoOf(result);
  EXPECT_NE(std::find(info.localOperations.begin(), info.localOperations.end(), 14),
            info.localOperations.end());
}

INSTANTIATE_TEST_SUITE_P(Channels, TailTest,
                         ::testing::Values(TailCase{"MonoClick", 1, true}, TailCase{"StereoClick", 2, true},
                                           TailCase{"MonoClean", 1, false},
                                           TailCase{"StereoClean", 2, false}),
                         [](const auto& test) { return std::string(test.param.name); });
INSTANTIATE_TEST_SUITE_P(Channels, TailReTouchTest,
                         ::testing::Values(TailCase{"Mono", 1, true}, TailCase{"Stereo", 2, true}),
                         [](const auto& test) { return std::string(test.param.name); });

// After a DeClick of the whole file: bits 2 and 4 (marked block, both channels) set on a
// stretch of the detection window, the same stretch selected in the source window.
class ReTouchTest : public WaveWndRestoreTest {
 protected:
  virtual int Channels() const { return 2; }
  void SetUp() override {
    source = RegisteredSource(Channels());
    wave = shell_test::OpenWaveWindow(*frame, source);
    ASSERT_NE(wave, nullptr);
    AnswerDeClick([](CDeClickDlg& d) {
      d.OnCommand(CDeClickDlg::kRangeAllId);
      d.OnCommand(IDOK);
    });
    Run(40048);
    result = Node(dir, 1);
    resultWnd = dynamic_cast<CWaveWnd*>(frame->FindWindowByPath(result));
    detWnd = dynamic_cast<CBinaryWnd*>(frame->FindWindowByPath(ReplaceFileNameExt(result, "DET")));
    ASSERT_NE(resultWnd, nullptr);
    ASSERT_NE(detWnd, nullptr);
    for (int bit : detWnd->GetVisibleList()) detWnd->SetActiveBit(bit, bit == 2 || bit == 4);
    ASSERT_TRUE(detWnd->ModifyBits(1, kFirst, kFirst + 40));
    wave->SelectRange(kFirst - 10, kFirst + 50);
    frame->ActivateWindow(wave);
    before = testing_support::ReadFileBytes(result);
    user.Clear();
  }
  // The result's frames first..first+count as bytes.
  static std::vector<std::uint8_t> Frames(const std::vector<std::uint8_t>& file, std::int64_t first, std::int64_t count) {
    const auto at = file.begin() + 44 + first * 4;
    return {at, at + count * 4};
  }
  // ReTouch of the marked block in the left channel, then Re-Edit in its compare panel.
  void ReTouchThenReEdit();
  // The same ReTouch from the source window, then Reject in its compare panel.
  void ReTouchThenReject();
  // In re-edit mode, a ReTouch over a range wider than the last run's, with temporaryFolder as
  // the temporary folder; answers the texts of the messages it showed.
  std::vector<std::string> ReTouchWiderInReEdit(const std::string& temporaryFolder);
  static constexpr std::int64_t kFirst = 30000;
  std::string source, result;
  CWaveWnd* wave = nullptr;
  CWaveWnd* resultWnd = nullptr;
  CBinaryWnd* detWnd = nullptr;
  std::vector<std::uint8_t> before;
};

TEST_F(ReTouchTest, BothGivesFourAlternativesAndAcceptKeepsAfterLeft) {
  user.ScriptAnswers({plat::IDOK, plat::IDOK});  // alarms trimmed, if the scan says so
  AnswerDeClick([](CDeClickDlg& d) {
    EXPECT_TRUE(d.IsReTouch());
    EXPECT_TRUE(d.IsChecked(CDeClickDlg::kRangeBlockId));
    EXPECT_TRUE(d.IsChecked(CDeClickDlg::kBoth));
    d.OnCommand(IDOK);
  });
  Run(40049);
  ASSERT_NE(resultWnd->ComparePanel(), nullptr);
  EXPECT_EQ(resultWnd->AlternativeCount(), 4);
  EXPECT_FALSE(detWnd->IsPaintingAllowed());
  const auto shown = testing_support::ReadFileBytes(result);
  EXPECT_NE(Frames(shown, kFirst, 40), Frames(before, kFirst, 40));  // after-left is shown
  // Another ReTouch is refused while the panel is open.
  Run(40049);
  ASSERT_FALSE(user.Messages().empty());
  EXPECT_EQ(user.Messages().back().text, plat::LoadString(5186));

  // Edits that would replace the undo copy are refused while the panel is open.
  resultWnd->OnCommand(CSoundWnd::kCmdUndo);
  EXPECT_EQ(testing_support::ReadFileBytes(result), shown);

  resultWnd->OnCompareCommand(CRestoreCompareDlg::kAccept);
  QCoreApplication::processEvents();
  EXPECT_EQ(resultWnd->ComparePanel(), nullptr);
  EXPECT_TRUE(detWnd->IsPaintingAllowed());
  EXPECT_EQ(testing_support::ReadFileBytes(result), shown);
  const CSoundInfo info = InfoOf(result);
  EXPECT_NE(std::find(info.localOperations.begin(), info.localOperations.end(), 14), info.localOperations.end());
}

// What the result window shows on screen after the panel switched alternatives is what
// drawing it anew gives: the switched columns were drawn again.
TEST_F(ReTouchTest, TheScreenShowsTheAlternativeAsAFreshDrawingWould) {
  frame->resize(1000, 700);
  frame->show();
  QWidget* plot = resultWnd->PlotWidget();
  ASSERT_NE(plot, nullptr);
  // The result window shows the retouched stretch across many columns.
  resultWnd->SetResolution(4);
  resultWnd->SetDisplayStart(kFirst - 400, 0);
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  user.ScriptAnswers({plat::IDOK, plat::IDOK});
  AnswerDeClick([](CDeClickDlg& d) {
    d.OnCommand(CDeClickDlg::kLeft);
    d.OnCommand(IDOK);
  });
  Run(40049);
  ASSERT_NE(resultWnd->ComparePanel(), nullptr);
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  ASSERT_NE(testing_support::ReadFileBytes(result), before);
  // The panel's "Before processing": the stretch as it was goes back on screen.
  resultWnd->OnCompareCommand(CRestoreCompareDlg::kBefore);
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  ASSERT_EQ(testing_support::ReadFileBytes(result), before);

  QBackingStore* store = plot->window()->backingStore();
  ASSERT_NE(store, nullptr);
  auto* screen = dynamic_cast<QImage*>(store->paintDevice());
  ASSERT_NE(screen, nullptr);
  const QRect onScreen(plot->mapTo(plot->window(), QPoint(0, 0)), plot->size());
  const QImage shown = screen->copy(onScreen).convertToFormat(QImage::Format_RGB32);
  QImage fresh(plot->size(), QImage::Format_RGB32);
  {
    QPainter painter(&fresh);
    resultWnd->Render(painter);
  }
  // The role buttons and the in-window toolbar cover the top corners: compare below them.
  const QRect compared(0, 30, onScreen.width() - 120, onScreen.height() - 30);
  EXPECT_EQ(shown.copy(compared), fresh.copy(compared));
}

// While the panel is open nothing writes the result or the detection file or replaces the
// undo copies Reject restores: the result window's edits, its Toolbox edits in place, Save
// as and Rename, the detection window's bit edits are greyed and refused, and processing
// into the result is refused with 5186.
TEST_F(ReTouchTest, NothingWritesTheResultWhileThePanelIsOpen) {
  detWnd->OnCommand(CBinaryWnd::kCmdSetBitsMode);  // the user marked the block by painting
  ASSERT_EQ(detWnd->GetPaintMode(), 1);
  user.ScriptAnswers({plat::IDOK, plat::IDOK});
  AnswerDeClick([](CDeClickDlg& d) {
    d.OnCommand(CDeClickDlg::kLeft);
    d.OnCommand(IDOK);
  });
  Run(40049);
  ASSERT_NE(resultWnd->ComparePanel(), nullptr);
  const auto shown = testing_support::ReadFileBytes(result);
  // A dialog that shows belongs to a command that got through: it is closed and counted.
  int dialogs = 0;
  QTimer guard;
  QObject::connect(&guard, &QTimer::timeout, [&dialogs] {
    if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
      ++dialogs;
      dialog->reject();
    }
  });
  guard.start(10);

  frame->ActivateWindow(resultWnd);
  resultWnd->SelectRange(kFirst - 100, kFirst + 100);
  frame->OnCommand(203);  // Copy: the pastes have something to paste
  ASSERT_GT(frame->PasteBuffer().GetLengthFrames(), 0);
  const struct {
    unsigned id;
    const char* name;
  } kRefused[] = {{301, "Maximize"},    {302, "Scale"},        {303, "Mute"},        {304, "Reverse"},
                  {40034, "Fade in"},   {40040, "Fade out"},   {104, "Save as"},     {40058, "Rename"},
                  {201, "Undo"},        {202, "Cut"},          {205, "Paste insert"}, {206, "Paste over"},
                  {207, "Paste fill"},  {106, "Open undo file"}};
  for (const auto& row : kRefused) {
    SCOPED_TRACE(row.name);
    EXPECT_FALSE(frame->IsCommandEnabled(row.id));
    frame->OnCommand(row.id);
    QCoreApplication::processEvents();
    EXPECT_EQ(testing_support::ReadFileBytes(result), shown);
    EXPECT_EQ(resultWnd->GetPathName(), frame->FindWindowByPath(result)->GetPathName());
  }
  // The detection window left its paint mode with the run, and its edits are held as well.
  EXPECT_EQ(detWnd->GetPaintMode(), 0);
  const auto detShown = testing_support::ReadFileBytes(ReplaceFileNameExt(result, "DET"));
  frame->ActivateWindow(detWnd);
  detWnd->SelectRange(kFirst - 100, kFirst + 100);
  for (unsigned id : {218u, 219u, 220u, 202u, 201u, 222u}) {  // set, clear, toggle bits; Cut; Undo; paint
    SCOPED_TRACE(id);
    EXPECT_FALSE(frame->IsCommandEnabled(id));
    frame->OnCommand(id);
    QCoreApplication::processEvents();
    EXPECT_EQ(detWnd->GetPaintMode(), 0);
    EXPECT_EQ(testing_support::ReadFileBytes(ReplaceFileNameExt(result, "DET")), detShown);
  }
  // Processing from the source into the result (the destination window).
  InstallToolboxHooks(*frame);
  frame->ActivateWindow(wave);
  for (unsigned id : {40013u, 40048u, 40056u}) {  // LowPass, DeClick, Duplicate
    SCOPED_TRACE(id);
    user.Clear();
    frame->OnCommand(id);
    QCoreApplication::processEvents();
    ASSERT_FALSE(user.Messages().empty());
    EXPECT_EQ(user.Messages().back().text, plat::LoadString(5186));
    EXPECT_EQ(testing_support::ReadFileBytes(result), shown);
  }
  EXPECT_EQ(dialogs, 0);
  // Reject still gives back the result as it was before the ReTouch.
  resultWnd->OnCompareCommand(CRestoreCompareDlg::kReject);
  QCoreApplication::processEvents();
  EXPECT_EQ(testing_support::ReadFileBytes(result), before);
}

// ReTouch of the whole file: the result is written beside and renamed over the old one, its
// window reloads, no panel opens and code 14 joins the result's history. A run that fails
// keeps the old result and registers nothing.
TEST_F(ReTouchTest, WholeFileRewritesTheResultOrKeepsItWhenTheRunFails) {
  const std::vector<std::string> listing = testing_support::FolderListing(dir.Path());
  for (const bool fails : {true, false}) {
    SCOPED_TRACE(fails ? "failing run" : "run");
    user.Clear();
    user.ScriptAnswers({plat::IDOK, plat::IDOK});
    AnswerDeClick([](CDeClickDlg& d) {
      d.OnCommand(CDeClickDlg::kRangeAllId);
      d.OnCommand(CDeClickDlg::kLeft);
      d.OnCommand(IDOK);
    });
    frame->ActivateWindow(wave);
    {
      // A full disk stops the engine from writing (CI runs as root, so permissions cannot be
      // what fails).
      std::optional<testing_support::FileSizeLimit> full;
      if (fails) full.emplace(64 * 1024);
      Run(40049);
    }
    EXPECT_EQ(resultWnd->ComparePanel(), nullptr);
    EXPECT_TRUE(detWnd->IsPaintingAllowed());
    const auto after = testing_support::ReadFileBytes(result);
    const CSoundInfo info = InfoOf(result);
    const bool registered =
        std::find(info.localOperations.begin(), info.localOperations.end(), 14) != info.localOperations.end();
    if (fails) {
      // One message, naming the result and the cause instead of the file written beside it.
      std::vector<std::string> said;
      for (const auto& m : user.Messages())
        if ((m.style & plat::MB_ICONQUESTION) != plat::MB_ICONQUESTION) said.push_back(m.text);
      EXPECT_EQ(said, std::vector<std::string>{plat::FormatText(
                          plat::LoadString(5868).c_str(), result.c_str(), plat::LoadString(5872).c_str())});
      EXPECT_EQ(after, before);
      EXPECT_FALSE(registered);
      EXPECT_EQ(testing_support::FolderListing(dir.Path()), listing);  // no scratch file is left
      continue;
    }
    ASSERT_EQ(after.size(), before.size());
    EXPECT_NE(Frames(after, kFirst, 40), Frames(before, kFirst, 40));  // the marked block was filled
    EXPECT_TRUE(registered);
    EXPECT_EQ(resultWnd->GetLength(), kFrames);
    EXPECT_EQ(testing_support::FolderListing(dir.Path()), listing);
  }
  EXPECT_EQ(frame->FindWindowByPath(result), resultWnd);  // reloaded, not opened again
}

// A whole-file ReTouch writes its result under a fresh name: whatever stands beside the
// result under the name once used for it is neither written into nor renamed over the
// result, and the run still succeeds.
TEST_F(ReTouchTest, WholeFileLeavesWhatStandsBesideTheResultAlone) {
  for (const testing_support::Planted kind : testing_support::kEveryPlanted) {
    SCOPED_TRACE(testing_support::PlantedText(kind));
    const testing_support::PlantedFiles planted(kind, dir.Path(), {"~sonrest.res.wav"});
    const std::vector<std::string> listing = testing_support::FolderListing(dir.Path());
    user.ScriptAnswers({plat::IDOK, plat::IDOK});
    AnswerDeClick([](CDeClickDlg& d) {
      d.OnCommand(CDeClickDlg::kRangeAllId);
      d.OnCommand(CDeClickDlg::kLeft);
      d.OnCommand(IDOK);
    });
    frame->ActivateWindow(wave);
    Run(40049);
    const auto after = testing_support::ReadFileBytes(result);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_NE(Frames(after, kFirst, 40), Frames(before, kFirst, 40));  // the marked block was filled
    EXPECT_EQ(frame->FindWindowByPath(result), resultWnd);
    planted.ExpectUntouched();
    EXPECT_EQ(testing_support::FolderListing(dir.Path()), listing);
  }
}

TEST_F(ReTouchTest, RejectRestoresTheRange) {
  user.ScriptAnswers({plat::IDOK, plat::IDOK});
  AnswerDeClick([](CDeClickDlg& d) {
    d.OnCommand(CDeClickDlg::kLeft);
    d.OnCommand(IDOK);
  });
  Run(40049);
  ASSERT_NE(resultWnd->ComparePanel(), nullptr);
  EXPECT_EQ(resultWnd->AlternativeCount(), 3);
  resultWnd->OnCompareCommand(CRestoreCompareDlg::kReject);
  QCoreApplication::processEvents();
  EXPECT_EQ(resultWnd->ComparePanel(), nullptr);
  EXPECT_EQ(testing_support::ReadFileBytes(result), before);
}

// The ReTouch of the marked block in the left channel, answered as the user would.
void AnswerReTouchLeft(plat::RecordingUserServices& user) {
  user.ScriptAnswers({plat::IDOK, plat::IDOK});  // alarms trimmed, if the scan says so
  WhenModalShows([](QWidget* modal) {
    auto* d = qobject_cast<CDeClickDlg*>(modal);
    if (!d) return false;
    d->OnCommand(CDeClickDlg::kLeft);
    d->OnCommand(IDOK);
    return true;
  });
}

void ReTouchTest::ReTouchThenReject() {
  frame->ActivateWindow(wave);
  AnswerReTouchLeft(user);
  Run(40049);
  ASSERT_NE(resultWnd->ComparePanel(), nullptr);
  resultWnd->OnCompareCommand(CRestoreCompareDlg::kReject);
  QCoreApplication::processEvents();
}

std::vector<std::string> ReTouchTest::ReTouchWiderInReEdit(const std::string& temporaryFolder) {
  wave->SelectRange(kFirst - 150, kFirst + 180);
  const TempFolderScope temporary(temporaryFolder);
  user.Clear();
  frame->ActivateWindow(wave);
  AnswerReTouchLeft(user);
  Run(40049);
  std::vector<std::string> texts;
  for (const auto& m : user.Messages()) texts.push_back(m.text);
  return texts;
}

void ReTouchTest::ReTouchThenReEdit() {
  AnswerReTouchLeft(user);
  Run(40049);
  ASSERT_NE(resultWnd->ComparePanel(), nullptr);
  resultWnd->OnCompareCommand(CRestoreCompareDlg::kReEdit);
  QCoreApplication::processEvents();
  ASSERT_TRUE(resultWnd->IsReEditing());
}

// A ReTouch (F3) whose result does not cover the range, as one cut short on a full disk: the
// run's result is cut to 2 frames as the run's progress window closes, when the run has
// closed it. No panel opens, nothing is registered, none of the run's scratch files stays,
// the result and the range are as they were, and the message says what went wrong without
// naming a scratch file.
TEST_F(ReTouchTest, AResultShorterThanTheRangeOpensNoPanel) {
  testing_support::TempDir scratch;
  const TempFolderScope temporary(scratch.Path());
  // Cuts the newest scratch file to 2 frames when the run's progress window goes: then that
  // is the run's result, which the run has just closed (the undo copies are older).
  int cut = 0;
  std::set<std::string> undoCopies;  // the windows' undo copies, there before the result
  struct CutAtProgressEnd : QObject {
    std::function<void()> act;
    bool eventFilter(QObject* watched, QEvent* event) override {
      if (event->type() == QEvent::Hide && qobject_cast<CSaverProgressDlg*>(watched)) act();
      return false;
    }
  } cutter;
  cutter.act = [&] {
    if (cut > 0) return;
    std::filesystem::path newest;
    for (const auto& entry : std::filesystem::directory_iterator(scratch.Path()))
      if (newest.empty() || entry.last_write_time() > std::filesystem::last_write_time(newest))
        newest = entry.path();
    if (newest.empty()) return;
    for (const auto& entry : std::filesystem::directory_iterator(scratch.Path()))
      if (entry.path() != newest) undoCopies.insert(entry.path().string());
    testing_support::WriteFileBytes(newest.string(), testing_support::WavBuilder()
                                                         .Format(2, 16, kRate)
                                                         .Data(testing_support::Samples16({1, 2, 3, 4}))
                                                         .Build());
    ++cut;
  };
  qApp->installEventFilter(&cutter);
  const auto operationsBefore = InfoOf(result).localOperations;
  std::int64_t lo = -1, hi = -1;
  wave->GetSelection(lo, hi);
  AnswerReTouchLeft(user);
  Run(40049);
  qApp->removeEventFilter(&cutter);
  ASSERT_EQ(cut, 1);
  EXPECT_EQ(resultWnd->ComparePanel(), nullptr);
  EXPECT_FALSE(resultWnd->IsComparing());
  EXPECT_EQ(InfoOf(result).localOperations, operationsBefore);
  // Of the scratch files only the windows' undo copies stay (they belong to Undo); the run's
  // result and the copies it made for the comparison are gone.
  for (const auto& entry : std::filesystem::directory_iterator(scratch.Path()))
    EXPECT_EQ(undoCopies.count(entry.path().string()), 1u) << entry.path();
  EXPECT_EQ(testing_support::ReadFileBytes(result), before);
  std::int64_t loAfter = -1, hiAfter = -1;
  wave->GetSelection(loAfter, hiAfter);
  EXPECT_EQ(loAfter, lo);
  EXPECT_EQ(hiAfter, hi);
  ASSERT_FALSE(user.Messages().empty());
  EXPECT_EQ(user.Messages().back().text, plat::LoadString(5597));
  for (const auto& m : user.Messages()) EXPECT_EQ(m.text.find(scratch.Path()), std::string::npos) << m.text;
}

// ReTouch, ReEdit, more bits painted in the stretch, ReTouch again: the second run starts
// from the result as it was before the first and keeps the painted bits, which it fills as
// well; Reject then gives back the result and the flags as they were before the first run.
// The frames of the result window's file, as the window reads them.
std::vector<std::int16_t> WindowFrames(CWaveWnd& window) {
  CWaveFile* file = window.GetFile();
  std::vector<std::int16_t> frames(static_cast<std::size_t>(file->GetLengthFrames() * (window.IsStereo() ? 2 : 1)));
  if (file->SeekFrame(0, 0) < 0 ||
      file->ReadFrames(frames.data(), static_cast<std::int32_t>(file->GetLengthFrames())) != file->GetLengthFrames())
    return {};
  return frames;
}

// A switch of the compare panel whose write stops part way (a file-size limit inside the
// compared range) is said once, naming the result and the cause (the file lies past the limit
// already); the window shows the file as it is on disk, and Reject then puts the range back as
// it was before the run.
TEST_F(ReTouchTest, ASwitchThatStopsPartWayIsSaidOnceAndRejectPutsTheRangeBack) {
  frame->ActivateWindow(wave);
  AnswerReTouchLeft(user);
  Run(40049);
  ASSERT_NE(resultWnd->ComparePanel(), nullptr);
  const std::uint64_t limit =
      WAVEFILEHEADER::kSize + static_cast<std::uint64_t>(resultWnd->CompareFirst() + resultWnd->CompareLength() / 2) * 4;
  user.Clear();
  {
    testing_support::FileSizeLimit full(limit);
    resultWnd->OnCompareCommand(CRestoreCompareDlg::kBefore);
  }
  ASSERT_EQ(user.Messages().size(), 1u);
  const std::string said = user.Messages()[0].text;
  EXPECT_NE(said.find(PathForText(result)), std::string::npos) << said;
  EXPECT_NE(said.find(plat::LoadString(5931)), std::string::npos) << said;
  CWaveFile onDisk;
  ASSERT_TRUE(onDisk.Open(result, OF_READ));
  std::vector<std::int16_t> disk(static_cast<std::size_t>(onDisk.GetLengthFrames() * 2));
  onDisk.ReadFrames(disk.data(), static_cast<std::int32_t>(onDisk.GetLengthFrames()));
  EXPECT_EQ(WindowFrames(*resultWnd), disk);
  resultWnd->OnCompareCommand(CRestoreCompareDlg::kReject);
  QCoreApplication::processEvents();
  EXPECT_EQ(testing_support::ReadFileBytes(result), before);
}

// Accept takes undo copies of the accepted range into the temporary folder. When one cannot be
// written there (a file-size limit smaller than the detection file's copy), that is said once,
// naming the result, the folder and the cause; the accepted change stands.
TEST_F(ReTouchTest, AnAcceptWhoseUndoCopyCannotBeWrittenSaysSoOnce) {
  frame->ActivateWindow(wave);
  AnswerReTouchLeft(user);
  Run(40049);
  ASSERT_NE(resultWnd->ComparePanel(), nullptr);
  const auto accepted = testing_support::ReadFileBytes(result);
  user.Clear();
  {
    testing_support::FileSizeLimit full(10000);
    resultWnd->OnCompareCommand(CRestoreCompareDlg::kAccept);
  }
  QCoreApplication::processEvents();
  EXPECT_EQ(resultWnd->ComparePanel(), nullptr);
  std::vector<std::string> said;
  for (const auto& m : user.Messages()) said.push_back(m.text);
  EXPECT_EQ(said, std::vector<std::string>{plat::FormatText(plat::LoadString(5893).c_str(), result.c_str(),
                                                            plat::TempDirectory().c_str(),
                                                            plat::LoadString(5872).c_str())});
  EXPECT_EQ(testing_support::ReadFileBytes(result), accepted);
}

// A ReTouch over a range first takes undo copies of that range of the result and of its
// detection file. When the temporary folder cannot take them (a file-size limit below the
// result's copy of 61 frames), the run does not start, and one message says so, naming the
// result, the folder and the cause; the result is as it was and no compare panel opens.
TEST_F(ReTouchTest, ARunWhoseUndoCopyCannotBeWrittenDoesNotStartAndSaysSoOnce) {
  frame->ActivateWindow(wave);
  AnswerReTouchLeft(user);
  {
    testing_support::FileSizeLimit full(200);
    Run(40049);
  }
  QCoreApplication::processEvents();
  std::vector<std::string> said;
  for (const auto& m : user.Messages())
    if ((m.style & plat::MB_ICONQUESTION) != plat::MB_ICONQUESTION) said.push_back(m.text);
  const std::string cause = plat::FormatText(plat::LoadString(5932).c_str(), plat::TempDirectory().c_str(),
                                             plat::LoadString(5872).c_str());
  EXPECT_EQ(said, std::vector<std::string>{plat::FormatText(plat::LoadString(5867).c_str(), result.c_str(),
                                                            cause.c_str())});
  EXPECT_EQ(resultWnd->ComparePanel(), nullptr);
  EXPECT_EQ(testing_support::ReadFileBytes(result), before);
}

TEST_F(ReTouchTest, BitsPaintedAfterReEditAreUsedByTheNextReTouchAndRejectUndoesBoth) {
  const std::string det = ReplaceFileNameExt(result, "DET");
  const std::vector<std::uint8_t> flagsBefore = Flags(det);
  AnswerReTouchLeft(user);
  Run(40049);
  ASSERT_NE(resultWnd->ComparePanel(), nullptr);
  const auto firstRun = testing_support::ReadFileBytes(result);
  resultWnd->OnCompareCommand(CRestoreCompareDlg::kReEdit);
  QCoreApplication::processEvents();
  ASSERT_EQ(resultWnd->ComparePanel(), nullptr);
  ASSERT_TRUE(resultWnd->IsReEditing());

  // The user paints the marked block longer, in the set-bits mode.
  frame->ActivateWindow(detWnd);
  detWnd->OnCommand(CBinaryWnd::kCmdSetBitsMode);
  ASSERT_EQ(detWnd->GetPaintMode(), 1);
  ASSERT_TRUE(detWnd->ModifyBits(detWnd->GetPaintMode(), kFirst + 41, kFirst + 48));
  EXPECT_TRUE(resultWnd->IsReEditing());  // inside the range: the undo copies serve the paint

  frame->ActivateWindow(wave);
  AnswerReTouchLeft(user);
  Run(40049);
  ASSERT_NE(resultWnd->ComparePanel(), nullptr);
  const std::vector<std::uint8_t> flags = Flags(det);
  ASSERT_EQ(flags.size(), flagsBefore.size());
  for (std::int64_t i = kFirst + 41; i <= kFirst + 48; ++i) EXPECT_NE(flags[i] & 4, 0) << i;
  // The painted stretch was filled this time.
  EXPECT_NE(Frames(testing_support::ReadFileBytes(result), kFirst + 41, 8), Frames(firstRun, kFirst + 41, 8));
  // "Before processing" is the result before the first ReTouch.
  resultWnd->OnCompareCommand(CRestoreCompareDlg::kBefore);
  QCoreApplication::processEvents();
  EXPECT_EQ(Frames(testing_support::ReadFileBytes(result), kFirst - 10, 60), Frames(before, kFirst - 10, 60));

  resultWnd->OnCompareCommand(CRestoreCompareDlg::kReject);
  QCoreApplication::processEvents();
  EXPECT_EQ(resultWnd->ComparePanel(), nullptr);
  EXPECT_FALSE(resultWnd->IsReEditing());
  EXPECT_EQ(testing_support::ReadFileBytes(result), before);
  EXPECT_EQ(Flags(det), flagsBefore);
}

// ReTouch, ReEdit, DeClick, ReTouch: the DeClick run ends re-edit mode, so the next ReTouch
// starts from DeClick's samples and flags and Reject gives those back.
TEST_F(ReTouchTest, DeClickEndsReEditAndTheNextReTouchStartsFromItsOutput) {
  const std::string det = ReplaceFileNameExt(result, "DET");
  ASSERT_NO_FATAL_FAILURE(ReTouchThenReEdit());

  frame->ActivateWindow(wave);
  AnswerDeClick([](CDeClickDlg& d) {
    d.OnCommand(CDeClickDlg::kRangeBlockId);
    d.OnCommand(IDOK);
  });
  Run(40048);
  EXPECT_FALSE(resultWnd->IsReEditing());
  const auto declicked = testing_support::ReadFileBytes(result);
  const std::vector<std::uint8_t> declickedFlags = Flags(det);

  frame->ActivateWindow(wave);
  AnswerReTouchLeft(user);
  Run(40049);
  ASSERT_NE(resultWnd->ComparePanel(), nullptr);
  resultWnd->OnCompareCommand(CRestoreCompareDlg::kBefore);
  QCoreApplication::processEvents();
  EXPECT_EQ(Frames(testing_support::ReadFileBytes(result), kFirst - 10, 60), Frames(declicked, kFirst - 10, 60));
  resultWnd->OnCompareCommand(CRestoreCompareDlg::kReject);
  QCoreApplication::processEvents();
  EXPECT_EQ(testing_support::ReadFileBytes(result), declicked);
  EXPECT_EQ(Flags(det), declickedFlags);
}

// An edit that replaces the undo copy re-edit mode would restore from ends the mode: bits
// painted outside the ReTouch range.
TEST_F(ReTouchTest, AnEditThatReplacesTheUndoCopyEndsReEdit) {
  ASSERT_NO_FATAL_FAILURE(ReTouchThenReEdit());
  ASSERT_TRUE(detWnd->ModifyBits(1, kFirst + 5000, kFirst + 5010));
  EXPECT_FALSE(resultWnd->IsReEditing());
}

// ReTouch, ReEdit, DeHiss of the block into the result, ReTouch, Reject: DeHiss wrote the
// result, so the second ReTouch takes its copies from DeHiss's output and Reject gives that
// back, not the samples from before the first ReTouch. (DeNoise ends the same way; the
// clicked tones hold no noise for a noiseprint.)
TEST_F(ReTouchTest, ProcessingIntoTheResultEndsReEditAndRejectKeepsItsOutput) {
  RegisterBitmapBoxClass();
  RegisterOverViewLiteClass();
  InstallNoiseHooks(*frame);
  const std::int64_t keptLo = kFirst - 10, keptHi = kFirst + 50;

  frame->ActivateWindow(wave);
  ASSERT_NO_FATAL_FAILURE(ReTouchThenReEdit());

  // DeHiss of the block into the result (the destination).
  frame->ActivateWindow(wave);
  user.ScriptAnswers({plat::IDYES, plat::IDYES});  // overwrite the destination's file
  WhenModalShows([](QWidget* modal) {
    auto* dialog = qobject_cast<CNoiseDlg*>(modal);
    if (!dialog) return false;
    qobject_cast<QRadioButton*>(dialog->GetDlgItem(CNoiseDlg::kBlockId))->setChecked(true);
    QMetaObject::invokeMethod(
        dialog, [dialog] { dialog->OnCommand(IDOK); }, Qt::QueuedConnection);
    return true;
  });
  Run(40050);
  EXPECT_FALSE(resultWnd->IsReEditing());
  EXPECT_FALSE(resultWnd->HasUndo());
  EXPECT_FALSE(detWnd->HasUndo());
  const auto dehissed = testing_support::ReadFileBytes(result);
  ASSERT_NE(Frames(dehissed, keptLo, keptHi - keptLo), Frames(before, keptLo, keptHi - keptLo));

  ASSERT_NO_FATAL_FAILURE(ReTouchThenReject());
  EXPECT_EQ(testing_support::ReadFileBytes(result), dehissed);
}

// ReTouch, Accept, DeClick (of the block, or of the whole file), then Undo last edit in the
// result window and in the detection window: the edits before DeClick are forgotten, so
// Undo changes neither file.
TEST_F(ReTouchTest, UndoAfterDeClickOverAnAcceptedReTouchChangesNothing) {
  const std::string det = ReplaceFileNameExt(result, "DET");
  for (const unsigned range : {CDeClickDlg::kRangeBlockId, CDeClickDlg::kRangeAllId}) {
    SCOPED_TRACE(range == CDeClickDlg::kRangeAllId ? "whole file" : "block");
    frame->ActivateWindow(wave);
    AnswerReTouchLeft(user);
    Run(40049);
    ASSERT_NE(resultWnd->ComparePanel(), nullptr);
    resultWnd->OnCompareCommand(CRestoreCompareDlg::kAccept);
    QCoreApplication::processEvents();
    ASSERT_TRUE(resultWnd->HasUndo());

    frame->ActivateWindow(wave);
    AnswerDeClick([range](CDeClickDlg& d) {
      d.OnCommand(range);
      d.OnCommand(IDOK);
    });
    Run(40048);
    const auto declicked = testing_support::ReadFileBytes(result);
    const std::vector<std::uint8_t> declickedFlags = Flags(det);
    for (CSoundWnd* window : {static_cast<CSoundWnd*>(resultWnd), static_cast<CSoundWnd*>(detWnd)}) {
      frame->ActivateWindow(window);
      frame->OnCommand(CSoundWnd::kCmdUndo);
      QCoreApplication::processEvents();
      EXPECT_EQ(testing_support::ReadFileBytes(result), declicked);
      EXPECT_EQ(Flags(det), declickedFlags);
    }
  }
}

// A re-edit ReTouch over a wider range whose undo copy cannot be widened, as the temporary
// folder cannot take it: the run does not start, and one message names the file, says why
// and that the last run's changes in the range were taken back. The copies still serve the
// same run once the folder takes files again, and its Reject.
TEST_F(ReTouchTest, AReEditRunWhoseUndoCopyCannotBeWidenedSaysWhy) {
  const std::string det = ReplaceFileNameExt(result, "DET");
  const std::vector<std::uint8_t> flags = Flags(det);
  ASSERT_NO_FATAL_FAILURE(ReTouchThenReEdit());
  const std::string missing = dir.File("no such folder");
  EXPECT_EQ(ReTouchWiderInReEdit(missing),
            std::vector<std::string>{
                plat::FormatText(plat::LoadString(5862).c_str(), result.c_str(), missing.c_str())});
  EXPECT_EQ(resultWnd->ComparePanel(), nullptr);
  EXPECT_EQ(testing_support::ReadFileBytes(result), before);
  EXPECT_EQ(Flags(det), flags);

  ASSERT_NO_FATAL_FAILURE(ReTouchThenReject());
  EXPECT_EQ(testing_support::ReadFileBytes(result), before);
}

// A re-edit ReTouch over a wider range whose detection file cannot be read for the wider undo
// copy, as it was cut short behind its window: the run does not start, and one message names
// that file and says it could not be read; the temporary folder, which could take the copy, is
// not named. The result is as it was before the last ReTouch and the detection file as it was cut.
TEST_F(ReTouchTest, AReEditRunWhoseFileCannotBeReadForTheWiderUndoCopySaysSo) {
  const std::string det = ReplaceFileNameExt(result, "DET");
  ASSERT_NO_FATAL_FAILURE(ReTouchThenReEdit());
  // Another program cuts the detection file short of the undo copy's first position, and its
  // window reads it again.
  ASSERT_EQ(WriteDetFileZeros(det, kFirst - 100, -1), kFirst - 100);
  detWnd->ReloadFile();
  const auto cut = testing_support::ReadFileBytes(det);
  testing_support::TempDir scratch;
  EXPECT_EQ(ReTouchWiderInReEdit(scratch.Path()),
            std::vector<std::string>{plat::FormatText(plat::LoadString(5865).c_str(), det.c_str())});
  EXPECT_EQ(resultWnd->ComparePanel(), nullptr);
  EXPECT_EQ(testing_support::ReadFileBytes(result), before);
  EXPECT_EQ(testing_support::ReadFileBytes(det), cut);
}

// ReTouch, ReEdit, a wider range, ReTouch again, Reject: the second run filled marked blocks
// on both sides of the first run's range, and Reject puts back every frame it changed.
class ReTouchWiderReEditTest : public ReTouchTest, public ::testing::WithParamInterface<int> {
 protected:
  int Channels() const override { return GetParam(); }
};

TEST_P(ReTouchWiderReEditTest, RejectPutsBackTheFramesOutsideTheFirstRange) {
  const std::string det = ReplaceFileNameExt(result, "DET");
  const std::size_t frameBytes = 2 * static_cast<std::size_t>(Channels());
  const auto frames = [frameBytes](const std::vector<std::uint8_t>& file, std::int64_t first,
                                   std::int64_t count) {
    const auto at =
        file.begin() + 44 + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(first) * frameBytes);
    return std::vector<std::uint8_t>(
        at, at + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(count) * frameBytes));
  };
  // Blocks marked before and after the first run's range kFirst - 10 .. kFirst + 50.
  ASSERT_TRUE(detWnd->ModifyBits(1, kFirst - 100, kFirst - 60));
  ASSERT_TRUE(detWnd->ModifyBits(1, kFirst + 90, kFirst + 130));
  const auto resultBefore = testing_support::ReadFileBytes(result);
  const std::vector<std::uint8_t> flagsBefore = Flags(det);

  frame->ActivateWindow(wave);
  ASSERT_NO_FATAL_FAILURE(ReTouchThenReEdit());
  // The first run left the blocks outside its range alone.
  const auto firstRun = testing_support::ReadFileBytes(result);
  ASSERT_EQ(frames(firstRun, kFirst - 100, 41), frames(resultBefore, kFirst - 100, 41));
  ASSERT_EQ(frames(firstRun, kFirst + 90, 41), frames(resultBefore, kFirst + 90, 41));

  wave->SelectRange(kFirst - 150, kFirst + 180);
  frame->ActivateWindow(wave);
  AnswerReTouchLeft(user);
  Run(40049);
  ASSERT_NE(resultWnd->ComparePanel(), nullptr);
  const auto secondRun = testing_support::ReadFileBytes(result);
  ASSERT_NE(frames(secondRun, kFirst - 100, 41), frames(resultBefore, kFirst - 100, 41));
  ASSERT_NE(frames(secondRun, kFirst + 90, 41), frames(resultBefore, kFirst + 90, 41));

  resultWnd->OnCompareCommand(CRestoreCompareDlg::kReject);
  QCoreApplication::processEvents();
  EXPECT_EQ(resultWnd->ComparePanel(), nullptr);
  EXPECT_EQ(testing_support::ReadFileBytes(result), resultBefore);
  EXPECT_EQ(Flags(det), flagsBefore);
}

INSTANTIATE_TEST_SUITE_P(Channels, ReTouchWiderReEditTest, ::testing::Values(1, 2), [](const auto& test) {
  return test.param == 1 ? std::string("Mono") : std::string("Stereo");
});

// ReTouch of a part of the file that ends at its last frame, as the range reaches it: the
// default range (Auto) of a detection window that was not edited, the Auto range of a block
// marked near the end, a selection ending at the last frame, and the visible part of a window
// scrolled to the end; mono and stereo. Each run ends well and opens the compare panel on
// the whole range, the marked block is filled, and Reject gives the result back as it was.
struct RangeAtEndCase {
  const char* name;
  int channels;
  bool mark;          // bits 2 and 4 set near the end in the detection window
  bool select;        // the source selects from before the marked block to the last frame
  unsigned expected;  // the range the dialog opens with
};

class ReTouchRangeAtEndTest : public WaveWndRestoreTest,
                              public ::testing::WithParamInterface<RangeAtEndCase> {
 protected:
  static constexpr std::int64_t kMarked = kFrames - 2100;  // the marked block, 40 frames
};

TEST_P(ReTouchRangeAtEndTest, RunsToTheLastFrameAndOpensThePanel) {
  const RangeAtEndCase& c = GetParam();
  const std::string source = RegisteredSource(c.channels);
  CWaveWnd* wave = shell_test::OpenWaveWindow(*frame, source);
  ASSERT_NE(wave, nullptr);
  AnswerDeClick([](CDeClickDlg& d) {
    d.OnCommand(CDeClickDlg::kRangeAllId);
    d.OnCommand(IDOK);
  });
  Run(40048);
  const std::string result = Node(dir, 1);
  auto* resultWnd = dynamic_cast<CWaveWnd*>(frame->FindWindowByPath(result));
  auto* detWnd = dynamic_cast<CBinaryWnd*>(frame->FindWindowByPath(ReplaceFileNameExt(result, "DET")));
  ASSERT_NE(resultWnd, nullptr);
  ASSERT_NE(detWnd, nullptr);
  if (c.mark) {
    for (int bit : detWnd->GetVisibleList()) detWnd->SetActiveBit(bit, bit == 2 || bit == 4);
    ASSERT_TRUE(detWnd->ModifyBits(1, kMarked, kMarked + 40));
  }
  // 256 frames a column: Auto (the block and ten columns either side) reaches the end too.
  wave->SetResolution(256);
  wave->SetDisplayStart(kFrames, 0);  // as far as it goes: the last frame is in view
  if (c.select) wave->SelectRange(kMarked - 100, kFrames - 1);
  frame->ActivateWindow(wave);
  const auto before = testing_support::ReadFileBytes(result);
  user.Clear();
  user.ScriptAnswers({plat::IDOK, plat::IDOK});  // alarms trimmed, if the scan says so
  bool autoOffered = false;
  AnswerDeClick([&](CDeClickDlg& d) {
    EXPECT_TRUE(d.IsChecked(c.expected));
    autoOffered = d.GetDlgItem(CDeClickDlg::kRangeAutoId)->isEnabled();
    d.OnCommand(IDOK);
  });
  Run(40049);

  EXPECT_EQ(autoOffered, c.mark);
  for (const auto& m : user.Messages()) EXPECT_EQ(m.text.find("Error"), std::string::npos) << m.text;
  ASSERT_NE(resultWnd->ComparePanel(), nullptr);
  // A marked block is filled both ways (Both): four alternatives; without one, three.
  EXPECT_EQ(resultWnd->AlternativeCount(), c.mark ? 4 : 3);
  EXPECT_GE(resultWnd->CompareFirst() + resultWnd->CompareLength(), kFrames - 2);
  const auto shown = testing_support::ReadFileBytes(result);
  ASSERT_EQ(shown.size(), before.size());
  const std::size_t frameBytes = 2 * static_cast<std::size_t>(c.channels);
  const auto frames = [frameBytes](const std::vector<std::uint8_t>& file, std::int64_t first,
                                   std::int64_t count) {
    const auto at =
        file.begin() + 44 + static_cast<std::ptrdiff_t>(first * static_cast<std::int64_t>(frameBytes));
    return std::vector<std::uint8_t>(
        at, at + static_cast<std::ptrdiff_t>(count * static_cast<std::int64_t>(frameBytes)));
  };
  if (c.mark) {
    EXPECT_NE(frames(shown, kMarked, 40), frames(before, kMarked, 40));
  }

  resultWnd->OnCompareCommand(CRestoreCompareDlg::kReject);
  QCoreApplication::processEvents();
  EXPECT_EQ(resultWnd->ComparePanel(), nullptr);
  EXPECT_EQ(testing_support::ReadFileBytes(result), before);
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, ReTouchRangeAtEndTest,
    ::testing::Values(RangeAtEndCase{"NoBlockMono", 1, false, false, CDeClickDlg::kRangeWindowId},
                      RangeAtEndCase{"NoBlockStereo", 2, false, false, CDeClickDlg::kRangeWindowId},
                      RangeAtEndCase{"AutoMono", 1, true, false, CDeClickDlg::kRangeAutoId},
                      RangeAtEndCase{"AutoStereo", 2, true, false, CDeClickDlg::kRangeAutoId},
                      RangeAtEndCase{"BlockMono", 1, true, true, CDeClickDlg::kRangeBlockId},
                      RangeAtEndCase{"BlockStereo", 2, true, true, CDeClickDlg::kRangeBlockId}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(ReTouchTest, ClosingTheDetectionWindowEndsTheComparison) {
  user.ScriptAnswers({plat::IDOK, plat::IDOK});
  AnswerDeClick([](CDeClickDlg& d) { d.OnCommand(IDOK); });
  Run(40049);
  ASSERT_NE(resultWnd->ComparePanel(), nullptr);
  detWnd->close();
  ui_test::RunUntil([&] {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return resultWnd->ComparePanel() == nullptr;
  });
  EXPECT_EQ(resultWnd->ComparePanel(), nullptr);
  EXPECT_EQ(resultWnd->AlternativeCount(), 0);
}

}  // namespace
