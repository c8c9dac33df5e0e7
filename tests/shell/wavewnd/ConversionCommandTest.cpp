// Stereo, Mono and CD format from the frame's commands on generated soundfiles: the
// commands are enabled, their dialogs run (answered by the test), the result is written,
// opened and made the destination; refusals and Cancel write nothing.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>

#include <sys/stat.h>

#include "platform/FileApi.h"
#include "platform/StringTable.h"
#include "platform/UserServices.h"
#include "shell/app/ConversionTools.h"
#include "shell/app/RestoreHooks.h"
#include "shell/app/ToolboxHooks.h"
#include "shell/frame/FrameServices.h"
#include "shell/frame/MainMDIFrame.h"
#include "shell/frame/SoundWindowFactory.h"
#include "shell/wavewnd/WaveWnd.h"
#include "storage/FilterRecords.h"
#include "storage/PathUtil.h"
#include "storage/SoundInfo.h"
#include "storage/SoundTree.h"
#include "storage/ToolRecords.h"
#include "tests/shell/FakeSoundWindow.h"
#include "tests/support/TestFiles.h"
#include "tests/ui/UiTestSupport.h"
#include "toolbox/ConvertSettings.h"
#include "toolbox/Crossfade.h"
#include "toolbox/EqualizerDlg.h"
#include "toolbox/EqualizerPresets.h"
#include "toolbox/FileNames.h"
#include "toolbox/ResampleOrderDlg.h"
#include "toolbox/TrimLengthDlg.h"
#include "ui/AuditionDlg.h"
#include "ui/FileDialog.h"
#include "ui/OverViewLite.h"
#include "ui/ProgressDlg.h"
#include "ui/SkinDialog.h"
#include "ui/SliderBar.h"
#include "ui/SpinControl.h"

namespace {

using shell_test::OpenWaveWindow;
using shell_test::AnswerFileDialog;
using shell_test::WhenModalShows;

class ConversionCommandTest : public ::testing::Test {
 protected:
  ConversionCommandTest() {
    ui_test::EnsureApp();
    RegisterOverViewLiteClass();
    frame = std::make_unique<CMainMDIFrame>(factory, dir.File("settings"));
    frame->Initialize();
    InstallConversionTools(*frame);
  }
  ~ConversionCommandTest() override {
    frame.reset();
    RememberedStereoSettings() = CStereoRecord{};
  }

  std::string Write(const std::string& name, int channels, int rate, const std::vector<std::int16_t>& v) {
    const std::string path = dir.File(name);
    testing_support::WriteFileBytes(
        path, testing_support::WavBuilder()
                  .Format(channels, 16, static_cast<std::uint32_t>(rate))
                  .Data(testing_support::Samples16(v))
                  .Build());
    return path;
  }

  // Answers the next audition dialog: act on it, then press the button.
  static void Answer(unsigned button, std::function<void(CSkinDialog&)> act = {}) {
    shell_test::AnswerAuditionDialog(button, std::move(act));
  }

  testing_support::TempDir dir;
  plat::RecordingUserServices user;
  CSoundWindowFactory factory;
  std::unique_ptr<CMainMDIFrame> frame;
};

TEST_F(ConversionCommandTest, StereoFromTheMenuWritesOpensAndMakesTheDestination) {
  const std::string src = Write("mono.wav", 1, 22050, {100, -32768, 300, 400});
  CWaveWnd* wave = OpenWaveWindow(*frame, src);
  ASSERT_NE(wave, nullptr);
  frame->SetSource(wave);
  frame->RefreshCommandStates();
  EXPECT_TRUE(frame->IsCommandEnabled(40086));
  EXPECT_TRUE(frame->IsCommandEnabled(40085));
  EXPECT_TRUE(frame->IsCommandEnabled(40087));
  Answer(IDOK, [](CSkinDialog& d) { qobject_cast<QRadioButton*>(d.GetDlgItem(1287))->setChecked(true); });
  frame->OnCommand(40086);
  const std::string out = frame->m_strProcDestName;
  ASSERT_FALSE(out.empty());
  WAVEFILEHEADER h;
  CWaveFile result;
  ASSERT_TRUE(result.Open(out, OF_READ));
  ASSERT_TRUE(result.GetHeader(&h));
  EXPECT_EQ(h.channels, 2);
  std::vector<std::int16_t> v(8);
  ASSERT_EQ(result.ReadFrames(v.data(), 4), 4);
  EXPECT_EQ(v, (std::vector<std::int16_t>{100, -100, -32768, 32767, 300, -300, 400, -400}));
  ISoundWindow* shown = frame->FindWindowByPath(out);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(frame->GetDestinationWindow(), shown);
  EXPECT_EQ(RememberedStereoSettings().PhaseInversion(), 2);
}

TEST_F(ConversionCommandTest, RefusalsAndCancelWriteNothing) {
  const std::string cd = Write("cd.wav", 2, 44100, {1, 2, 3, 4});
  CWaveWnd* wave = OpenWaveWindow(*frame, cd);
  ASSERT_NE(wave, nullptr);
  frame->SetSource(wave);
  frame->OnCommand(40087);
  frame->OnCommand(40086);
  ASSERT_EQ(user.Messages().size(), 2u);
  EXPECT_EQ(user.Messages()[0].text, "This soundfile already is in CD format.");
  EXPECT_EQ(user.Messages()[1].text, "This soundfile already is a stereo soundfile.");
  Answer(IDCANCEL);
  frame->OnCommand(40085);
  EXPECT_FALSE(std::filesystem::exists(frame->m_strProcDestName));
}

TEST_F(ConversionCommandTest, CdFormatAndMonoOfAStereoFile) {
  std::vector<std::int16_t> v;
  for (int i = 0; i < 4800; ++i) v.insert(v.end(), {static_cast<std::int16_t>(i), static_cast<std::int16_t>(-i)});
  const std::string src = Write("st48.wav", 2, 48000, v);
  CWaveWnd* wave = OpenWaveWindow(*frame, src);
  ASSERT_NE(wave, nullptr);
  frame->SetSource(wave);
  Answer(IDOK, [](CSkinDialog& d) {
    EXPECT_FALSE(d.GetDlgItem(1297)->isEnabled());  // phases are for mono sources
    EXPECT_TRUE(d.GetDlgItem(1296)->isEnabled());
  });
  frame->OnCommand(40087);
  WAVEFILEHEADER h;
  CWaveFile result;
  ASSERT_TRUE(result.Open(frame->m_strProcDestName, OF_READ));
  ASSERT_TRUE(result.GetHeader(&h));
  EXPECT_EQ(h.sampleRate, 44100u);
  EXPECT_NEAR(static_cast<double>(result.GetLengthFrames()), 4410, 2);
  result.Close();

  frame->SetSource(wave);
  Answer(IDOK);
  frame->OnCommand(40085);
  CWaveFile mono;
  ASSERT_TRUE(mono.Open(frame->m_strProcDestName, OF_READ));
  ASSERT_TRUE(mono.GetHeader(&h));
  EXPECT_EQ(h.channels, 1);
  EXPECT_EQ(mono.GetLengthFrames(), 4800);
}

// Answers the next two-file dialog with button.
void AnswerPlain(unsigned button) {
  WhenModalShows([button](QWidget* modal) {
    auto* dialog = qobject_cast<CSkinDialog*>(modal);
    if (!dialog || qobject_cast<CAuditionDlg*>(modal)) return false;
    dialog->OnCommand(button);
    return true;
  });
}

TEST_F(ConversionCommandTest, SplitThenUniteThenMixFromTheFrame) {
  std::vector<std::int16_t> v;
  for (int i = 0; i < 3000; ++i) v.insert(v.end(), {static_cast<std::int16_t>(i), static_cast<std::int16_t>(7 - i)});
  const std::string src = Write("st.wav", 2, 22050, v);
  QDir::setCurrent(QString::fromStdString(dir.Path()));
  RememberedTwoFileSettings() = TwoFileToolSettings{};
  CWaveWnd* wave = OpenWaveWindow(*frame, src);
  ASSERT_NE(wave, nullptr);
  frame->SetSource(wave);
  EXPECT_TRUE(frame->IsCommandEnabled(40028));
  AnswerPlain(IDCANCEL);
  frame->OnCommand(40028);
  EXPECT_FALSE(std::filesystem::exists(dir.File("LEFT.WAV")));
  AnswerPlain(IDOK);
  frame->OnCommand(40028);
  auto* left = dynamic_cast<CWaveWnd*>(frame->FindWindowByPath(dir.File("LEFT.WAV")));
  auto* right = dynamic_cast<CWaveWnd*>(frame->FindWindowByPath(dir.File("RIGHT.WAV")));
  ASSERT_NE(left, nullptr);
  ASSERT_NE(right, nullptr);

  frame->SetSource(left);
  frame->SetDestination(right);
  AnswerPlain(IDOK);
  frame->OnCommand(40029);
  EXPECT_EQ(testing_support::ReadFileBytes(dir.File("STEREO.WAV")), testing_support::ReadFileBytes(src));

  // Mix of left with right at 50 %: (i + 7 - i) / 2 = 3 everywhere.
  AnswerPlain(IDOK);
  frame->OnCommand(40025);
  CWaveFile mixed;
  ASSERT_TRUE(mixed.Open(dir.File("RESULT.WAV"), OF_READ));
  std::vector<std::int16_t> m(3000);
  ASSERT_EQ(mixed.ReadFrames(m.data(), 3000), 3000);
  EXPECT_TRUE(std::all_of(m.begin(), m.end(), [](std::int16_t x) { return x == 3; }));
  EXPECT_TRUE(user.Messages().empty()) << user.Messages()[0].text;
}

// Split, Unite and Mix from the frame, each with an existing file under its output's name
// that a window shows. That file is changed on disk after the window read it (10 frames
// shown, 20 on disk), so that a reload would show.
class StaleOutputTest : public ConversionCommandTest {
 protected:
  struct Tool {
    const char* what;
    unsigned command;
    std::string source, destination;   // the windows the frame gives the roles
    std::vector<std::string> outputs;  // file names in the folder
    int channels;                      // of the outputs
  };
  StaleOutputTest() {
    QDir::setCurrent(QString::fromStdString(dir.Path()));
    RememberedTwoFileSettings() = TwoFileToolSettings{};
  }
  // Every output written as an older file of 20 frames; the first one shown as it was with
  // 10 frames.
  CWaveWnd* PlaceOldOutputs(const Tool& tool) {
    const std::string shownPath = Write(tool.outputs[0], tool.channels, 22050, Frames(10, tool.channels));
    CWaveWnd* shown = OpenWaveWindow(*frame, shownPath);
    for (const std::string& name : tool.outputs) Write(name, tool.channels, 22050, Frames(20, tool.channels));
    return shown;
  }
  // Runs the tool on its windows; answers how many windows were open before the command.
  std::size_t Run(const Tool& tool) {
    frame->SetSource(OpenWaveWindow(*frame, tool.source));
    if (!tool.destination.empty()) frame->SetDestination(OpenWaveWindow(*frame, tool.destination));
    const std::size_t windows = frame->CollectSoundWindows().size();
    user.ScriptAnswers({IDYES, IDYES});  // overwrite the existing outputs
    AnswerPlain(IDOK);
    frame->OnCommand(tool.command);
    return windows;
  }
  static std::vector<std::int16_t> Frames(int n, int channels) {
    return std::vector<std::int16_t>(static_cast<std::size_t>(n * channels), 77);
  }
  std::int64_t FramesOf(const std::string& name) {
    CWaveFile file;
    return file.Open(dir.File(name), OF_READ) ? file.GetLengthFrames() : -1;
  }
};

// Inputs of one frame: the tools write nothing, so nothing opens and the window showing the
// older file is not reloaded.
TEST_F(StaleOutputTest, OneFrameInputsOpenNoOlderFileAsTheResult) {
  const std::string stereo = Write("one_st.wav", 2, 22050, {1, 2});
  const std::string a = Write("one_a.wav", 1, 22050, {5});
  const std::string b = Write("one_b.wav", 1, 22050, {6});
  const Tool tools[] = {
      {"Split", 40028, stereo, "", {"LEFT.WAV", "RIGHT.WAV"}, 1},
      {"Unite", 40029, a, b, {"STEREO.WAV"}, 2},
      {"Mix", 40025, a, b, {"RESULT.WAV"}, 1},
  };
  for (const Tool& tool : tools) {
    SCOPED_TRACE(tool.what);
    CWaveWnd* shown = PlaceOldOutputs(tool);
    ASSERT_NE(shown, nullptr);
    const std::size_t windows = Run(tool);
    EXPECT_EQ(shown->GetLength(), 10);
    for (const std::string& name : tool.outputs) EXPECT_EQ(FramesOf(name), 20) << name;
    if (tool.outputs.size() > 1) {
      EXPECT_EQ(frame->FindWindowByPath(dir.File(tool.outputs[1])), nullptr);
    }
    EXPECT_EQ(frame->CollectSoundWindows().size(), windows);
  }
}

// Outputs the run cannot build (a folder in which this user, not root, can make no new
// file): the run does not start. It says so once, naming the output, and the older file of
// that name stays as it was and is not opened as the result. A Split whose right output
// alone is refused writes neither output: they take their names together.
TEST_F(StaleOutputTest, OutputsTheRunCannotBuildAreNotWrittenNorOpened) {
  std::vector<std::int16_t> st, mono;
  for (int i = 0; i < 3000; ++i) {
    st.insert(st.end(), {static_cast<std::int16_t>(i), static_cast<std::int16_t>(-i)});
    mono.push_back(static_cast<std::int16_t>(i));
  }
  const std::string stereo = Write("st.wav", 2, 22050, st);
  const std::string a = Write("a.wav", 1, 22050, mono);
  const std::string b = Write("b.wav", 1, 22050, mono);
  const std::string locked = dir.File("locked");
  ASSERT_EQ(mkdir(locked.c_str(), 0755), 0);
  TwoFileToolSettings& names = RememberedTwoFileSettings();
  names.splitFirst = names.uniteFirst = names.mixFirst = false;
  names.left = dir.File("LEFT.WAV");
  names.right = dir.File("locked/RIGHT.WAV");
  names.united = dir.File("locked/STEREO.WAV");
  names.mixed = dir.File("locked/RESULT.WAV");
  const Tool tools[] = {
      {"Split", 40028, stereo, "", {"locked/RIGHT.WAV"}, 1},
      {"Unite", 40029, a, b, {"locked/STEREO.WAV"}, 2},
      {"Mix", 40025, a, b, {"locked/RESULT.WAV"}, 1},
  };
  for (const Tool& tool : tools) Write(tool.outputs[0], tool.channels, 22050, Frames(20, tool.channels));
  ASSERT_EQ(chmod(locked.c_str(), 0555), 0);
  testing_support::OtherUserScope other(dir.Path());
  if (!other.Active()) GTEST_SKIP() << other.Why();
  for (const Tool& tool : tools) {
    SCOPED_TRACE(tool.what);
    user.Clear();
    Run(tool);
    EXPECT_EQ(FramesOf(tool.outputs[0]), 20);
    EXPECT_EQ(frame->FindWindowByPath(dir.File(tool.outputs[0])), nullptr);
    std::vector<std::string> said;
    for (const auto& m : user.Messages())
      if ((m.style & plat::MB_ICONQUESTION) != plat::MB_ICONQUESTION) said.push_back(m.text);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find(PathForText(dir.File(tool.outputs[0]))), std::string::npos) << said[0];
  }
  EXPECT_FALSE(plat::PathExists(dir.File("LEFT.WAV")));
  EXPECT_EQ(testing_support::FolderListing(locked).size(), 3u);
}

// A Split whose right output cannot take its name once both are written (a folder put under
// that name while the run writes): the left output took its new content before, and keeps it,
// since the rename over it replaced its earlier file. One message says which output holds the
// new content and which was not written, and why; the window that shows the left output reads
// it again, no window opens on the right one, and nothing is left beside the outputs.
TEST_F(StaleOutputTest, ASplitWhoseSecondOutputCannotTakeItsNameSaysWhichOutputTookItsContent) {
  constexpr int kFrames = 40000;  // several blocks of the engine, so that its progress shows
  std::vector<std::int16_t> st;
  for (int i = 0; i < kFrames; ++i) st.insert(st.end(), {static_cast<std::int16_t>(i), static_cast<std::int16_t>(-i)});
  const std::string stereo = Write("st.wav", 2, 22050, st);
  const std::string left = dir.File("LEFT.WAV");
  const std::string right = dir.File("RIGHT.WAV");
  CWaveWnd* shown = OpenWaveWindow(*frame, Write("LEFT.WAV", 1, 22050, Frames(20, 1)));
  ASSERT_NE(shown, nullptr);
  frame->SetSource(OpenWaveWindow(*frame, stereo));
  // Once the run's progress shows, a folder takes the right output's name.
  QTimer planter;
  QObject::connect(&planter, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (!dynamic_cast<CProgressDlg*>(w) || std::filesystem::exists(right)) continue;
      std::filesystem::create_directory(right);
      testing_support::WriteFileBytes(right + "/keep", {1, 2, 3});
    }
  });
  planter.start(0);
  const std::size_t windows = frame->CollectSoundWindows().size();
  user.ScriptAnswers({IDYES});  // overwrite LEFT.WAV
  AnswerPlain(IDOK);
  frame->OnCommand(40028);
  planter.stop();
  QCoreApplication::processEvents();
  std::vector<std::string> said;
  for (const auto& m : user.Messages())
    if ((m.style & plat::MB_ICONQUESTION) != plat::MB_ICONQUESTION) said.push_back(m.text);
  EXPECT_EQ(said, std::vector<std::string>{plat::FormatText(plat::LoadString(5915).c_str(), left.c_str(), right.c_str(),
                                                            BesideStepText(BesideStep::kNameNotTaken).c_str())});
  EXPECT_EQ(FramesOf("LEFT.WAV"), kFrames);
  EXPECT_EQ(shown->GetLength(), kFrames);
  EXPECT_EQ(testing_support::ReadFileBytes(right + "/keep"), (testing_support::Bytes{1, 2, 3}));
  EXPECT_EQ(frame->FindWindowByPath(right), nullptr);
  EXPECT_EQ(frame->CollectSoundWindows().size(), windows);
  EXPECT_EQ(testing_support::FolderListing(dir.Path()),
            (std::vector<std::string>{"LEFT.WAV", "RIGHT.WAV", "st.wav"}));
}

// RAW to WAV copying (not in place): a RAW file of one frame writes nothing, and a WAV file
// the run cannot build (its folder takes no new file) is not written; the older file of that
// name stays as it was, and closed.
TEST_F(StaleOutputTest, RawToWavOpensNoOlderFile) {
  frame->Settings().fastFormatConversion = 0;
  const std::string locked = dir.File("locked");
  ASSERT_EQ(mkdir(locked.c_str(), 0755), 0);
  testing_support::WriteFileBytes(dir.File("one.raw"), {1, 2});
  testing_support::WriteFileBytes(dir.File("locked/long.raw"), testing_support::Pattern(4000));
  Write("one.WAV", 1, 22050, Frames(20, 1));
  Write("locked/long.WAV", 1, 22050, Frames(20, 1));
  ASSERT_EQ(chmod(locked.c_str(), 0555), 0);
  const auto convert = [this](const std::string& folder, const std::string& raw) {
    AnswerFileDialog(folder, raw);
    user.ScriptAnswers({IDYES});  // overwrite the existing WAV file
    AnswerPlain(IDOK);
    frame->OnCommand(40033);
  };
  convert(dir.Path(), "one.raw");
  EXPECT_EQ(frame->FindWindowByPath(dir.File("one.WAV")), nullptr);
  EXPECT_EQ(FramesOf("one.WAV"), 20);
  EXPECT_EQ(user.Messages().size(), 1u);  // the question alone
  testing_support::OtherUserScope other(dir.Path());
  if (!other.Active()) GTEST_SKIP() << other.Why();
  user.Clear();
  convert(locked, "long.raw");
  EXPECT_EQ(frame->FindWindowByPath(dir.File("locked/long.WAV")), nullptr);
  EXPECT_EQ(FramesOf("locked/long.WAV"), 20);
  EXPECT_TRUE(frame->CollectSoundWindows().empty());
  ASSERT_EQ(user.Messages().size(), 2u);  // the question, then why nothing was written
  EXPECT_NE(user.Messages()[1].text.find(PathForText(dir.File("locked/long.WAV"))), std::string::npos)
      << user.Messages()[1].text;
}

// A two-file tool, Crossfade or a RAW copy stopped with Abort keeps what it wrote: its
// outputs take their names, over the earlier files the user agreed to replace, with headers
// that match what was written, and the soundfiles among them are shown.
TEST_F(StaleOutputTest, AbortedRunsKeepWhatTheyWroteUnderTheOutputNames) {
  InstallToolboxHooks(*frame);
  frame->Settings().fastFormatConversion = 0;
  constexpr int kFrames = 40000;  // several blocks of the engines
  std::vector<std::int16_t> st, mono;
  for (int i = 0; i < kFrames; ++i) {
    st.insert(st.end(), {static_cast<std::int16_t>(i), static_cast<std::int16_t>(-i)});
    mono.push_back(static_cast<std::int16_t>(i));
  }
  const std::string stereo = Write("st.wav", 2, 22050, st);
  const std::string stereo2 = Write("st2.wav", 2, 22050, st);
  const std::string a = Write("a.wav", 1, 22050, mono);
  const std::string b = Write("b.wav", 1, 22050, mono);
  testing_support::WriteFileBytes(dir.File("take.raw"), testing_support::Pattern(4 * kFrames));
  RememberedRawToWavSettings() = RawToWavSettings{};
  RememberedRawToWavSettings().stereo = 1;
  RememberedCrossfadeSettings() = CrossfadeSettings{};
  RememberedCrossfadeSettings().firstTime = false;
  RememberedCrossfadeSettings().samples = 1000;
  RememberedCrossfadeSettings().output = dir.File("XFADE.WAV");
  const auto windows = [this](const std::string& source, const std::string& destination) {
    CWaveWnd* s = OpenWaveWindow(*frame, source);
    frame->SetSource(s);
    if (!destination.empty()) frame->SetDestination(OpenWaveWindow(*frame, destination));
    return s;
  };
  struct Case {
    const char* what;
    std::function<unsigned()> prepare;  // opens the windows, answers the dialogs: the command
    std::vector<std::string> outputs;   // in the folder; the soundfiles among them are shown
  };
  const Case cases[] = {
      {"Split", [&] { windows(stereo, ""); return 40028u; }, {"LEFT.WAV", "RIGHT.WAV"}},
      {"Unite", [&] { windows(a, b); return 40029u; }, {"STEREO.WAV"}},
      {"Mix", [&] { windows(stereo, stereo2); return 40025u; }, {"RESULT.WAV"}},
      {"Crossfade",
       [&] {
         windows(stereo, stereo2)->SetCursorPos(30000, false, false, false);
         return 40041u;
       },
       {"XFADE.WAV"}},
      {"RAW to WAV",
       [&] {
         AnswerFileDialog(dir.Path(), "take.raw");
         return 40033u;
       },
       {"take.WAV"}},
      {"WAV to RAW", [&] { windows(stereo, ""); return 40032u; }, {"st.RAW"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& name : c.outputs) Write(name, 2, 22050, Frames(20, 2));
    const unsigned command = c.prepare();
    user.Clear();
    user.ScriptAnswers({IDYES, IDYES});  // replace the earlier outputs
    AnswerPlain(IDOK);
    QTimer abort;
    QObject::connect(&abort, &QTimer::timeout, [] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* progress = dynamic_cast<CProgressDlg*>(w); progress && progress->isVisible()) progress->SetAbort(1);
    });
    abort.start(0);
    frame->OnCommand(command);
    abort.stop();
    for (const std::string& name : c.outputs) {
      SCOPED_TRACE(name);
      const std::int64_t size = testing_support::FileSize(dir.File(name));
      if (name.find(".RAW") != std::string::npos) {
        EXPECT_GT(size, 0);
        EXPECT_LT(size, 4 * kFrames);
        continue;
      }
      const std::int64_t frames = FramesOf(name);
      EXPECT_GT(frames, 20);
      EXPECT_LT(frames, kFrames);
      EXPECT_EQ(size, 44 + frames * (command == 40028 ? 2 : 4));
      EXPECT_NE(frame->FindWindowByPath(dir.File(name)), nullptr);
    }
    for (const auto& m : user.Messages())  // the questions alone
      EXPECT_EQ(m.style & plat::MB_ICONQUESTION, plat::MB_ICONQUESTION) << m.text;
  }
}

TEST_F(ConversionCommandTest, RawToWavAndBackFromTheFrameInBothModes) {
  EXPECT_TRUE(frame->IsCommandEnabled(40033));  // no window needed
  const testing_support::Bytes raw = testing_support::Pattern(1004);
  for (int fast : {0, 1}) {
    SCOPED_TRACE(fast);
    frame->Settings().fastFormatConversion = fast;
    const std::string name = fast ? "take_fast" : "take";
    testing_support::WriteFileBytes(dir.File(name + ".raw"), raw);
    AnswerFileDialog(dir.Path(), name + ".raw");
    WhenModalShows([](QWidget* modal) {
      auto* dialog = qobject_cast<CSkinDialog*>(modal);
      if (!dialog || qobject_cast<CAuditionDlg*>(modal)) return false;
      // The template's group of the input format holds a combo that the dialog leaves empty.
      auto* combo = qobject_cast<QComboBox*>(dialog->GetDlgItem(1069));
      EXPECT_TRUE(combo && combo->count() == 0);
      const auto groups = dialog->findChildren<QGroupBox*>();
      EXPECT_TRUE(std::any_of(groups.begin(), groups.end(),
                              [](const QGroupBox* g) { return g->title() == QStringLiteral("Format of the input file"); }));
      dialog->OnCommand(IDOK);  // 22050 Hz, mono, 16 bits: the remembered defaults
      return true;
    });
    frame->OnCommand(40033);
    const std::string wav = dir.File(name + ".WAV");
    auto* window = dynamic_cast<CWaveWnd*>(frame->FindWindowByPath(wav));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(std::filesystem::exists(dir.File(name + ".raw")), fast == 0);
    const testing_support::Bytes bytes = testing_support::ReadFileBytes(wav);
    ASSERT_EQ(bytes.size(), fast ? 1004u : 1048u);
    EXPECT_TRUE(std::equal(bytes.begin() + 44, bytes.end(), raw.begin() + (fast ? 44 : 0)));

    // Back: a copy, or in place (the window on the file closes).
    frame->SetSource(window);
    AnswerPlain(IDOK);
    frame->OnCommand(40032);
    const testing_support::Bytes back = testing_support::ReadFileBytes(dir.File(name + ".RAW"));
    ASSERT_EQ(back.size(), fast ? 1004u : 1004u);
    if (fast) {
      EXPECT_FALSE(std::filesystem::exists(wav));
      EXPECT_TRUE(std::all_of(back.begin(), back.begin() + 44, [](std::uint8_t b) { return b == 0; }));
    } else {
      EXPECT_EQ(back, raw);
    }
  }
  EXPECT_TRUE(user.Messages().empty()) << user.Messages()[0].text;
}

// Answers the next RAW conversion dialog: its Change button (change) chooses path in the
// file dialog it opens, then OK.
void AnswerWithOutput(unsigned change, const std::string& path) {
  WhenModalShows([change, path](QWidget* modal) {
    auto* dialog = qobject_cast<CSkinDialog*>(modal);
    if (!dialog || qobject_cast<CAuditionDlg*>(modal)) return false;
    shell_test::WhenNestedModalShows([path](QWidget* nested) {
      auto* files = qobject_cast<CFileDialog*>(nested);
      auto* name = files ? files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
      if (!name) return false;
      files->setDirectory(QString::fromStdString(path.substr(0, path.rfind('/'))));
      name->setText(QString::fromStdString(path.substr(path.rfind('/') + 1)));
      QMetaObject::invokeMethod(files, "accept");
      return true;
    });
    dialog->OnCommand(change);
    dialog->OnCommand(IDOK);
    return true;
  });
}

// A new folder on another file system than near's (the memory file system at /dev/shm),
// removed again when the object dies; empty when the machine offers none.
class FolderOnAnotherFileSystem {
 public:
  explicit FolderOnAnotherFileSystem(const std::string& near) {
    char name[] = "/dev/shm/sonrest-XXXXXX";
    if (!mkdtemp(name)) return;
    struct stat a;
    struct stat b;
    if (stat(name, &a) == 0 && stat(near.c_str(), &b) == 0 && a.st_dev != b.st_dev) {
      path = name;
    } else {
      std::filesystem::remove_all(name);
    }
  }
  ~FolderOnAnotherFileSystem() {
    if (!path.empty()) std::filesystem::remove_all(path);
  }
  FolderOnAnotherFileSystem(const FolderOnAnotherFileSystem&) = delete;
  FolderOnAnotherFileSystem& operator=(const FolderOnAnotherFileSystem&) = delete;

  std::string path;
};

// The fast conversions rename the file they change: into a folder on another file system a
// rename cannot work, so they copy there as without the option, and the file converted stays
// as it was, byte for byte and with its time, its window open on it.
TEST_F(ConversionCommandTest, FastConversionsIntoAnotherFileSystemCopyAndLeaveTheFileAsItWas) {
  const FolderOnAnotherFileSystem other(dir.Path());
  if (other.path.empty()) GTEST_SKIP() << "no folder on a second file system";
  frame->Settings().fastFormatConversion = 1;

  std::vector<std::int16_t> v(2000);
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<std::int16_t>(i * 37);
  const std::string wav = Write("TAKE.WAV", 1, 22050, v);
  const testing_support::Bytes wavBytes = testing_support::ReadFileBytes(wav);
  const auto wavTime = std::filesystem::last_write_time(wav);
  CWaveWnd* window = OpenWaveWindow(*frame, wav);
  ASSERT_NE(window, nullptr);
  frame->SetSource(window);
  AnswerWithOutput(1090, other.path + "/TAKE.RAW");
  frame->OnCommand(40032);
  EXPECT_EQ(testing_support::ReadFileBytes(other.path + "/TAKE.RAW"),
            testing_support::Bytes(wavBytes.begin() + 44, wavBytes.end()));
  EXPECT_EQ(testing_support::ReadFileBytes(wav), wavBytes);
  EXPECT_EQ(std::filesystem::last_write_time(wav), wavTime);
  EXPECT_EQ(frame->FindWindowByPath(wav), window);

  const testing_support::Bytes raw = testing_support::Pattern(1004);
  const std::string rawPath = dir.File("BACK.raw");
  testing_support::WriteFileBytes(rawPath, raw);
  const auto rawTime = std::filesystem::last_write_time(rawPath);
  AnswerFileDialog(dir.Path(), "BACK.raw");
  AnswerWithOutput(1078, other.path + "/BACK.WAV");
  frame->OnCommand(40033);
  const testing_support::Bytes back = testing_support::ReadFileBytes(other.path + "/BACK.WAV");
  ASSERT_EQ(back.size(), 1048u);
  EXPECT_TRUE(std::equal(back.begin() + 44, back.end(), raw.begin()));
  EXPECT_EQ(testing_support::ReadFileBytes(rawPath), raw);
  EXPECT_EQ(std::filesystem::last_write_time(rawPath), rawTime);
  EXPECT_NE(frame->FindWindowByPath(other.path + "/BACK.WAV"), nullptr);
  EXPECT_TRUE(user.Messages().empty()) << user.Messages()[0].text;
}

// A fast conversion whose rename is refused (a folder with a file in it stands under the new
// name) puts the file's first 44 bytes back and says once which file was not converted, into
// which name and why; a soundfile's window, closed for the rename, opens on it again.
TEST_F(ConversionCommandTest, AFastConversionWhoseRenameIsRefusedSaysWhyAndKeepsTheFile) {
  frame->Settings().fastFormatConversion = 1;
  const auto expectOneRefusal = [this](const std::string& file, const std::string& target) {
    ASSERT_EQ(user.Messages().size(), 1u);
    EXPECT_EQ(user.Messages()[0].text, plat::FormatText(plat::LoadString(5941).c_str(), PathForText(file).c_str(),
                                                        PathForText(target).c_str(), std::strerror(EISDIR)));
    EXPECT_EQ(testing_support::ReadFileBytes(target + "/keep"), (testing_support::Bytes{1, 2, 3}));
    user.Clear();
  };

  std::vector<std::int16_t> v(2000);
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<std::int16_t>(i * 37);
  const std::string wav = Write("TAKE.WAV", 1, 22050, v);
  const testing_support::Bytes wavBytes = testing_support::ReadFileBytes(wav);
  std::filesystem::create_directory(dir.File("TAKE.RAW"));
  testing_support::WriteFileBytes(dir.File("TAKE.RAW/keep"), {1, 2, 3});
  CWaveWnd* window = OpenWaveWindow(*frame, wav);
  ASSERT_NE(window, nullptr);
  frame->SetSource(window);
  AnswerPlain(IDOK);
  frame->OnCommand(40032);
  expectOneRefusal(wav, dir.File("TAKE.RAW"));
  EXPECT_EQ(testing_support::ReadFileBytes(wav), wavBytes);
  auto* reopened = dynamic_cast<CWaveWnd*>(frame->FindWindowByPath(wav));
  ASSERT_NE(reopened, nullptr);
  EXPECT_EQ(reopened->GetLength(), 2000);

  const testing_support::Bytes raw = testing_support::Pattern(1004);
  const std::string rawPath = dir.File("BACK.raw");
  testing_support::WriteFileBytes(rawPath, raw);
  std::filesystem::create_directory(dir.File("BACK.WAV"));
  testing_support::WriteFileBytes(dir.File("BACK.WAV/keep"), {1, 2, 3});
  AnswerFileDialog(dir.Path(), "BACK.raw");
  AnswerPlain(IDOK);
  frame->OnCommand(40033);
  expectOneRefusal(rawPath, dir.File("BACK.WAV"));
  EXPECT_EQ(testing_support::ReadFileBytes(rawPath), raw);
}

TEST_F(ConversionCommandTest, EqualizeFromTheFrameWarnsOfClippingAndRemembersTheSettings) {
  RegisterSliderBarClasses();
  std::vector<std::int16_t> v;
  for (int i = 0; i < 6000; ++i) v.push_back(i % 50 < 25 ? 32767 : -32768);  // full scale
  const std::string src = Write("loud.wav", 1, 22050, v);
  CWaveWnd* wave = OpenWaveWindow(*frame, src);
  ASSERT_NE(wave, nullptr);
  frame->SetSource(wave);
  frame->RefreshCommandStates();
  EXPECT_TRUE(frame->IsCommandEnabled(40022));
  EXPECT_TRUE(frame->IsCommandEnabled(40069));  // repeats Equalize until a filter ran
  WhenModalShows([](QWidget* modal) {
    auto* dialog = qobject_cast<CEqualizerDlg*>(modal);
    if (!dialog) return false;
    EXPECT_EQ(dialog->BandCount(), 9);
    dialog->OnSliderMoved(3, 101 + 2);  // band 2 at -3 dB
    EXPECT_EQ(dialog->GetItemText(1003), "-3");
    dialog->OnCommand(IDOK);
    return true;
  });
  frame->OnCommand(40022);
  const std::string out = frame->m_strProcDestName;
  CWaveFile result;
  ASSERT_TRUE(result.Open(out, OF_READ));
  EXPECT_EQ(result.GetLengthFrames(), 6000);
  ASSERT_FALSE(user.Messages().empty());
  EXPECT_EQ(user.Messages().back().text.rfind("Warning!", 0), 0u);
  EXPECT_EQ(frame->Settings().equalizerGains[10 + 2], 3);  // the 9-band set
  EXPECT_NE(frame->FindWindowByPath(out), nullptr);
  frame->Settings().equalizerGains = {};
}

TEST_F(ConversionCommandTest, EqualizerPresetsAddApplyAndKeepADamagedFile) {
  RegisterSliderBarClasses();
  ProgramEqualizerPresets() = EqualizerPresetStore{};
  CEqualizerDlg::PresetsFolder() = dir.Path();
  const std::string path = GetEqualizerPresetsPath(dir.Path());
  testing_support::WriteFileBytes(path, {40, 0});  // a count of 40: damaged
  int settings[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  int linear = 0;
  std::string output = dir.File("out.wav");
  CEqualizerDlg eq(nullptr, settings, &linear, &output, dir.File("in.wav"), 10, false, {});
  {
    CEqPresetsDlg presets(eq);
    presets.OnInitDialog();
    ASSERT_EQ(user.Messages().size(), 1u);  // the damaged file is reported
    presets.OnCommand(IDOK);  // nothing changed: the file stays
    EXPECT_EQ(testing_support::ReadFileBytes(path), (testing_support::Bytes{40, 0}));
  }
  CEqPresetsDlg presets(eq);
  presets.OnInitDialog();
  presets.askName = [](std::string& name) {
    name = "Bright\x80";  // the euro sign in Windows-1252
    return true;
  };
  presets.OnAdd();
  std::fill(std::begin(settings), std::end(settings), 0);
  auto* combo = qobject_cast<QComboBox*>(presets.GetDlgItem(1089));
  ASSERT_EQ(combo->count(), 2);
  EXPECT_EQ(combo->itemText(1), QStringLiteral("Bright") + QChar(0x20AC));
  EXPECT_EQ(combo->currentIndex(), 1);  // the new preset is selected
  combo->setCurrentIndex(0);
  combo->setCurrentIndex(1);  // applies the preset
  EXPECT_EQ(settings[9], 10);
  EXPECT_EQ(eq.GetItemText(1010), "-10");
  presets.OnCommand(IDOK);
  EXPECT_EQ(testing_support::ReadFileBytes(path).size(), 1682u + 128u);
  ProgramEqualizerPresets() = EqualizerPresetStore{};
}

// Names with letters outside ASCII read the same in every kind of dialog and in the delete
// question: the filter, Equalize, an audition dialog (Mono), Split, Crossfade, DeClick and the
// fade dialogs show "Étude.wav" and "Réglé.wav", never their UTF-8 bytes as Windows-1252
// letters.
TEST_F(ConversionCommandTest, AccentedFileNamesReadTheSameInDialogsAndMessages) {
  InstallToolboxHooks(*frame);
  InstallRestoreHooks(*frame);
  RegisterSliderBarClasses();
  const std::vector<std::int16_t> stereo(2 * 4000, 1000);
  const std::string src = Write("\xC3\x89tude.wav", 2, 22050, stereo);
  const std::string dst = Write("R\xC3\xA9gl\xC3\xA9.wav", 2, 22050, stereo);
  CWaveWnd* wave = OpenWaveWindow(*frame, src);
  CWaveWnd* destination = OpenWaveWindow(*frame, dst);
  ASSERT_TRUE(wave && destination);
  wave->SetSkipRegisterQuestion(true);
  const QString source = QString::fromUtf8("\xC3\x89tude.wav");
  const QString output = QString::fromUtf8("R\xC3\xA9gl\xC3\xA9.wav");
  struct Case {
    const char* what;
    unsigned command;
    std::vector<QString> shown;
  };
  const Case cases[] = {
      {"low pass", 40013, {source, output}},  {"equalize", 40022, {output}},
      {"mono", 40085, {source, output}},      {"split", 40028, {source}},
      {"crossfade", 40041, {source, output}}, {"declick", 40048, {source}},
      {"fade in", 40034, {source}},           {"delete", 140, {source}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    frame->SetSource(wave);
    frame->SetDestination(destination);
    frame->ActivateWindow(wave);
    QString texts;
    bool answered = false;
    WhenModalShows([&](QWidget* modal) {
      auto* dialog = qobject_cast<CSkinDialog*>(modal);
      if (!dialog) return false;
      texts = dialog->windowTitle();
      for (const QLabel* label : dialog->findChildren<QLabel*>()) texts += "\n" + label->text();
      answered = true;
      dialog->OnCommand(IDCANCEL);
      return true;
    });
    frame->OnCommand(c.command);
    ASSERT_TRUE(answered);
    for (const QString& name : c.shown) EXPECT_TRUE(texts.contains(name)) << texts.toStdString();
    EXPECT_FALSE(texts.contains(QChar(0xC3))) << texts.toStdString();
  }
  EXPECT_TRUE(plat::PathExists(src));
  EXPECT_TRUE(user.Messages().empty());
}

// A presets file that is there but cannot be read (past the reader's 256 MiB limit, a folder or
// a named pipe in its place, no read permission) is reported with its reason each time the
// presets dialog opens, since each opening reads it again, and it is never written over: OK
// without a change writes nothing, and OK after a preset was added refuses the save with a
// message of its own and still ends the dialog. The file keeps its inode, size, mode and time;
// a named pipe is never waited on. Once the file can be read, the next opening takes its presets.
TEST_F(ConversionCommandTest, AnUnreadableEqualizerPresetsFileIsReadAgainAtEachOpeningAndNeverWrittenOver) {
  RegisterSliderBarClasses();
  CEqualizerDlg::PresetsFolder() = dir.Path();
  const std::string path = GetEqualizerPresetsPath(dir.Path());
  int settings[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  EqualizerPresets mine;
  mine.Add("Mine", settings, 10);
  const testing_support::Bytes stored = EncodeEqualizerPresets(mine);
  for (const testing_support::UnreadableCase& c : testing_support::UnreadableWholeFileCases()) {
    SCOPED_TRACE(testing_support::UnreadableName(c.kind));
    ProgramEqualizerPresets() = EqualizerPresetStore{};
    user.Clear();
    std::optional<testing_support::OtherUserScope> unprivileged;
    if (!testing_support::MakeUnreadable(c.kind, path, stored, dir.Path(), unprivileged))
      GTEST_SKIP() << unprivileged->Why();
    testing_support::PipeWaitGuard guard(path);
    const testing_support::FileIdentity before = testing_support::IdentityOf(path);
    int linear = 0;
    std::string output = dir.File("out.wav");
    CEqualizerDlg eq(nullptr, settings, &linear, &output, dir.File("in.wav"), 10, false, {});
    for (const bool add : {false, true}) {
      CEqPresetsDlg presets(eq);
      presets.OnInitDialog();
      presets.askName = [](std::string& name) {
        name = "New";
        return true;
      };
      if (add) presets.OnCommand(1090);
      presets.OnCommand(IDOK);
      EXPECT_EQ(presets.result(), IDOK);
    }
    unprivileged.reset();
    EXPECT_FALSE(guard.Waited());
    // Told at both openings, then the refused save; nothing else.
    ASSERT_EQ(user.Messages().size(), 3u);
    for (const std::size_t opening : {0u, 1u}) {
      const std::string& text = user.Messages()[opening].text;
      EXPECT_NE(text.find(path + " cannot be read " + c.reason), std::string::npos) << text;
    }
    const std::string& refusal = user.Messages()[2].text;
    EXPECT_EQ(refusal.rfind("Nothing was saved: " + path + " cannot be read " + c.reason, 0), 0u) << refusal;
    EXPECT_EQ(testing_support::IdentityOf(path), before);

    std::filesystem::remove_all(path);
    testing_support::WriteFileBytes(path, stored);
    user.Clear();
    CEqPresetsDlg again(eq);
    EXPECT_EQ(ProgramEqualizerPresets().presets, mine);
    EXPECT_TRUE(user.Messages().empty());
  }
  std::filesystem::remove_all(path);
  ProgramEqualizerPresets() = EqualizerPresetStore{};
}

TEST_F(ConversionCommandTest, ResampleTrimAndAdjustFromTheFrame) {
  std::vector<std::int16_t> v;
  for (int i = 0; i < 22050; ++i) v.push_back(static_cast<std::int16_t>(8000 * std::sin(i * 0.05)));
  const std::string src = Write("voice.wav", 1, 22050, v);
  CWaveWnd* wave = OpenWaveWindow(*frame, src);
  ASSERT_NE(wave, nullptr);
  frame->SetSource(wave);
  for (unsigned id : {40073u, 40074u, 40075u}) EXPECT_TRUE(frame->IsCommandEnabled(id)) << id;

  Answer(IDOK);  // 44100 Hz, very good
  frame->OnCommand(40073);
  {
    CWaveFile out;
    ASSERT_TRUE(out.Open(frame->m_strProcDestName, OF_READ));
    WAVEFILEHEADER h;
    out.GetHeader(&h);
    EXPECT_EQ(h.sampleRate, 44100u);
    EXPECT_EQ(h.bytesPerSecond, 88200u);
    EXPECT_NEAR(static_cast<double>(out.GetLengthFrames()), 44100, 4);
  }
  ASSERT_FALSE(user.Messages().empty());  // the time ratio
  EXPECT_EQ(user.Messages().back().text.rfind("Processing time/play time ratio:", 0), 0u);

  frame->SetSource(wave);
  Answer(IDOK, [](CSkinDialog& d) { d.SetItemText(1058, std::to_string(44 + 22050)); });  // 50 %
  frame->OnCommand(40075);
  {
    CWaveFile out;
    ASSERT_TRUE(out.Open(frame->m_strProcDestName, OF_READ));
    WAVEFILEHEADER h;
    out.GetHeader(&h);
    EXPECT_EQ(h.sampleRate, 22050u);
    EXPECT_NEAR(static_cast<double>(out.GetLengthFrames()), 11025, 4);
  }

  // A length under two frames is refused and the dialog stays open (then Cancel).
  frame->SetSource(wave);
  user.Clear();
  bool stayed = false;
  Answer(IDCANCEL, [&stayed](CSkinDialog& d) {
    d.SetItemText(1058, "45");
    d.OnCommand(IDOK);
    stayed = d.isVisible();
  });
  frame->OnCommand(40075);
  EXPECT_TRUE(stayed);
  ASSERT_EQ(user.Messages().size(), 1u);

  Answer(IDOK);  // Adjust: 44100 Hz, the header only
  frame->SetSource(wave);
  frame->OnCommand(40074);
  WAVEFILEHEADER h;
  CWaveFile again;
  ASSERT_TRUE(again.Open(src, OF_READ));
  again.GetHeader(&h);
  EXPECT_EQ(h.sampleRate, 44100u);
  EXPECT_EQ(again.GetLengthFrames(), 22050);
}

// Answers the next older Resample dialog: act on it, then OK.
void AnswerResampleOrder(std::function<void(CResampleOrderDlg&)> act) {
  WhenModalShows([act](QWidget* modal) {
    auto* dialog = qobject_cast<CResampleOrderDlg*>(modal);
    if (!dialog) return false;
    act(*dialog);
    dialog->OnCommand(IDOK);
    return true;
  });
}

TEST_F(ConversionCommandTest, OlderResampleFromTheFrameRemembersItsValuesAndRegistersNothing) {
  RememberedResampleOrderSettings() = ResampleOrderSettings{};
  std::vector<std::int16_t> v;
  for (int i = 0; i < 11025; ++i) v.push_back(static_cast<std::int16_t>(8000 * std::sin(i * 0.05)));
  const std::string src = Write("old.wav", 1, 22050, v);
  const testing_support::Bytes before = testing_support::ReadFileBytes(src);
  CWaveWnd* wave = OpenWaveWindow(*frame, src);
  ASSERT_NE(wave, nullptr);
  frame->SetSource(wave);
  frame->RefreshCommandStates();
  EXPECT_TRUE(frame->IsCommandEnabled(40072));  // no menu item: reached through the dispatch

  std::string proposed;
  AnswerResampleOrder([&proposed](CResampleOrderDlg& d) {
    proposed = d.GetItemText(CResampleOrderDlg::kOutput);
    EXPECT_EQ(d.GetItemText(CResampleOrderDlg::kInputRate), "22050");
    EXPECT_EQ(d.GetItemText(CResampleOrderDlg::kOutputRate), "44100");
    d.SetItemText(CResampleOrderDlg::kOutputRate, "11025");
    qobject_cast<QComboBox*>(d.GetDlgItem(CResampleOrderDlg::kOrder))->setCurrentIndex(1);  // order 6
    qobject_cast<QCheckBox*>(d.GetDlgItem(CResampleOrderDlg::kNoOptimization))->setChecked(true);
  });
  frame->OnCommand(40072);
  ASSERT_EQ(proposed, frame->m_strProcDestName);
  {
    CWaveFile out;
    ASSERT_TRUE(out.Open(proposed, OF_READ));
    WAVEFILEHEADER h;
    ASSERT_TRUE(out.GetHeader(&h));
    EXPECT_EQ(h.sampleRate, 11025u);
    EXPECT_EQ(h.bytesPerSecond, 22050u);
    EXPECT_NEAR(static_cast<double>(out.GetLengthFrames()), 5512, 3);
  }
  EXPECT_NE(frame->FindWindowByPath(proposed), nullptr);
  EXPECT_FALSE(std::filesystem::exists(ReplaceExtension(proposed, ".INF")));
  EXPECT_EQ(RememberedResampleOrderSettings().rate, 11025);
  EXPECT_EQ(RememberedResampleOrderSettings().orderIndex, 1);
  EXPECT_TRUE(RememberedResampleOrderSettings().noOptimization);
  ASSERT_FALSE(user.Messages().empty());
  EXPECT_EQ(user.Messages().back().text.rfind("Processing time/play time ratio:", 0), 0u);

  // The output edited to the source itself is refused before anything is created, and the
  // dialog opens with the remembered values.
  user.Clear();
  frame->SetSource(wave);
  AnswerResampleOrder([&src](CResampleOrderDlg& d) {
    EXPECT_EQ(d.GetItemText(CResampleOrderDlg::kOutputRate), "11025");
    EXPECT_EQ(qobject_cast<QComboBox*>(d.GetDlgItem(CResampleOrderDlg::kOrder))->currentIndex(), 1);
    d.SetItemText(CResampleOrderDlg::kOutput, src);
  });
  frame->OnCommand(40072);
  EXPECT_EQ(testing_support::ReadFileBytes(src), before);
  EXPECT_EQ(user.Messages().size(), 1u);

  // A rate outside 1..99999 keeps the dialog open with the range message.
  user.Clear();
  frame->SetSource(wave);
  bool stayed = false;
  WhenModalShows([&stayed](QWidget* modal) {
    auto* d = qobject_cast<CResampleOrderDlg*>(modal);
    if (!d) return false;
    d->SetItemText(CResampleOrderDlg::kOutputRate, "0");
    d->OnCommand(IDOK);
    stayed = d->isVisible();
    d->OnCommand(IDCANCEL);
    return true;
  });
  frame->OnCommand(40072);
  EXPECT_TRUE(stayed);
  ASSERT_EQ(user.Messages().size(), 1u);
  EXPECT_EQ(user.Messages()[0].text, "Value for sampling frequency is not valid.");
  RememberedResampleOrderSettings() = ResampleOrderSettings{};
}

TEST(ResampleOrderDlgTest, OrderOfEachChoice) {
  const struct {
    int index;
    bool disable;
    int order;
  } cases[] = {{0, false, 4}, {1, false, 6}, {2, false, 8}, {2, true, 0}, {0, true, 0}, {-1, false, 4}};
  for (const auto& c : cases) EXPECT_EQ(CResampleOrderDlg::OrderFor(c.index, c.disable), c.order) << c.index;
}

// The three length fields of Trim Length follow each other, the spins step them and the
// indicator lights outside 94.991 % .. 105 %.
TEST_F(ConversionCommandTest, TrimLengthFieldsSpinsAndIndicatorFollowEachOther) {
  const std::string src = Write("ten.wav", 2, 10000, std::vector<std::int16_t>(2 * 25000, 0));  // 2.5 s
  CWaveWnd* wave = OpenWaveWindow(*frame, src);
  ASSERT_NE(wave, nullptr);
  const std::int64_t size = 44 + 25000 * 4;
  CTrimLengthDlg d(wave, size, 44, 4);
  d.OnInitDialog();
  EXPECT_EQ(d.GetItemText(1192), "2.500 sec  (100044 bytes)");
  EXPECT_EQ(d.GetItemText(1189), "2.500");
  EXPECT_FALSE(d.IsButtonAlternate(1191));

  const auto type = [&d](unsigned id, const std::string& text) {
    d.SetItemText(id, text);
    emit qobject_cast<QLineEdit*>(d.GetDlgItem(id))->textEdited(QString::fromStdString(text));
  };
  const struct {
    unsigned field;
    std::string text;
    std::string bytes, percent, seconds;
    bool lit;
  } typed[] = {
      {1059, "50", "50022", "50", "1.249", true},
      {1058, "100044", "100044", "100.00", "2.500", false},
      {1189, "1:15.000", std::to_string(44 + 750000 * 4), "2998.72", "1:15.000", true},
      {1189, "2.5", "100044", "100.00", "2.5", false},
      {1059, "95", "95041", "95", "2.374", false},  // inside the band: normal picture
      {1059, "94.99", "95031", "94.99", "2.374", true},
      {1059, "105.01", "105056", "105.01", "2.625", true},
      {1058, "0", "0", "0.01", "0.000", true},
  };
  for (const auto& c : typed) {
    SCOPED_TRACE(c.text);
    type(c.field, c.text);
    EXPECT_EQ(d.GetItemText(1058), c.bytes);
    EXPECT_EQ(d.GetItemText(1059), c.percent);
    EXPECT_EQ(d.GetItemText(1189), c.seconds);
    EXPECT_EQ(d.IsButtonAlternate(1191), c.lit);
  }

  const struct {
    unsigned field, spin;
    std::string from;
    int code;
    std::string to;
  } spins[] = {
      {1058, 1187, "95041", SB_LINEUP, "100000"},  {1058, 1187, "95041", SB_LINEDOWN, "90000"},
      {1058, 1187, "90000", SB_LINEDOWN, "80000"}, {1058, 1187, "12000", SB_LINEDOWN, "10000"},
      {1058, 1187, "10000", SB_LINEDOWN, "10000"}, {1059, 1188, "50.50", SB_LINEUP, "51.00"},
      {1059, 1188, "50.50", SB_LINEDOWN, "50.00"}, {1059, 1188, "50", SB_LINEDOWN, "49.00"},
      {1059, 1188, "1.00", SB_LINEDOWN, "1.00"},   {1189, 1186, "2.374", SB_LINEUP, "2.400"},
      {1189, 1186, "2.374", SB_LINEDOWN, "2.300"}, {1189, 1186, "2.300", SB_LINEDOWN, "2.200"},
      {1189, 1186, "0.050", SB_LINEDOWN, "0.001"}, {1189, 1186, "59.950", SB_LINEUP, "01:00.000"},
  };
  for (const auto& c : spins) {
    SCOPED_TRACE(c.from + (c.code == SB_LINEUP ? " up" : " down"));
    type(c.field, c.from);
    d.OnSpin(c.spin, c.code);
    EXPECT_EQ(d.GetItemText(c.field), c.to);
  }
  // The seconds spin moves the bytes with it.
  type(1189, "1.000");
  d.OnSpin(1186, SB_LINEUP);
  EXPECT_EQ(d.GetItemText(1058), std::to_string(44 + 11000 * 4));

  d.OnCommand(1169);  // Reset
  EXPECT_EQ(d.GetItemText(1058), "100044");
  EXPECT_EQ(d.GetItemText(1059), "100.00");
  EXPECT_EQ(d.GetItemText(1189), "2.500");
  EXPECT_FALSE(d.IsButtonAlternate(1191));
}

// A soundtree root "SONG__00.WAV" in folder, beside its info and tree files, as
// registering leaves it.
std::string MakeTreeRoot(const std::string& folder, int channels, int rate, const std::vector<std::int16_t>& v) {
  std::filesystem::create_directories(folder);
  const std::string root = folder + "/SONG__00.WAV";
  testing_support::WriteFileBytes(root, testing_support::WavBuilder()
                                            .Format(channels, 16, static_cast<std::uint32_t>(rate))
                                            .Data(testing_support::Samples16(v))
                                            .Build());
  CSoundInfo info;
  info.rootFlag = 1;
  info.UpdateFromWave(root);
  info.Save(folder + "/SONG__00.INF");
  CSoundTree tree;
  tree.Open(root);
  return root;
}

template <class R, class P>
std::unique_ptr<CProcessRecord> Record(const P& params) {
  auto r = std::make_unique<R>();
  r->Set(params);
  return r;
}

// Each tool on a registered source from the frame: its result becomes the tree's next
// node, shown and registered, and the node's info file holds the tool's code and the
// parameters chosen in the dialog.
TEST_F(ConversionCommandTest, RegisteredSourcesGetTheirResultsRecorded) {
  RegisterSliderBarClasses();
  std::vector<std::int16_t> mono, stereo;
  for (int i = 0; i < 4410; ++i) {
    const auto s = static_cast<std::int16_t>(8000 * std::sin(i * 0.05));
    mono.push_back(s);
    stereo.insert(stereo.end(), {s, static_cast<std::int16_t>(-s / 2)});
  }
  CFrameServices services(*frame);  // as the program has it: registering marks open windows
  CStereoRecord stereoPhase;
  stereoPhase.SetPhaseInversion(2);
  const struct Case {
    const char* name;
    unsigned command;
    int channels, rate;
    std::function<void(CSkinDialog&)> answer;
    std::shared_ptr<CProcessRecord> expected;
    int resultRate, resultChannels;
  } cases[] = {
      {"equalize", 40022, 1, 22050,
       [](CSkinDialog& d) { static_cast<CEqualizerDlg&>(d).OnSliderMoved(3, 101 + 2); },
       Record<CEqualizerRecord>(CEqualizerRecord::Params{9, {0, 0, 3, 0, 0, 0, 0, 0, 0, 0}, 0}), 22050, 1},
      {"resample", 40073, 1, 22050,
       [](CSkinDialog& d) { qobject_cast<QComboBox*>(d.GetDlgItem(1107))->setCurrentIndex(1); },
       Record<CResampleRecord>(CResampleRecord::Params{44100, 4, 22050, 0}), 44100, 1},
      {"trim", 40075, 2, 22050, [](CSkinDialog& d) { d.SetItemText(1058, std::to_string(44 + 4410 * 2)); },
       Record<CResampleRecord>(CResampleRecord::Params{11025, 8, 22050, 1}), 22050, 2},
      {"stereo", 40086, 1, 22050,
       [](CSkinDialog& d) { qobject_cast<QRadioButton*>(d.GetDlgItem(1287))->setChecked(true); },
       std::make_shared<CStereoRecord>(stereoPhase), 22050, 2},
      {"mono", 40085, 2, 48000, {}, Record<CMonoRecord>(CMonoRecord::Params{50, 0, 0}), 48000, 1},
      {"cd format", 40087, 1, 22050, {}, Record<CCDFormatRecord>(CCDFormatRecord::Params{0, 8}), 44100, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // No destination left from the case before.
    if (ISoundWindow* last = frame->GetDestinationWindow()) last->SubWindow()->close();
    const std::string folder = dir.File(c.name);
    const std::string root = MakeTreeRoot(folder, c.channels, c.rate, c.channels == 1 ? mono : stereo);
    CWaveWnd* wave = OpenWaveWindow(*frame, root);
    ASSERT_NE(wave, nullptr);
    ASSERT_TRUE(wave->IsRegistered());
    frame->SetSource(wave);
    WhenModalShows([answer = c.answer](QWidget* modal) {
      auto* dialog = qobject_cast<CSkinDialog*>(modal);
      if (!dialog) return false;
      if (answer) answer(*dialog);
      dialog->OnCommand(IDOK);
      return true;
    });
    frame->OnCommand(c.command);
    const std::string node = folder + "/SONG__01.WAV";
    EXPECT_EQ(frame->m_strProcDestName, node);
    auto* shown = dynamic_cast<CWaveWnd*>(frame->FindWindowByPath(node));
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->IsRegistered());
    EXPECT_EQ(shown->GetSampleRate(), c.resultRate);
    EXPECT_EQ(shown->IsStereo(), c.resultChannels == 2);

    CSoundInfo info;
    ASSERT_TRUE(info.Load(folder + "/SONG__01.INF"));
    EXPECT_EQ(info.rootFlag, 0);
    EXPECT_EQ(info.sourceFile, root);
    EXPECT_EQ(info.sourceIsRoot, 1);
    EXPECT_EQ(info.producingCode, c.expected->GetCode());
    const std::unique_ptr<CProcessRecord> stored = CreateProcessRecord(info.producingCode);
    ASSERT_NE(stored, nullptr);
    stored->Load(info.producingBlock.data());
    EXPECT_TRUE(stored->IsEqual(*c.expected));
    std::string text, want;
    stored->Describe(text);
    c.expected->Describe(want);
    EXPECT_EQ(text, want);
    CSoundTree tree;
    ASSERT_EQ(tree.Open(root), 0);
    EXPECT_TRUE(tree.IsUsed(1));
    EXPECT_FALSE(tree.CanDelete(0));  // the root has the result below it
  }
  for (const auto& m : user.Messages())
    EXPECT_EQ(m.text.rfind("Processing time/play time ratio:", 0), 0u) << m.text;
  frame->Settings().equalizerGains = {};
  RememberedResampleSettings() = CResampleRecord{};
  RememberedTrimLengthSettings() = [] {
    CResampleRecord r;
    CResampleRecord::Params p = r.Get();
    p.mode = 1;
    r.Set(p);
    return r;
  }();
}

// Abort in the progress window of a registered source's run: the frames written so far
// stay in a valid soundfile, which is registered and shown as after a whole run.
TEST_F(ConversionCommandTest, AbortKeepsTheFramesWrittenSoFarAsTheResult) {
  std::vector<std::int16_t> v;
  for (int i = 0; i < 400000; ++i) v.push_back(static_cast<std::int16_t>(8000 * std::sin(i * 0.05)));
  const struct {
    const char* name;
    unsigned command;
    int code;
    std::int64_t wholeFrames;
  } cases[] = {{"resample", 40073, 15, 800000}, {"cd format", 40087, 20, 800000}, {"stereo", 40086, 18, 400000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (ISoundWindow* last = frame->GetDestinationWindow()) last->SubWindow()->close();
    const std::string folder = dir.File(c.name);
    const std::string root = MakeTreeRoot(folder, 1, 22050, v);
    CWaveWnd* wave = OpenWaveWindow(*frame, root);
    ASSERT_NE(wave, nullptr);
    frame->SetSource(wave);
    Answer(IDOK);
    // Abort at the second progress report, in the engines' progress windows and in the
    // program's own progress dialogs alike.
    user.AbortProgressAfter(2);
    const std::size_t progresses = user.Progresses().size();
    QTimer abort;
    bool seen = false;
    QObject::connect(&abort, &QTimer::timeout, [&seen] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* progress = dynamic_cast<CProgressDlg*>(w); progress && progress->isVisible()) {
          progress->SetAbort(1);
          seen = true;
        }
    });
    abort.start(0);
    frame->OnCommand(c.command);
    abort.stop();
    user.AbortProgressAfter(0);
    EXPECT_TRUE(seen || user.Progresses().size() > progresses);
    const std::string node = folder + "/SONG__01.WAV";
    CWaveFile result;
    ASSERT_TRUE(result.Open(node, OF_READ));
    WAVEFILEHEADER h;
    ASSERT_TRUE(result.GetHeader(&h));
    const std::int64_t frames = result.GetLengthFrames();
    EXPECT_LT(frames, c.wholeFrames);
    EXPECT_EQ(static_cast<std::int64_t>(h.dataSize), frames * h.blockAlign);
    EXPECT_EQ(testing_support::FileSize(node), 44 + frames * h.blockAlign);
    result.Close();
    EXPECT_NE(frame->FindWindowByPath(node), nullptr);
    CSoundInfo info;
    ASSERT_TRUE(info.Load(folder + "/SONG__01.INF"));
    EXPECT_EQ(info.producingCode, c.code);
    // A stopped Resample still tells its time ratio.
    if (c.code == 15) {
      ASSERT_FALSE(user.Messages().empty());
      EXPECT_EQ(user.Messages().back().text.rfind("Processing time/play time ratio:", 0), 0u);
    }
  }
}

// Equalize of a registered one-frame file runs over nothing and writes nothing: no node is
// registered for it.
TEST_F(ConversionCommandTest, EqualizeThatWroteNothingRegistersNothing) {
  RegisterSliderBarClasses();
  const std::string folder = dir.File("one");
  const std::string root = MakeTreeRoot(folder, 1, 22050, {1234});
  CWaveWnd* wave = OpenWaveWindow(*frame, root);
  ASSERT_NE(wave, nullptr);
  ASSERT_TRUE(wave->IsRegistered());
  frame->SetSource(wave);
  bool asked = false;
  WhenModalShows([&asked](QWidget* modal) {
    auto* dialog = qobject_cast<CEqualizerDlg*>(modal);
    if (!dialog) return false;
    asked = true;
    dialog->OnCommand(IDOK);
    return true;
  });
  frame->OnCommand(40022);
  ASSERT_TRUE(asked);
  EXPECT_FALSE(plat::PathExists(folder + "/SONG__01.INF"));
  CSoundTree tree;
  ASSERT_EQ(tree.Open(root), 0);
  EXPECT_FALSE(tree.IsUsed(1));
  EXPECT_TRUE(user.Messages().empty()) << user.Messages()[0].text;
  frame->Settings().equalizerGains = {};
}

}  // namespace
