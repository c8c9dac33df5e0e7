// The Toolbox commands of the wave window end to end, offscreen, from the frame: the filter
// dialogs (Process, Cancel, previews), the in-place edits with their questions and undo,
// the fades, Compare, Duplicate and Crossfade, on generated soundfiles, with scripted
// answers to the boxes and dialogs.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <filesystem>
#include <memory>
#include <vector>
#include <unistd.h>

#include "platform/EventPoster.h"
#include "platform/FakeAudioSystem.h"
#include "platform/FileApi.h"
#include "platform/StringTable.h"
#include "platform/UserServices.h"
#include "shell/frame/MainMDIFrame.h"
#include "shell/frame/PositionStrip.h"
#include "shell/frame/SoundWindowFactory.h"
#include "shell/app/ToolboxHooks.h"
#include "shell/wavewnd/WaveWnd.h"
#include "storage/DetFile.h"
#include "storage/FileServices.h"
#include "storage/PathUtil.h"
#include "storage/SoundInfo.h"
#include "storage/SoundTree.h"
#include "tests/shell/FakeSoundWindow.h"
#include "tests/support/TestFiles.h"
#include "tests/toolbox/Signals.h"
#include "tests/ui/UiTestSupport.h"
#include "toolbox/Crossfade.h"
#include "toolbox/CrossfadeDlg.h"
#include "toolbox/Fade.h"
#include "toolbox/FadeDlg.h"
#include "toolbox/IirFilterDlg.h"
#include "toolbox/ScaleDlg.h"
#include "ui/MainToolBar.h"

namespace {

using shell_test::AnswerFileDialog;
using shell_test::WhenModalShows;
using testing_support::Bytes;

constexpr int kRate = 44100;

std::vector<std::int16_t> Tone(int frames, int channels = 1, double amplitude = 8000) {
  return toolbox_test::Sine(frames, 440.0, kRate, amplitude, channels);
}

// Acts on the next modal dialog of class D.
template <class D>
void OnDialog(std::function<void(D&)> act) {
  WhenModalShows([act](QWidget* modal) {
    auto* dialog = qobject_cast<D*>(modal);
    if (!dialog) return false;
    act(*dialog);
    return true;
  });
}

// Delivers the fake device's notifications through the Qt event loop, as the program does.
class QtPoster : public plat::IEventPoster {
 public:
  void Post(std::function<void()> call) override {
    QMetaObject::invokeMethod(&context_, std::move(call), Qt::QueuedConnection);
  }

 private:
  QObject context_;
};

void Click(CSkinDialog& d, unsigned id) {
  d.OnCommand(id);
}

class WaveWndToolboxTest : public ::testing::Test {
 protected:
  WaveWndToolboxTest() {
    ui_test::EnsureApp();
    audio.SetAutoAdvance(true);
    plat::InstallAudioSystem(&audio);
    frame = std::make_unique<CMainMDIFrame>(factory, dir.File("settings"));
    frame->Initialize();
    InstallToolboxHooks(*frame);
  }
  ~WaveWndToolboxTest() override {
    frame.reset();
    QCoreApplication::processEvents();
    plat::InstallAudioSystem(nullptr);
  }

  std::string Write(const std::string& name, const std::vector<std::int16_t>& v, int channels = 1) {
    return toolbox_test::WriteWav(dir, name, kRate, channels, v);
  }
  CWaveWnd* Open(const std::string& path) { return shell_test::OpenWaveWindow(*frame, path); }
  std::vector<std::int16_t> Read(const std::string& path) { return toolbox_test::ReadWav(path); }
  std::vector<std::string> Texts() const {
    std::vector<std::string> t;
    for (const auto& m : user.Messages()) t.push_back(m.text);
    return t;
  }

  testing_support::TempDir dir;
  plat::RecordingUserServices user;
  QtPoster poster;
  plat::FakeAudioSystem audio{poster};
  CSoundWindowFactory factory;
  std::unique_ptr<CMainMDIFrame> frame;
};

TEST_F(WaveWndToolboxTest, FilterCommandsAreEnabledAndProcessIntoTheDestinationName) {
  for (unsigned id : {40013u, 40016u, 40018u, 40020u, 40052u, 40004u, 40056u, 40041u})
    EXPECT_TRUE(frame->IsCommandEnabled(id)) << id;
  const std::string src = Write("song.wav", Tone(20000));
  CWaveWnd* wave = Open(src);
  ASSERT_NE(wave, nullptr);
  frame->SetSource(wave);
  // Cancel: nothing is written.
  OnDialog<CIirFilterDlg>([](CIirFilterDlg& d) { Click(d, IDCANCEL); });
  frame->OnCommand(40013);
  EXPECT_FALSE(plat::PathExists(dir.File("RESULT.WAV")));
  // Process: the result is written, opened and becomes the destination.
  OnDialog<CIirFilterDlg>([](CIirFilterDlg& d) {
    d.SetItemText(103, "2000");
    Click(d, IDOK);
  });
  frame->OnCommand(40016);
  const std::string out = dir.File("RESULT.WAV");
  ASSERT_TRUE(plat::PathExists(out));
  EXPECT_EQ(Read(out).size(), 20000u);
  ISoundWindow* shown = frame->FindWindowByPath(out);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(frame->GetDestinationWindow(), shown);
  EXPECT_FLOAT_EQ(RememberedIirParams(kIirHighPass).frequency, 2000.0f);
  EXPECT_TRUE(user.Messages().empty());
  RememberedIirParams(kIirHighPass) = CIirFilterParams{1000.0f, 0.0f, 0, 0};
}

TEST_F(WaveWndToolboxTest, FilterDialogRefusesBadValuesAndTheSourceAsOutput) {
  const std::string src = Write("song.wav", Tone(20000));
  CWaveWnd* wave = Open(src);
  ASSERT_NE(wave, nullptr);
  frame->SetSource(wave);
  frame->m_strProcDestName = src;
  bool stayed = false;
  OnDialog<CIirFilterDlg>([&](CIirFilterDlg& d) {
    Click(d, IDOK);  // the output is the source
    d.SetItemText(103, "20000");
    stayed = d.isVisible();
    Click(d, IDCANCEL);
  });
  wave->DoLowPass();
  EXPECT_TRUE(stayed);
  ASSERT_EQ(Texts().size(), 1u);
  EXPECT_EQ(Texts()[0], "The name of the output file must be different from the name of the input file.");
}

TEST_F(WaveWndToolboxTest, PlayResultFiltersOnceForTheSameValuesAndCancelKeepsThem) {
  const std::string src = Write("song.wav", Tone(40000));
  CWaveWnd* wave = Open(src);
  ASSERT_NE(wave, nullptr);
  wave->SetCursorPos(20000, false, false, false);
  frame->SetSource(wave);
  frame->m_strProcDestName = dir.File("out.wav");
  int runs[3] = {0, 0, 0};
  std::string preview;
  OnDialog<CIirFilterDlg>([&](CIirFilterDlg& d) {
    d.SetItemText(CIirFilterDlg::kLocalTime, "0.2");
    d.SetItemText(103, "3000");
    Click(d, CIirFilterDlg::kPlayResult);
    runs[0] = d.PreviewRuns();
    preview = d.PreviewPath();
    Click(d, CIirFilterDlg::kPlayResult);
    runs[1] = d.PreviewRuns();
    qobject_cast<QComboBox*>(d.GetDlgItem(1031))->setCurrentIndex(2);
    Click(d, CIirFilterDlg::kPlayResult);
    runs[2] = d.PreviewRuns();
    d.SetItemText(CIirFilterDlg::kLocalTime, "nan");
    Click(d, CIirFilterDlg::kPlaySource);
    Click(d, IDCANCEL);
  });
  wave->DoLowPass();
  EXPECT_EQ(runs[0], 1);
  EXPECT_EQ(runs[1], 1);
  EXPECT_FALSE(audio.Played().empty());
  EXPECT_EQ(runs[2], 2);
  EXPECT_FALSE(preview.empty());
  EXPECT_FALSE(plat::PathExists(preview));                // deleted with the dialog
  EXPECT_FALSE(plat::PathExists(dir.File("out.wav")));    // Cancel processes nothing
  EXPECT_FLOAT_EQ(RememberedIirParams(kIirLowPass).frequency, 3000.0f);
  EXPECT_EQ(RememberedIirParams(kIirLowPass).index, 2);
  EXPECT_EQ(Texts(), std::vector<std::string>{"Invalid value for the local processing time."});
  EXPECT_FLOAT_EQ(frame->Settings().localProcessingTime, 0.2f);
  RememberedIirParams(kIirLowPass) = CIirFilterParams{1000.0f, 0.0f, 0, 0};
}

// A soundtree root "SONG__00.WAV" beside its info and tree files, as registering leaves it.
std::string MakeTreeRoot(const testing_support::TempDir& dir) {
  return shell_test::MakeTreeRoot(dir.File("SONG__00.WAV"), kRate, Tone(20000));
}

TEST_F(WaveWndToolboxTest, RegisteredSourceGetsTheFilterRecord) {
  const std::string root = MakeTreeRoot(dir);
  CWaveWnd* wave = Open(root);
  ASSERT_NE(wave, nullptr);
  ASSERT_TRUE(wave->IsRegistered());
  frame->SetSource(wave);
  bool changeHidden = false;
  OnDialog<CIirFilterDlg>([&](CIirFilterDlg& d) {
    changeHidden = !d.GetDlgItem(1032)->isVisible();
    d.SetItemText(103, "440");
    qobject_cast<QAbstractButton*>(d.GetDlgItem(CIirFilterDlg::kLinearPhase))->setChecked(true);
    qobject_cast<QComboBox*>(d.GetDlgItem(1031))->setCurrentIndex(1);
    Click(d, IDOK);
  });
  frame->OnCommand(40020);
  EXPECT_TRUE(changeHidden);
  const std::string node = dir.File("SONG__01.WAV");
  ASSERT_TRUE(plat::PathExists(node));
  CSoundInfo info;
  ASSERT_TRUE(info.Load(dir.File("SONG__01.INF")));
  EXPECT_EQ(info.producingCode, 9);
  EXPECT_TRUE(user.Messages().empty()) << Texts()[0];
  RememberedIirParams(kIirNotch) = CIirFilterParams{60.0f, 0.0f, 0, 0};
}

TEST_F(WaveWndToolboxTest, InPlaceEditsAskForTheWholeFileAndKeepAnUndoCopy) {
  const auto tone = Tone(30000, 2, 16384);
  const std::string src = Write("e.wav", tone, 2);
  CWaveWnd* wave = Open(src);
  ASSERT_NE(wave, nullptr);
  frame->ActivateWindow(wave);
  // No to the question changes nothing.
  user.ScriptAnswers({plat::IDNO});
  frame->OnCommand(303);
  EXPECT_EQ(Read(src), tone);
  EXPECT_EQ(Texts(), std::vector<std::string>{"Are you sure you want to mute the entire soundfile?"});
  // Reverse twice over a selection gives the samples back; undo restores the first.
  wave->SelectRange(100, 20100);
  frame->OnCommand(304);
  auto reversed = Read(src);
  EXPECT_EQ(reversed[200], tone[40200]);
  EXPECT_TRUE(wave->HasUndo());
  frame->OnCommand(304);
  EXPECT_EQ(Read(src), tone);
  // Maximize of the whole file (Yes) brings the peak to 32767 exactly.
  wave->ClearSelection();
  user.ScriptAnswers({plat::IDYES});
  frame->OnCommand(301);
  int peak = 0;
  for (std::int16_t s : Read(src)) peak = std::max(peak, std::abs(static_cast<int>(s)));
  EXPECT_EQ(peak, 32767);
  // A second Maximize is refused.
  user.ScriptAnswers({plat::IDYES});
  frame->OnCommand(301);
  EXPECT_EQ(Texts().back(), "Cannot scale the soundfile - the maximum values have been already attained.");
  // Mute of a selection of two frames.
  wave->SelectRange(7, 8);
  frame->OnCommand(303);
  const auto muted = Read(src);
  EXPECT_NE(muted[13], 0);
  for (int i = 14; i < 18; ++i) EXPECT_EQ(muted[i], 0) << i;
  EXPECT_NE(muted[18], 0);
  // Scale: a factor of inf is refused, 0.5 halves the selection.
  wave->SelectRange(1000, 1999);
  const auto before = Read(src);
  OnDialog<CScaleDlg>([](CScaleDlg& d) {
    d.SetItemText(CScaleDlg::kFactor, "inf");
    Click(d, IDOK);
    Click(d, CScaleDlg::kFindGain);
    EXPECT_FLOAT_EQ(d.GetItemFloat(CScaleDlg::kGain), 1.0f);
    d.SetItemText(CScaleDlg::kFactor, "0.5");
    Click(d, IDOK);
  });
  frame->OnCommand(302);
  const auto scaled = Read(src);
  EXPECT_EQ(scaled[2000], static_cast<std::int16_t>(before[2000] / 2));
  EXPECT_EQ(scaled[3999], static_cast<std::int16_t>(before[3999] / 2));
  EXPECT_EQ(scaled[4000], before[4000]);
  EXPECT_EQ(Texts().back(), "The scaling factor must be positive.");
}

// A Mute whose write stops part way (a file-size limit inside the muted frames) says so once,
// naming the file and the cause (the file lies past the limit already); the window shows the
// file as it is on disk, and Undo last edit then puts back the frames it changed.
TEST_F(WaveWndToolboxTest, UndoAfterAMuteThatStoppedPartWayPutsTheFileBack) {
  const auto tone = Tone(20000, 2);
  const std::string src = Write("m.wav", tone, 2);
  CWaveWnd* wave = Open(src);
  ASSERT_NE(wave, nullptr);
  frame->ActivateWindow(wave);
  wave->SelectRange(14000, 15999);
  // Mute writes 1,024 frames at a time: the disk takes frames 14,000 to 15,023, and nothing
  // from 15,024 on.
  {
    testing_support::FileSizeLimit limit(44 + 4 * 15024);
    frame->OnCommand(303);
  }
  const auto partly = Read(src);
  EXPECT_NE(partly, tone);
  EXPECT_EQ(partly[2 * 14000], 0);
  EXPECT_EQ(Texts(), std::vector<std::string>{plat::FormatText(plat::LoadString(5888).c_str(), src.c_str(),
                                                               plat::LoadString(5931).c_str())});
  std::vector<std::int16_t> shown(partly.size());
  ASSERT_GE(wave->GetFile()->SeekFrame(0, 0), 0);
  ASSERT_EQ(wave->GetFile()->ReadFrames(shown.data(), 20000), 20000);
  EXPECT_EQ(shown, partly);
  EXPECT_TRUE(wave->HasUndo());
  frame->OnCommand(CSoundWnd::kCmdUndo);
  EXPECT_EQ(Read(src), tone);
}

// Every edit, undo and tool run through the frame's commands leaves the window's toolbar
// fields (length, the values at the cursor), the position strip (range and end label) and the
// main toolbar showing the file and the view as they now are.
TEST_F(WaveWndToolboxTest, EditsUndoAndToolsRefreshTheFieldsTheStripAndTheMainToolBar) {
  frame->Settings().timeScaleSeconds = 0;
  std::vector<std::int16_t> ramp;
  for (int i = 0; i < 4000; ++i) {
    ramp.push_back(static_cast<std::int16_t>(4 * i));
    ramp.push_back(static_cast<std::int16_t>(-4 * i));
  }
  const std::string src = Write("ramp.wav", ramp, 2);
  CWaveWnd* wave = Open(src);
  ASSERT_NE(wave, nullptr);
  frame->ActivateWindow(wave);
  wave->SetResolution(1);
  CPositionStrip* strip = CPositionStrip::Of(*frame);
  ASSERT_NE(strip, nullptr);
  const auto shows = [&](std::int64_t length) {
    EXPECT_EQ(wave->ToolBarText(102), std::to_string(length));
    EXPECT_EQ(strip->RangeEnd(), length - 1);
    EXPECT_EQ(strip->RightText().toStdString(), std::to_string(length - 1));
    // The values at the cursor are those of the file as it is now.
    const std::vector<std::int16_t> now = Read(src);
    const std::size_t at = 2 * static_cast<std::size_t>(wave->GetCursor());
    ASSERT_LT(at + 1, now.size());
    EXPECT_EQ(wave->ToolBarText(106), std::to_string(now[at]));
    EXPECT_EQ(wave->ToolBarText(107), std::to_string(now[at + 1]));
    EXPECT_EQ(frame->ToolBar()->FieldText(CMainToolBar::kResolutionField).toInt(), wave->GetResolution());
  };
  wave->SetCursorPos(1500, true, true, false);
  shows(4000);
  {
    SCOPED_TRACE("cut");
    wave->SelectRange(1000, 1999);
    frame->OnCommand(202);
    shows(3000);
  }
  {
    SCOPED_TRACE("undo");
    frame->OnCommand(201);
    shows(4000);
  }
  {
    SCOPED_TRACE("paste insert");
    wave->ClearSelection();
    wave->SetCursorPos(100, true, true, false);
    frame->OnCommand(205);
    shows(5000);
  }
  {
    SCOPED_TRACE("scale");
    wave->SetCursorPos(3000, true, true, false);
    wave->SelectRange(0, 4999);
    OnDialog<CScaleDlg>([](CScaleDlg& d) {
      d.SetItemText(CScaleDlg::kFactor, "0.5");
      Click(d, IDOK);
    });
    frame->OnCommand(302);
    EXPECT_EQ(Read(src)[6000], static_cast<std::int16_t>(ramp[4000] / 2));
    shows(5000);
  }
  {
    SCOPED_TRACE("a cut that takes the cursor's place: the cursor stays inside");
    wave->SetCursorPos(4990, true, true, false);
    wave->SelectRange(2000, 4999);
    frame->OnCommand(202);
    EXPECT_LE(wave->GetCursor(), 1999);
    shows(2000);
  }
}

// The edits in place refuse a file this user may only read before they change anything, and
// say that it is read-only: Reverse, Mute and a fade (refused before its dialog opens).
TEST_F(WaveWndToolboxTest, AFileOpenOnlyForReadingIsNotEdited) {
  const auto tone = Tone(5000);
  const std::string src = Write("ro.wav", tone);
  std::filesystem::permissions(src, std::filesystem::perms::owner_read);
  CWaveWnd* wave = Open(src);
  ASSERT_NE(wave, nullptr);
  testing_support::OtherUserScope other(dir.Path());
  if (!other.Active()) GTEST_SKIP() << other.Why();
  frame->ActivateWindow(wave);
  const std::string refusal = src + " cannot be written (it is read-only for you); nothing was changed.";
  const struct {
    unsigned command;
    const char* name;
  } cases[] = {{304, "Reverse"}, {303, "Mute"}, {40034, "Fade in"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    user.Clear();
    wave->SelectRange(0, 100);
    frame->OnCommand(c.command);
    EXPECT_EQ(Texts(), std::vector<std::string>{refusal});
    EXPECT_EQ(Read(src), tone);
    EXPECT_FALSE(wave->HasUndo());
  }
}

TEST_F(WaveWndToolboxTest, ReverseTakesTheDetectionFlagsAlong) {
  const auto ramp = [] {
    std::vector<std::int16_t> v(1000);
    for (int i = 0; i < 1000; ++i) v[i] = static_cast<std::int16_t>(i);
    return v;
  }();
  const std::string src = Write("d.wav", ramp);
  const std::string det = dir.File("d.DET");
  ASSERT_EQ(WriteDetFileZeros(det, 1000, -1), 1000);
  {
    CDetFile f;
    ASSERT_TRUE(f.Open(det, OF_READWRITE));
    const std::uint8_t flag = 1;
    f.Seek(10, 0);
    f.Write(&flag, 1);
  }
  CWaveWnd* wave = Open(src);
  ASSERT_NE(wave, nullptr);
  frame->ActivateWindow(wave);
  wave->SelectRange(10, 909);
  user.ScriptAnswers({plat::IDYES});
  frame->OnCommand(304);
  EXPECT_EQ(Read(src)[909], 10);
  CDetFile f;
  ASSERT_TRUE(f.Open(det, OF_READ));
  std::vector<std::uint8_t> flags(1000);
  ASSERT_EQ(f.Read(flags.data(), 1000), 1000);
  EXPECT_EQ(flags[909], 1);
  EXPECT_EQ(flags[10], 0);
}

TEST_F(WaveWndToolboxTest, FadeInProcessesInPlaceAndCancelRestoresTheFirstUse) {
  const std::string src = Write("f.wav", std::vector<std::int16_t>(50000, 10000));
  CWaveWnd* wave = Open(src);
  ASSERT_NE(wave, nullptr);
  frame->ActivateWindow(wave);
  RememberedFadeSettings(kFadeIn) = FadeSettings{};
  OnDialog<CFadeDlg>([](CFadeDlg& d) { Click(d, IDCANCEL); });
  frame->OnCommand(40034);
  EXPECT_TRUE(RememberedFadeSettings(kFadeIn).firstUse);
  int shown[3] = {0, 0, 0};
  OnDialog<CFadeDlg>([&](CFadeDlg& d) {
    shown[0] = d.Samples();
    d.SetItemText(CFadeDlg::kTime, "20001");
    d.OnTimeChange();
    shown[1] = d.Samples();
    d.SetItemText(CFadeDlg::kSamples, "1000");
    d.OnSamplesChange();
    shown[2] = d.TimeMs();
    Click(d, IDOK);
  });
  frame->OnCommand(40034);
  EXPECT_EQ(shown[0], kRate);
  EXPECT_EQ(shown[1], 882000);
  EXPECT_EQ(shown[2], 22);
  EXPECT_EQ(Texts(), std::vector<std::string>{"The rise time must be larger than 0 and smaller than 20000."});
  const auto out = Read(src);
  EXPECT_LT(out[0], 10);
  EXPECT_EQ(out[1000], 10000);
  EXPECT_TRUE(wave->HasUndo());
  EXPECT_FALSE(RememberedFadeSettings(kFadeIn).firstUse);
  EXPECT_EQ(RememberedFadeSettings(kFadeIn).samples, 1000);
  RememberedFadeSettings(kFadeIn) = FadeSettings{};
}

// The fade length remembered from a file of another rate is its time counted again at this
// file's rate (at most the file's largest fade); at the same rate the count stays as typed.
TEST_F(WaveWndToolboxTest, AFadeLengthRememberedAtAnotherRateIsCountedAgainFromItsTime) {
  struct Case {
    int firstRate;
    const char* field;  // typed in the first dialog
    const char* typed;
    int secondRate;
    int timeMs, samples;  // the second dialog shows and fades over
  };
  const Case cases[] = {
      {44100, "time", "1000", 22050, 1000, 22050},
      {48000, "time", "20000", 8000, 20000, 160000},
      {22050, "samples", "1000", 44100, 45, 1984},
      {44100, "samples", "1000", 44100, 22, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.firstRate) + " " + c.typed + " " + c.field);
    RememberedFadeSettings(kFadeIn) = FadeSettings{};
    const std::string n = std::to_string(&c - cases);
    const std::string first = toolbox_test::WriteWav(dir, "first" + n + ".wav", c.firstRate, 1,
                                                     std::vector<std::int16_t>(100, 10000));
    CWaveWnd* wave = Open(first);
    ASSERT_NE(wave, nullptr);
    frame->ActivateWindow(wave);
    OnDialog<CFadeDlg>([&](CFadeDlg& d) {
      if (std::string(c.field) == "time") {
        d.SetItemText(CFadeDlg::kTime, c.typed);
        d.OnTimeChange();
      } else {
        d.SetItemText(CFadeDlg::kSamples, c.typed);
        d.OnSamplesChange();
      }
      Click(d, IDOK);
    });
    frame->OnCommand(40034);
    wave->SubWindow()->close();

    const std::string second = toolbox_test::WriteWav(dir, "second" + n + ".wav", c.secondRate, 1,
                                                      std::vector<std::int16_t>(c.samples + 1000, 10000));
    wave = Open(second);
    ASSERT_NE(wave, nullptr);
    frame->ActivateWindow(wave);
    int shown[2] = {0, 0};
    std::string fields[2];
    OnDialog<CFadeDlg>([&](CFadeDlg& d) {
      shown[0] = d.TimeMs();
      shown[1] = d.Samples();
      fields[0] = d.GetItemText(CFadeDlg::kTime);
      fields[1] = d.GetItemText(CFadeDlg::kSamples);
      Click(d, IDOK);
    });
    frame->OnCommand(40034);
    EXPECT_EQ(shown[0], c.timeMs);
    EXPECT_EQ(shown[1], c.samples);
    EXPECT_EQ(fields[0], std::to_string(c.timeMs));
    EXPECT_EQ(fields[1], std::to_string(c.samples));
    const auto out = Read(second);
    // The fade goes in steps of five frames.
    EXPECT_LT(out[static_cast<std::size_t>(c.samples) - 5], 10000);
    EXPECT_EQ(out[static_cast<std::size_t>(c.samples)], 10000);
    wave->SubWindow()->close();
    QCoreApplication::processEvents();
  }
  EXPECT_TRUE(Texts().empty());
  RememberedFadeSettings(kFadeIn) = FadeSettings{};
}

TEST_F(WaveWndToolboxTest, AnEightBitFileHalvesARememberedSixteenBitLevel) {
  const std::string path = dir.File("e8.wav");
  testing_support::WriteFileBytes(path,
                                  testing_support::WavBuilder().Format(1, 8, 11025).Data(Bytes(4000, 200)).Build());
  CWaveWnd* wave = Open(path);
  ASSERT_NE(wave, nullptr);
  frame->ActivateWindow(wave);
  RememberedFadeSettings(kFadeOut) = FadeSettings{false, 100, 1102, -96, 16, 1};
  int level = 0;
  OnDialog<CFadeDlg>([&](CFadeDlg& d) {
    level = d.Level();
    Click(d, IDOK);
  });
  frame->OnCommand(40040);
  EXPECT_EQ(level, -48);
  // The fade's last step takes 72 steps above silence below one: the byte 128.
  const Bytes all = testing_support::ReadFileBytes(path);
  EXPECT_EQ(all[44 + 3999], 128);
  EXPECT_GT(all[44 + 4000 - 1102], 128);
  EXPECT_EQ(all[44], 200);
  RememberedFadeSettings(kFadeOut) = FadeSettings{};
}

TEST_F(WaveWndToolboxTest, CompareWritesTheDifferenceAndRefusesAnInputAsOutput) {
  const std::string a = Write("a.wav", std::vector<std::int16_t>(1000, 30000));
  const std::string b = Write("b.wav", std::vector<std::int16_t>(800, -10000));
  CWaveWnd* wa = Open(a);
  CWaveWnd* wb = Open(b);
  ASSERT_TRUE(wa && wb);
  frame->SetSource(wa);
  frame->SetDestination(wb);
  // The destination's own file is refused before anything is written.
  AnswerFileDialog(dir.Path(), "b.wav", true);
  frame->OnCommand(40004);
  EXPECT_EQ(Read(b), std::vector<std::int16_t>(800, -10000));
  EXPECT_FALSE(user.Messages().empty());
  AnswerFileDialog(dir.Path(), "diff.wav", true);
  frame->OnCommand(40004);
  const auto d = Read(dir.File("diff.wav"));
  ASSERT_EQ(d.size(), 800u);
  EXPECT_EQ(d[0], -25536);
  EXPECT_NE(frame->FindWindowByPath(dir.File("diff.wav")), nullptr);
}

TEST_F(WaveWndToolboxTest, DuplicateCopiesAndKeepsAnExistingFileWhenTheCopyFails) {
  const auto tone = Tone(20000);
  const std::string src = Write("s.wav", tone);
  const std::string old = Write("copy.wav", Tone(100));
  const Bytes oldBytes = testing_support::ReadFileBytes(old);
  CWaveWnd* wave = Open(src);
  ASSERT_NE(wave, nullptr);
  frame->SetSource(wave);
  // Cancel in the Save dialog changes nothing.
  AnswerFileDialog(dir.Path(), "copy.wav", false);
  frame->OnCommand(40056);
  EXPECT_EQ(testing_support::ReadFileBytes(old), oldBytes);
  // A disk too small for the copy keeps the old file whole.
  {
    testing_support::FileSizeLimit limit(10000);
    AnswerFileDialog(dir.Path(), "copy.wav", true);
    user.ScriptAnswers({plat::IDYES, plat::IDNO});  // overwrite, no detection file
    frame->OnCommand(40056);
  }
  EXPECT_EQ(testing_support::ReadFileBytes(old), oldBytes);
  // Then the copy, with an empty detection file.
  AnswerFileDialog(dir.Path(), "copy.wav", true);
  user.ScriptAnswers({plat::IDYES, plat::IDYES});
  frame->OnCommand(40056);
  EXPECT_EQ(Read(old), tone);
  EXPECT_TRUE(plat::PathExists(dir.File("copy.DET")));
  EXPECT_NE(frame->FindWindowByPath(old), nullptr);
}

// Duplicate's empty detection file that the disk cannot take: the copy is made and shown,
// the failed write of the detection file is said once, naming it and the cause, and it
// leaves no part of a new detection file: an earlier one stays byte for byte, else nothing
// stands under the name, and nothing is left beside it. No window shows a detection file.
TEST_F(WaveWndToolboxTest, DuplicateSaysOnceThatItsDetectionFileWasNotWrittenAndKeepsTheEarlierOne) {
  // A short soundfile: its copy fits under the limit, its detection file (one page) does not.
  const auto tone = Tone(1000);
  const std::string src = Write("s.wav", tone);
  CWaveWnd* wave = Open(src);
  ASSERT_NE(wave, nullptr);
  const std::string copy = dir.File("copy.wav");
  const std::string det = dir.File("copy.DET");
  for (const bool earlier : {false, true}) {
    SCOPED_TRACE(earlier ? "over an earlier detection file" : "no earlier detection file");
    plat::DeletePath(copy);
    plat::DeletePath(det);
    if (earlier) {
      ASSERT_EQ(WriteDetFileZeros(det, 100, -1), 100);
    }
    const Bytes detBefore = earlier ? testing_support::ReadFileBytes(det) : Bytes{};
    frame->SetSource(wave);
    AnswerFileDialog(dir.Path(), "copy.wav", true);
    user.Clear();
    user.ScriptAnswers({plat::IDYES});  // an empty detection file
    {
      testing_support::FileSizeLimit limit(10000);
      frame->OnCommand(40056);
    }
    QCoreApplication::processEvents();
    std::vector<std::string> said;
    for (const auto& m : user.Messages())
      if ((m.style & plat::MB_ICONQUESTION) != plat::MB_ICONQUESTION) said.push_back(m.text);
    ASSERT_EQ(said.size(), 1u) << (said.empty() ? std::string("nothing said") : said[0] + "\n" + said.back());
    EXPECT_NE(said[0].find(PathForText(det)), std::string::npos) << said[0];
    EXPECT_NE(said[0].find(plat::LoadString(5872)), std::string::npos) << said[0];
    EXPECT_EQ(Read(copy), tone);
    EXPECT_NE(frame->FindWindowByPath(copy), nullptr);
    if (earlier) {
      EXPECT_EQ(testing_support::ReadFileBytes(det), detBefore);
    } else {
      EXPECT_FALSE(plat::PathExists(det));
    }
    EXPECT_EQ(frame->FindWindowByPath(det), nullptr);
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
      EXPECT_NE(entry.path().filename().string().rfind("~sonrest", 0), 0u) << entry.path();
    if (ISoundWindow* shown = frame->FindWindowByPath(copy)) shown->SubWindow()->close();
    QCoreApplication::processEvents();
  }
}

// A command that writes into a file shown in a window (a filter into the destination,
// Duplicate over it) leaves that window no undo copy of an edit made before: Undo last edit
// afterwards changes nothing instead of putting the old samples back over the new output.
TEST_F(WaveWndToolboxTest, ACommandWritingIntoAShownFileEndsItsUndo) {
  const std::string src = Write("s.wav", Tone(20000));
  // Shorter than the source, so that a window still showing it is seen.
  const std::string target = Write("RESULT.WAV", Tone(15000, 1, 3000));
  CWaveWnd* wave = Open(src);
  CWaveWnd* shown = Open(target);
  ASSERT_NE(wave, nullptr);
  ASSERT_NE(shown, nullptr);
  const struct {
    const char* name;
    unsigned id;
  } kCommands[] = {{"LowPass", 40013}, {"Duplicate", 40056}};
  for (const auto& command : kCommands) {
    SCOPED_TRACE(command.name);
    frame->ActivateWindow(shown);
    shown->SelectRange(100, 5000);
    frame->OnCommand(304);  // Reverse: an edit with its undo copy
    ASSERT_TRUE(shown->HasUndo());
    frame->SetSource(wave);
    frame->SetDestination(shown);
    frame->ActivateWindow(wave);
    if (command.id == 40056) {
      AnswerFileDialog(dir.Path(), "RESULT.WAV", true);
      user.ScriptAnswers({plat::IDYES, plat::IDNO});  // overwrite, no detection file
    } else {
      OnDialog<CIirFilterDlg>([](CIirFilterDlg& d) { Click(d, IDOK); });
      user.ScriptAnswers({plat::IDYES});  // overwrite
    }
    frame->OnCommand(command.id);
    ASSERT_EQ(frame->FindWindowByPath(target), shown);
    const Bytes written = testing_support::ReadFileBytes(target);
    ASSERT_NE(Read(target), Tone(15000, 1, 3000));
    EXPECT_EQ(shown->GetLength(), 20000);  // the window shows the file as written
    EXPECT_FALSE(shown->HasUndo());
    frame->ActivateWindow(shown);
    frame->OnCommand(CSoundWnd::kCmdUndo);
    EXPECT_EQ(testing_support::ReadFileBytes(target), written);
    Write("RESULT.WAV", Tone(15000, 1, 3000));
    shown->ReloadFile();
  }
}

// The copy Duplicate makes beside its target takes the mode other programs give: 0666 less
// the umask for a new file, the replaced file's own for one it replaces.
TEST_F(WaveWndToolboxTest, DuplicateGivesItsCopyTheUsualMode) {
  const testing_support::UmaskScope mask(027);
  const std::string src = Write("s.wav", Tone(2000));
  ASSERT_EQ(chmod(src.c_str(), 0600), 0);
  const std::string copy = dir.File("copy.wav");
  CWaveWnd* wave = Open(src);
  ASSERT_NE(wave, nullptr);
  // A new copy, then the same again over it (the copy is the destination now) after the
  // user shared it.
  for (const unsigned mode : {0640u, 0604u}) {
    SCOPED_TRACE(mode);
    frame->SetSource(wave);
    AnswerFileDialog(dir.Path(), "copy.wav", true);
    user.ScriptAnswers({plat::IDNO});  // no detection file
    frame->OnCommand(40056);
    EXPECT_EQ(testing_support::ReadFileBytes(copy), testing_support::ReadFileBytes(src));
    EXPECT_EQ(testing_support::FileMode(copy), mode);
    ASSERT_EQ(chmod(copy.c_str(), 0604), 0);
  }
  EXPECT_EQ(Texts().size(), 2u);  // the two questions of the detection file
}

TEST_F(WaveWndToolboxTest, DuplicateOfARegisteredSourceBecomesItsNextNode) {
  const std::string root = MakeTreeRoot(dir);
  CWaveWnd* wave = Open(root);
  ASSERT_NE(wave, nullptr);
  frame->SetSource(wave);
  user.ScriptAnswers({plat::IDYES});  // an empty detection file
  frame->OnCommand(40056);
  const std::string node = dir.File("SONG__01.WAV");
  EXPECT_EQ(testing_support::ReadFileBytes(node), testing_support::ReadFileBytes(root));
  EXPECT_EQ(GetDetFileLength(dir.File("SONG__01.DET")), 20000);
  CSoundInfo info;
  ASSERT_TRUE(info.Load(dir.File("SONG__01.INF")));
  EXPECT_EQ(info.producingCode, 12);
  EXPECT_EQ(frame->GetDestinationWindow(), frame->FindWindowByPath(node));
  // (The detection file opens in a binary window where the program has one.)
  ASSERT_FALSE(Texts().empty());
  EXPECT_EQ(Texts()[0], "Do you want to create an empty detection file?");
}

// The filter and Duplicate say so when the result cannot be entered into the source's
// soundtree (here a folder stands where the result's info file goes).
TEST_F(WaveWndToolboxTest, AResultThatCannotBeRegisteredIsReported) {
  const std::string root = MakeTreeRoot(dir);
  ASSERT_TRUE(std::filesystem::create_directory(dir.File("SONG__01.INF")));
  CWaveWnd* wave = Open(root);
  ASSERT_NE(wave, nullptr);
  frame->SetSource(wave);
  const std::string refused = plat::LoadString(5400);
  OnDialog<CIirFilterDlg>([&](CIirFilterDlg& d) {
    d.SetItemText(103, "440");
    Click(d, IDOK);
  });
  frame->OnCommand(40020);
  ASSERT_TRUE(plat::PathExists(dir.File("SONG__01.WAV")));
  ASSERT_FALSE(Texts().empty());
  EXPECT_EQ(Texts().back(), refused);
  // The unregistered result is put away, so Duplicate proposes the same node again.
  const std::string node = dir.File("SONG__01.WAV");
  frame->FindWindowByPath(node)->SubWindow()->close();
  QCoreApplication::processEvents();
  ASSERT_TRUE(plat::DeletePath(node));
  user.Clear();
  frame->SetSource(wave);
  user.ScriptAnswers({plat::IDNO});  // no detection file
  frame->OnCommand(40056);
  ASSERT_FALSE(Texts().empty());
  EXPECT_EQ(Texts().back(), refused);
  RememberedIirParams(kIirNotch) = CIirFilterParams{60.0f, 0.0f, 0, 0};
}

TEST_F(WaveWndToolboxTest, CrossfadeJoinsTheTwoFilesAtTheirCursors) {
  const std::string a = Write("a.wav", std::vector<std::int16_t>(30000, 1000));
  const std::string b = Write("b.wav", std::vector<std::int16_t>(40000, -2000));
  CWaveWnd* wa = Open(a);
  CWaveWnd* wb = Open(b);
  ASSERT_TRUE(wa && wb);
  wa->SetCursorPos(20000, false, false, false);
  wb->SetCursorPos(10000, false, false, false);
  frame->SetSource(wa);
  frame->SetDestination(wb);
  const std::string out = dir.File("joined.wav");
  RememberedCrossfadeSettings() = CrossfadeSettings{};
  RememberedCrossfadeSettings().firstTime = false;
  RememberedCrossfadeSettings().output = out;
  int spun = 0;
  OnDialog<CCrossfadeDlg>([&](CCrossfadeDlg& d) {
    d.SetItemText(CCrossfadeDlg::kTime, "1234");
    d.OnTimeChange();
    d.OnSpin(CCrossfadeDlg::kTimeSpin200, 0);  // up: 1400
    spun = d.TimeMs();
    d.SetItemText(CCrossfadeDlg::kSamples, "1000");
    d.OnSamplesChange();
    Click(d, CCrossfadeDlg::kAudition);
    EXPECT_TRUE(d.HasAudition());
    Click(d, IDOK);
  });
  frame->OnCommand(40041);
  EXPECT_EQ(spun, 1400);
  const auto v = Read(out);
  const CrossfadePlan plan = PlanCrossfade(wa->GetCursor(), 30000, wb->GetCursor(), 40000, 1000, kRate, false);
  ASSERT_EQ(static_cast<std::int64_t>(v.size()), plan.OutputFrames());
  EXPECT_EQ(v.front(), 1000);
  EXPECT_EQ(v.back(), -2000);
  EXPECT_NE(frame->FindWindowByPath(out), nullptr);
  EXPECT_EQ(RememberedCrossfadeSettings().samples, 1000);
  EXPECT_TRUE(user.Messages().empty()) << Texts()[0];
  RememberedCrossfadeSettings() = CrossfadeSettings{};
}

}  // namespace
