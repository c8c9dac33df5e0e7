// The analysis tool windows offscreen on fake wave windows: the spectrum window following
// activation, cursor and channels and switching forms; its plot's marker; the spectral view's
// controls, closing and printing; Find Pattern's pattern, library and forms.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QPrinter>
#include <QSlider>
#include <cmath>
#include <filesystem>
#include <optional>

#include "analysis/AnalysisTools.h"
#include "analysis/FindPatternDlg.h"
#include "analysis/SpectralViewDlg.h"
#include "analysis/SpectrumDlg.h"
#include "analysis/SpectrumPlotWnd.h"
#include "analysis/SpectrumSettingsDlg.h"
#include "platform/UserServices.h"
#include "tests/analysis/FakeAnalysisWindow.h"
#include "tests/support/TestFiles.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/MiniWave.h"
#include "ui/SpinControl.h"
#include "ui/SurfacePlotCtrl.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Builds interleaved test audio: channel 0 is a 440 Hz sine and every other channel a 1500 Hz
// sine, each of amplitude 8000, plus a repeating offset ((i * 7919) % 97) - 48 in -48..48, so
// every sample stays within about ±8048. For example, frame 1 of channel 0 at 22050 Hz gives 8000
// * sin(0.12538), about 1000.4, plus 62 - 48 = 14, which rounds to 1014. The 64-bit product
// matters: at frame 319999, 319999 * 7919 is past the int range.
std::vector<std::int16_t> Tones(int frames, int channels, int rate) {
  std::vector<std::int16_t> x(static_cast<std::size_t>(frames) * channels);
  for (int i = 0; i < frames; ++i) {
    for (int c = 0; c < channels; ++c) {
      const double f = c == 0 ? 440.0 : 1500.0;
      x[static_cast<std::size_t>(i) * channels + c] =
          static_cast<std::int16_t>(std::lround(8000 * std::sin(2 * kPi * f * i / rate) + ((i * 7919LL) % 97) - 48));
    }
  }
  return x;
}

// Delivers the deferred-delete events already posted, so windows closed or replaced through
// deferred deletion are destroyed before the next check reads the global dialog pointers.
void DeleteClosed() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// Each test starts from default settings and ends with no analysis window open, because the
// settings and the dialog pointers are globals shared by every test.
class AnalysisDialogsTest : public ::testing::Test, public ui_test::AppFirst {
 protected:
  // Resets the shared settings so that one test's choices cannot leak into the next.
  void SetUp() override {
    GetSpectrumSettings() = SpectrumSettings{};
    GetSpectralViewSettings() = SpectralViewSettings{};
    // Cleared so that a spectral view does not read a settings file unless a test asks for it, as
    // TheSettingsFileIsReadOncePerRun does.
    GetSpectralViewSettings().settingsFilePending = 0;
    GetFindPatternState() = FindPatternState{};
    SpectrumMarkerColumn() = -1;
  }
  // Closes whatever window a test left open, then flushes the deletion so that the globals are
  // clear for the next test.
  void TearDown() override {
    if (g_pSpectrumDlg) g_pSpectrumDlg->Close();
    if (g_pFindPatternDlg) g_pFindPatternDlg->Close();
    DeleteClosed();
  }
  // Records the messages shown to the user; tests check its count and text, and clear it between
  // cases.
  plat::RecordingUserServices services_;
  // A temporary folder for the settings and library files that the dialogs read and write.
  testing_support::TempDir settings_;
};

TEST_F(AnalysisDialogsTest, SpectrumWindowFollowsActivationCursorAndChannelsAndLetsGoOfAClosedWindow) {
  FakeAnalysisWindow first(Tones(20000, 1, 22050), 1, 22050);
  FakeAnalysisWindow second(Tones(20000, 2, 44100), 2, 44100);
  first.cursor = 5000;
  analysis_ui::OnSpectrum(&first, nullptr);
  ASSERT_NE(g_pSpectrumDlg, nullptr);
  CSpectrumDlg* dialog = g_pSpectrumDlg;
  // A second request while the window is open keeps the same window and its first source.
  analysis_ui::OnSpectrum(&second, nullptr);  // one window at most
  EXPECT_EQ(g_pSpectrumDlg, dialog);
  EXPECT_EQ(dialog->Source(), &first);
  EXPECT_TRUE(dialog->Analyzer().IsComputed());
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Spectrum - sound.wav"));

  // A cursor move in the watched window reaches the analyzer.
  analysis_ui::NotifySpectrumCursor(&first, 9000);
  EXPECT_EQ(dialog->Analyzer().cursor, 9000);
  analysis_ui::NotifySpectrumCursor(&second, 100);  // not the watched window
  EXPECT_EQ(dialog->Analyzer().cursor, 9000);

  analysis_ui::NotifySpectrumActivate(&second);
  EXPECT_EQ(dialog->Source(), &second);
  // Activating the stereo window retargets the dialog and enables control 1090.
  EXPECT_TRUE(dialog->GetDlgItem(1090)->isEnabled());
  analysis_ui::NotifySpectrumChannels(&second, 2);  // right hidden
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Spectrum - sound.wav [Left]"));
  EXPECT_FALSE(dialog->Analyzer().rightShown);

  // The window closes: the spectrum window shows nothing and ignores it from then on.
  analysis_ui::AnalysisWindowClosing(&second);
  EXPECT_EQ(dialog->Source(), nullptr);
  // Notices about a closed window are ignored rather than applied to a dangling source.
  analysis_ui::NotifySpectrumCursor(&second, 10);
  analysis_ui::NotifySpectrumChannels(&second, 0);
  // An update with no source must leave the plot undrawn and show no message.
  dialog->OnCommand(CSpectrumDlg::kUpdateButton);
  ASSERT_NE(dialog->Plot(), nullptr);
  dialog->Plot()->Redraw();
  EXPECT_FALSE(dialog->Plot()->IsDrawn());
  EXPECT_TRUE(services_.Messages().empty());
}

TEST_F(AnalysisDialogsTest, FormSwitchKeepsTheSettingsAndThePlaceOfEachForm) {
  FakeAnalysisWindow window(Tones(20000, 1, 22050), 1, 22050);
  analysis_ui::OnSpectrum(&window, nullptr);
  CSpectrumDlg* full = g_pSpectrumDlg;
  // Non-default values, so that the form switch visibly carries them over.
  full->Analyzer().fftFrameIndex = 0;
  full->Analyzer().normalize = 0;
  // Switching form replaces the dialog; the old one goes only after DeleteClosed, and
  // g_pSpectrumDlg then points at the compact form.
  full->SwitchForm(2);
  DeleteClosed();
  ASSERT_NE(g_pSpectrumDlg, nullptr);
  EXPECT_FALSE(g_pSpectrumDlg->IsFull());
  EXPECT_EQ(g_pSpectrumDlg->Analyzer().Points(), 128);
  EXPECT_EQ(g_pSpectrumDlg->Analyzer().fftFrameIndex, 0);
  EXPECT_EQ(g_pSpectrumDlg->Analyzer().normalize, 0);
  EXPECT_EQ(g_pSpectrumDlg->Source(), &window);
  EXPECT_EQ(GetSpectrumSettings().form, 2);
  EXPECT_NE(GetSpectrumSettings().fullRect[0], 9999);
  g_pSpectrumDlg->Close();
  DeleteClosed();
  // The next spectrum window opens in the remembered form.
  analysis_ui::OnSpectrum(&window, nullptr);
  EXPECT_FALSE(g_pSpectrumDlg->IsFull());
  g_pSpectrumDlg->SwitchForm(1);
  DeleteClosed();
  EXPECT_TRUE(g_pSpectrumDlg->IsFull());
  EXPECT_EQ(g_pSpectrumDlg->Analyzer().fftFrameIndex, 0);
}

TEST_F(AnalysisDialogsTest, OneEstimatorStaysOnAndTheSpectralViewButtonPostsItsCommand) {
  FakeAnalysisWindow window(Tones(20000, 1, 22050), 1, 22050);
  analysis_ui::OnSpectrum(&window, nullptr);
  CSpectrumDlg* dialog = g_pSpectrumDlg;
  auto* fft = qobject_cast<QAbstractButton*>(dialog->GetDlgItem(1081));
  auto* ar = qobject_cast<QAbstractButton*>(dialog->GetDlgItem(1082));
  // With FFT still on, AR may be turned off.
  ar->click();
  EXPECT_FALSE(ar->isChecked());
  fft->click();  // both off: AR comes back
  EXPECT_TRUE(ar->isChecked());
  EXPECT_EQ(dialog->Analyzer().arOn, 1);
  EXPECT_EQ(dialog->Analyzer().fftOn, 0);

  // The button closes the spectrum window and posts exactly one command to the wave window.
  dialog->OnCommand(CSpectrumDlg::kSpectralViewButton);
  EXPECT_EQ(g_pSpectrumDlg, nullptr);
  EXPECT_EQ(window.posted, std::vector<unsigned>({40070}));
  // SetUp left the marker column at -1, and the spectral view's frequency column is expected to be
  // -1 too.
  EXPECT_EQ(GetSpectralViewSettings().frequencyColumn, -1);
}

TEST_F(AnalysisDialogsTest, PlotMarkerFollowsClicksAndTellsItsFrequency) {
  FakeAnalysisWindow window(Tones(20000, 1, 22050), 1, 22050);
  analysis_ui::OnSpectrum(&window, nullptr);
  CSpectrumDlg* dialog = g_pSpectrumDlg;
  CSpectrumPlotWnd* plot = dialog->Plot();
  ASSERT_NE(plot, nullptr);
  ui_test::Render(plot);  // painted: the mouse now counts
  ASSERT_TRUE(plot->IsDrawn());
  // Away from the info box (top right).
  plot->LeftDown(QPoint(101, 200));
  plot->LeftUp(QPoint(101, 200));
  // A click at x = 101 lands on column 100, one left of the pixel.
  EXPECT_EQ(SpectrumMarkerColumn(), 100);
  ui_test::Render(plot);
  EXPECT_EQ(dialog->GetItemText(1076), "2157.5");  // 100 / 511 x 11025
  // A right click moves the marker one column toward the click, not all the way to it.
  plot->RightDown(QPoint(300, 200));
  EXPECT_EQ(SpectrumMarkerColumn(), 101);
  plot->RightDown(QPoint(102, 200));  // at the marker's own column: stays
  EXPECT_EQ(SpectrumMarkerColumn(), 101);
  // With the info off a click tells the frequency and leaves the marker.
  qobject_cast<QAbstractButton*>(dialog->GetDlgItem(1071))->click();
  // Column 256 gives 256 / 511 x 11025, about 5523.29, shown as "5523.3".
  plot->LeftDown(QPoint(257, 100));
  EXPECT_EQ(SpectrumMarkerColumn(), 101);
  EXPECT_EQ(dialog->GetItemText(1076), "5523.3");
  // Values below the floor are drawn just below the plot, values far above stay in range.
  EXPECT_EQ(CSpectrumPlotWnd::ValueToPixel(1e-12, false, 1e-7, -70.0, 1, 100), 102);
  // A huge value is held at 1 - 400 instead of running off the pixel range.
  EXPECT_EQ(CSpectrumPlotWnd::ValueToPixel(1e30, true, 1e-7, -70.0, 1, 100), 1 - 400);
  EXPECT_EQ(CSpectrumPlotWnd::ValueToPixel(std::nan(""), false, 1e-7, -70.0, 1, 100), 102);
  // With 0 as the second argument the marker frequency is 0.0 rather than a non-finite value.
  EXPECT_DOUBLE_EQ(CSpectrumPlotWnd::MarkerFrequency(5, 0, 44100), 0.0);
}

// The same fixture under its own name, to group the spectral view tests.
class SpectralViewTest : public AnalysisDialogsTest {};

TEST_F(SpectralViewTest, OpensOnTheShownChannelWithTheSpectrumMarkersColumn) {
  FakeAnalysisWindow window(Tones(44100, 2, 44100), 2, 44100);
  window.cursor = 22050;
  window.hidden = 1;  // only the right channel shown
  // The spectrum marker the view is expected to open on, as column 32.
  SpectrumMarkerColumn() = 256;
  CSpectralViewDlg view(&window, nullptr, settings_.Path());
  ASSERT_TRUE(view.OnInitDialog());
  EXPECT_EQ(view.Channel(), 1);
  EXPECT_EQ(view.Surface()->CursorColumn(), 32);
  EXPECT_EQ(view.Slider()->value(), 31);
  EXPECT_EQ(view.windowTitle(), QStringLiteral("Spectral View: sound.wav [Right]"));
  view.OnCommand(1135);  // Left: the window now shows only its left channel
  // The view rewrites the wave window's hidden-channel mask from 1 to 2.
  EXPECT_EQ(window.hidden, 2u);
  EXPECT_EQ(view.windowTitle(), QStringLiteral("Spectral View: sound.wav [Left]"));
  // Turning: up stops at 80.
  for (int i = 0; i < 20; ++i) view.OnCommand(1123);
  // Twenty steps up would pass 80 degrees; the tilt stops there.
  EXPECT_DOUBLE_EQ(view.Surface()->m_tiltDeg, 80.0);
  // The spectrum button closes the view and opens the spectrum window at the same frequency.
  view.OnCommand(1149);
  EXPECT_EQ(window.posted, std::vector<unsigned>({40042}));
  EXPECT_EQ(SpectrumMarkerColumn(), 251);  // column 32 of 64
  // The spectrum button ends the view with IDOK.
  EXPECT_EQ(view.result(), IDOK);
}

TEST_F(SpectralViewTest, SpinsStayInTheirRanges) {
  // 320000 frames at 8000 Hz are 40 seconds, with the cursor placed at 20 seconds.
  FakeAnalysisWindow window(Tones(8000 * 40, 1, 8000), 1, 8000);
  window.cursor = 8000 * 20;
  CSpectralViewDlg view(&window, nullptr, settings_.Path());
  ASSERT_TRUE(view.OnInitDialog());
  // The frame spin covers the frames shown and follows the current frame.
  const int frames = GetSpectralViewSettings().frames;
  const SpinText range = view.Spin(1128)->Text();
  EXPECT_TRUE(range.valid);
  EXPECT_EQ(range.minimum, 0);
  EXPECT_EQ(range.maximum, frames - 1);
  EXPECT_EQ(range.position, view.CurrentFrame());
  // A step keeps the spin's position in step with the frame the view shows.
  view.Spin(1128)->Step(SB_LINEDOWN);
  EXPECT_EQ(view.Spin(1128)->GetPos(), view.CurrentFrame());
  // The labels hand the focus to their fields.
  for (const auto& [text, field] : {std::pair{"Fra&me:", 1129u}, std::pair{"&Zoom:", 1148u}, std::pair{"Scal&e:", 1058u}}) {
    bool found = false;
    for (const QLabel* label : view.findChildren<QLabel*>()) {
      if (label->text() != QString::fromLatin1(text)) continue;
      found = true;
      EXPECT_EQ(label->buddy(), view.GetDlgItem(field)) << text;
    }
    EXPECT_TRUE(found) << text;
  }
  // A step up from 32 leaves 32, and a step down halves it to 16.
  view.SetItemInt(1058, 32);
  view.Spin(1146)->Step(SB_LINEUP);
  EXPECT_EQ(view.GetItemInt(1058), 32);
  view.Spin(1146)->Step(SB_LINEDOWN);
  EXPECT_EQ(view.GetItemInt(1058), 16);
  // Zoom is held at 1000 going up and at 1 going down.
  view.SetItemInt(1148, 1000);
  view.Spin(1145)->Step(SB_LINEUP);
  EXPECT_EQ(view.Zoom(), 1000);
  view.SetItemInt(1148, 1);
  view.Spin(1145)->Step(SB_LINEDOWN);
  EXPECT_EQ(view.Zoom(), 1);
  // The settings dialog's frames spin: odd values within 15..61.
  struct Step {
    int from, code, to;
  };
  // Odd values move by two and even ones go to the next odd value in the step's direction, held
  // within 15..61: 15 down stays 15, 60 up gives 61, 31 up gives 33 and 32 down gives 31.
  for (const Step s : {Step{15, SB_LINEDOWN, 15}, Step{60, SB_LINEUP, 61}, Step{31, SB_LINEUP, 33}, Step{32, SB_LINEDOWN, 31}}) {
    EXPECT_EQ(CSpectrumSettingsDlg::StepFrames(s.from, s.code), s.to) << s.from;
  }
  // The settings dialog's labels hand the focus to their fields too.
  CSpectrumSettingsDlg settings(SpectrumFileValues{}, nullptr, settings_.Path());
  for (const auto& [text, field] : {std::pair{"N&umber of frames:", 1058u}, std::pair{"&Zoom:", 1148u}}) {
    bool found = false;
    for (const QLabel* label : settings.findChildren<QLabel*>()) {
      if (label->text() != QString::fromLatin1(text)) continue;
      found = true;
      EXPECT_EQ(label->buddy(), settings.GetDlgItem(field)) << text;
    }
    EXPECT_TRUE(found) << text;
  }
}

// The settings take whole numbers within their ranges only: anything else is refused with
// the range in the message and the dialog stays open; a typed even number of frames takes
// the next odd one.
TEST_F(SpectralViewTest, SettingsRefuseFieldsOutsideTheirRanges) {
  struct Case {
    const char* frames;
    const char* zoom;
    const char* message;  // empty: accepted
    int frames2, zoom2;   // the values handed back when accepted
  };
  // Covers an empty field, trailing text, values one past each end of both ranges, both upper
  // ends, and an even frame count (40) that becomes 41.
  const Case cases[] = {
      {"", "32", "Please enter an integer between 15 and 61.", 0, 0},
      {"2x", "32", "Please enter an integer between 15 and 61.", 0, 0},
      {"14", "32", "Please enter an integer between 15 and 61.", 0, 0},
      {"62", "32", "Please enter an integer between 15 and 61.", 0, 0},
      {"41", "0", "Please enter an integer between 1 and 1000.", 0, 0},
      {"41", "1001", "Please enter an integer between 1 and 1000.", 0, 0},
      {"61", "1000", "", 61, 1000},
      {"40", "1", "", 41, 1},
  };
  for (const Case& c : cases) {
    // Cleared per case, so that each refusal must show exactly one message.
    services_.Clear();
    CSpectrumSettingsDlg dialog(SpectrumFileValues{}, nullptr, settings_.Path());
    ASSERT_TRUE(dialog.OnInitDialog());
    dialog.SetItemText(1058, c.frames);
    dialog.SetItemText(1148, c.zoom);
    dialog.OnOK();
    // An empty message string marks a case that must be accepted.
    if (*c.message) {
      ASSERT_EQ(services_.Messages().size(), 1u) << c.frames << " " << c.zoom;
      EXPECT_EQ(services_.Messages()[0].text, c.message);
      EXPECT_NE(dialog.result(), IDOK) << c.frames << " " << c.zoom;
    } else {
      EXPECT_TRUE(services_.Messages().empty()) << c.frames << " " << c.zoom;
      EXPECT_EQ(dialog.result(), IDOK);
      EXPECT_EQ(dialog.Values().frames, c.frames2);
      EXPECT_EQ(dialog.Values().zoom, c.zoom2);
    }
  }
}

TEST_F(SpectralViewTest, CloseMovesTheCursorAndKeepsTheSettingsEscForgetsBoth) {
  FakeAnalysisWindow window(Tones(44100 * 3, 1, 44100), 1, 44100);
  window.cursor = 44100;
  {
    CSpectralViewDlg view(&window, nullptr, settings_.Path());
    ASSERT_TRUE(view.OnInitDialog());
    // AR is chosen and then thrown away with Esc: the cursor stays and methodFft stays 1.
    view.OnCommand(1144);  // AR
    view.SetItemInt(1129, 20);
    view.reject();
  }
  EXPECT_EQ(window.cursor, 44100);
  EXPECT_EQ(GetSpectralViewSettings().methodFft, 1);
  {
    CSpectralViewDlg view(&window, nullptr, settings_.Path());
    ASSERT_TRUE(view.OnInitDialog());
    // The reopened view starts at frame 15 for the cursor at 44100.
    EXPECT_EQ(view.CurrentFrame(), 15);
    view.OnCommand(1144);
    view.SetItemInt(1129, 20);
    // OK moves the wave cursor to frame 20's position and keeps AR (methodFft 0).
    view.OnOK();
    EXPECT_EQ(window.cursor, view.FramePosition(20));
  }
  EXPECT_EQ(GetSpectralViewSettings().methodFft, 0);
  EXPECT_TRUE(services_.Messages().empty());
}

TEST_F(SpectralViewTest, TooShortFilesCloseTheViewAndPrintingWritesAPage) {
  FakeAnalysisWindow tiny(Tones(40, 1, 44100), 1, 44100);
  CSpectralViewDlg shortView(&tiny, nullptr, settings_.Path());
  // A 40-frame file ends the view at once with one message and IDCANCEL.
  EXPECT_EQ(shortView.Run(), IDCANCEL);
  ASSERT_EQ(services_.Messages().size(), 1u);
  EXPECT_EQ(services_.Messages()[0].text, "File is too short.");

  FakeAnalysisWindow window(Tones(44100 * 2, 1, 44100), 1, 44100);
  window.cursor = 44100;
  CSpectralViewDlg view(&window, nullptr, settings_.Path());
  ASSERT_TRUE(view.OnInitDialog());
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  const std::string pdf = settings_.File("view.pdf");
  printer.setOutputFileName(QString::fromStdString(pdf));
  ASSERT_TRUE(view.PrintTo(printer));
  // A PDF of more than 1000 bytes shows that a page was drawn, not just an empty file.
  EXPECT_GT(std::filesystem::file_size(pdf), 1000u);
}

TEST_F(SpectralViewTest, TheSettingsFileIsReadOncePerRun) {
  // Values that differ from the defaults, so that reading the file is visible in the view.
  SpectrumFileValues v;
  v.frames = 21;
  v.zoom = 20;
  v.methodFft = 0;
  ASSERT_TRUE(CSpectrumSettingsFile::Save(CSpectrumSettingsFile::PathIn(settings_.Path()), v));
  // Marks the file as still to be read; building the view reads it and clears the flag, so later
  // views in the run do not read it again.
  GetSpectralViewSettings().settingsFilePending = 1;
  FakeAnalysisWindow window(Tones(44100 * 2, 1, 44100), 1, 44100);
  CSpectralViewDlg view(&window, nullptr, settings_.Path());
  EXPECT_EQ(GetSpectralViewSettings().frames, 21);
  EXPECT_EQ(view.Zoom(), 20);
  EXPECT_FALSE(view.MethodFft());
  EXPECT_EQ(GetSpectralViewSettings().settingsFilePending, 0);
}

// The same fixture, for the Find Pattern tests.
class FindPatternDlgTest : public AnalysisDialogsTest {};

TEST_F(FindPatternDlgTest, FirstOpeningShowsNoPatternAndGetChecksTheBlock) {
  FakeAnalysisWindow window(Tones(20000, 1, 22050), 1, 22050);
  analysis_ui::OnFindPattern(&window, nullptr, settings_.Path());
  CFindPatternBaseDlg* dialog = g_pFindPatternDlg;
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->pos().x(), 5);
  EXPECT_EQ(dialog->GetItemText(CFindPatternBaseDlg::kName), "None");
  // With no pattern yet, adding and both searches are disabled.
  for (unsigned id : {CFindPatternBaseDlg::kAdd, CFindPatternBaseDlg::kForward, CFindPatternBaseDlg::kBackward}) {
    EXPECT_FALSE(dialog->GetDlgItem(id)->isEnabled());
  }
  // A second opening while the dialog is up is refused with a message.
  analysis_ui::OnFindPattern(&window, nullptr, settings_.Path());
  ASSERT_EQ(services_.Messages().size(), 1u);
  EXPECT_EQ(services_.Messages()[0].text, "Pattern Find dialog is open.");

  struct Case {
    std::int64_t lo, hi;
    const char* message;
  };
  // Blocks of 49 and 501 frames are refused, while 50 and 500 are taken, and the pattern is hi -
  // lo samples long.
  for (const Case c : {Case{-1, -1, "Select block."}, Case{1000, 1049, "Block too short."},
                       Case{1000, 1501, "Block too long."}, Case{1000, 1050, nullptr}, Case{2000, 2500, nullptr}}) {
    services_.Clear();
    window.selectionLo = c.lo;
    window.selectionHi = c.hi;
    dialog->OnCommand(CFindPatternBaseDlg::kGet);
    if (c.message) {
      ASSERT_EQ(services_.Messages().size(), 1u);
      EXPECT_EQ(services_.Messages()[0].text, c.message);
    } else {
      EXPECT_TRUE(services_.Messages().empty());
      EXPECT_EQ(GetFindPatternState().pattern.size(), static_cast<std::size_t>(c.hi - c.lo));
    }
  }
  // A pattern taken from a block but not yet added is anonymous and can already be searched for.
  EXPECT_EQ(dialog->GetItemText(CFindPatternBaseDlg::kName), "Anonymous");
  EXPECT_TRUE(dialog->GetDlgItem(CFindPatternBaseDlg::kForward)->isEnabled());
}

TEST_F(FindPatternDlgTest, StereoGetAsksForTheChannel) {
  const auto frames = Tones(10000, 2, 44100);
  FakeAnalysisWindow window(frames, 2, 44100);
  analysis_ui::OnFindPattern(&window, nullptr, settings_.Path());
  CFindPatternBaseDlg* dialog = g_pFindPatternDlg;
  window.SelectBlock(100, 200);
  // Answering IDNO takes the second channel: pattern[5] is frame 105, channel 1, of the
  // interleaved data.
  dialog->askChannel = [] { return IDNO; };
  dialog->OnCommand(CFindPatternBaseDlg::kGet);
  ASSERT_EQ(GetFindPatternState().pattern.size(), 100u);
  EXPECT_EQ(GetFindPatternState().pattern[5], frames[2 * 105 + 1]);
  // Cancelling the channel question leaves the earlier pattern in place.
  dialog->askChannel = [] { return IDCANCEL; };
  window.SelectBlock(300, 400);
  dialog->OnCommand(CFindPatternBaseDlg::kGet);
  EXPECT_EQ(GetFindPatternState().pattern[5], frames[2 * 105 + 1]);  // unchanged
}

TEST_F(FindPatternDlgTest, LibraryAddRenameRemoveAndTheDuplicateName) {
  FakeAnalysisWindow window(Tones(20000, 1, 22050), 1, 22050);
  analysis_ui::OnFindPattern(&window, nullptr, settings_.Path());
  CFindPatternBaseDlg* dialog = g_pFindPatternDlg;
  window.SelectBlock(1000, 1100);
  dialog->OnCommand(CFindPatternBaseDlg::kGet);
  std::string answer = "click";
  // The name prompt is replaced by one that answers whatever answer holds at the time of the call.
  dialog->askName = [&answer](bool, const std::string&) { return std::optional<std::string>(answer); };
  dialog->OnCommand(CFindPatternBaseDlg::kAdd);
  EXPECT_EQ(GetFindPatternState().selection, 0);
  EXPECT_EQ(dialog->GetItemText(CFindPatternBaseDlg::kName), "click");
  EXPECT_TRUE(dialog->GetDlgItem(CFindPatternBaseDlg::kRename)->isEnabled());
  // Differs from "click" only in case, and is still refused as a duplicate; the dialog then drops
  // the selection.
  answer = "Click";
  dialog->OnCommand(CFindPatternBaseDlg::kAdd);
  EXPECT_EQ(services_.Messages().back().text, "The pattern with this name already exists.");
  EXPECT_EQ(GetFindPatternState().selection, -1);
  EXPECT_EQ(dialog->GetItemText(CFindPatternBaseDlg::kName), "Anonymous");
  answer = "thump";
  dialog->OnCommand(CFindPatternBaseDlg::kAdd);
  EXPECT_EQ(GetFindPatternState().selection, 1);
  answer = "click";  // renaming to a name another pattern has is accepted
  dialog->OnCommand(CFindPatternBaseDlg::kRename);
  EXPECT_EQ(dialog->Library().Get(1).name, "click");
  // Removing the selected pattern leaves one and clears the selection.
  dialog->OnCommand(CFindPatternBaseDlg::kRemove);
  EXPECT_EQ(dialog->Library().GetCount(), 1);
  EXPECT_EQ(GetFindPatternState().selection, -1);
  // Closing saves the library; the reload from its file shows the one remaining pattern.
  dialog->Close();
  DeleteClosed();
  CFindPatternManager saved;
  ASSERT_TRUE(saved.Load(CFindPatternManager::PathIn(settings_.Path())));
  EXPECT_EQ(saved.GetCount(), 1);
}

TEST_F(FindPatternDlgTest, EscKeepsTheChoicesCloseStoresThemAndFormsSwitchThroughTheWindow) {
  FakeAnalysisWindow window(Tones(20000, 1, 22050), 1, 22050);
  analysis_ui::OnFindPattern(&window, nullptr, settings_.Path());
  CFindPatternBaseDlg* dialog = g_pFindPatternDlg;
  window.SelectBlock(1000, 1100);
  dialog->OnCommand(CFindPatternBaseDlg::kGet);
  dialog->askName = [](bool, const std::string&) { return std::optional<std::string>("click"); };
  dialog->OnCommand(CFindPatternBaseDlg::kAdd);
  auto* shape = qobject_cast<QComboBox*>(dialog->GetDlgItem(CFindPatternBaseDlg::kShape));
  // Changes the shape in the combo; the Esc below is expected to leave the stored shape at 2, not
  // 4.
  shape->setCurrentIndex(4);
  // Choosing in the library takes the pattern, not the accuracy choices.
  auto* library = qobject_cast<QComboBox*>(dialog->GetDlgItem(CFindPatternBaseDlg::kLibrary));
  ASSERT_EQ(library->count(), 1);
  // Choosing a library entry selects that pattern.
  emit library->activated(0);
  EXPECT_EQ(GetFindPatternState().selection, 0);
  dialog->reject();
  DeleteClosed();
  EXPECT_EQ(g_pFindPatternDlg, nullptr);
  EXPECT_EQ(GetFindPatternState().shape, 2);

  analysis_ui::OnFindPattern(&window, nullptr, settings_.Path());
  dialog = g_pFindPatternDlg;
  qobject_cast<QComboBox*>(dialog->GetDlgItem(CFindPatternBaseDlg::kShape))->setCurrentIndex(0);
  window.SelectBlock(1000, 1100);
  dialog->OnCommand(CFindPatternBaseDlg::kGet);
  // Switching form stores the shape chosen (0) and posts one command to the window instead of
  // opening the other form directly.
  dialog->SwitchForm(true);
  DeleteClosed();
  EXPECT_EQ(GetFindPatternState().shape, 0);
  EXPECT_EQ(window.posted, std::vector<unsigned>({40071}));
  // The window answers the posted command: the compact form, with working arrows.
  analysis_ui::OnFindPattern(&window, nullptr, settings_.Path());
  ASSERT_NE(g_pFindPatternDlg, nullptr);
  EXPECT_TRUE(g_pFindPatternDlg->IsCompact());
  EXPECT_TRUE(g_pFindPatternDlg->GetDlgItem(CFindPatternBaseDlg::kForward)->isEnabled());
  g_pFindPatternDlg->Close();
  DeleteClosed();
  // After a close, the next opening still uses the compact form.
  analysis_ui::OnFindPattern(&window, nullptr, settings_.Path());
  EXPECT_TRUE(g_pFindPatternDlg->IsCompact());
}

// A pattern library that is there but cannot be read (past the reader's 256 MiB limit, a
// folder or a named pipe in its place, no read permission) is reported at each opening, since
// each opening reads it again, and it is never written over: closing after a pattern was added
// refuses the save with one message, though the library is saved both when the dialog closes
// and when it is deleted, and the dialog closes all the same. The file keeps its inode, size,
// mode and time; a named pipe is never waited on.
TEST_F(FindPatternDlgTest, AnUnreadableLibraryIsNeverWrittenOverAndItsRefusalIsToldOnce) {
  const std::string path = CFindPatternManager::PathIn(settings_.Path());
  CFindPatternManager theirs;
  const auto samples = Tones(100, 1, 22050);
  theirs.AddPattern("theirs", samples.data(), 100);
  // Runs once for each way the library can be made unreadable; a case that needs another user and
  // cannot get one is skipped with its reason.
  for (const testing_support::UnreadableCase& c : testing_support::UnreadableWholeFileCases()) {
    SCOPED_TRACE(testing_support::UnreadableName(c.kind));
    services_.Clear();
    std::optional<testing_support::OtherUserScope> unprivileged;
    if (!testing_support::MakeUnreadable(c.kind, path, theirs.Encode(), settings_.Path(), unprivileged))
      GTEST_SKIP() << unprivileged->Why();
    // Detects any attempt to wait on the path when it is a named pipe.
    testing_support::PipeWaitGuard guard(path);
    // Inode, size, mode and time before the openings, compared again at the end.
    const testing_support::FileIdentity before = testing_support::IdentityOf(path);
    FakeAnalysisWindow window(Tones(20000, 1, 22050), 1, 22050);
    // Two openings, since each one reads the library again and must report it again.
    for (int opening = 0; opening < 2; ++opening) {
      analysis_ui::OnFindPattern(&window, nullptr, settings_.Path());
      CFindPatternBaseDlg* dialog = g_pFindPatternDlg;
      ASSERT_NE(dialog, nullptr);
      // Nothing can be read, so the library starts empty.
      EXPECT_EQ(dialog->Library().GetCount(), 0);
      window.SelectBlock(1000, 1100);
      dialog->OnCommand(CFindPatternBaseDlg::kGet);
      dialog->askName = [](bool, const std::string&) { return std::optional<std::string>("click"); };
      dialog->OnCommand(CFindPatternBaseDlg::kAdd);
      EXPECT_EQ(dialog->Library().GetCount(), 1);
      dialog->Close();
      DeleteClosed();
      EXPECT_EQ(g_pFindPatternDlg, nullptr);
    }
    // Ends the other-user scope before the results are checked.
    unprivileged.reset();
    EXPECT_FALSE(guard.Waited());
    // Each opening: its report, then the refused save once.
    ASSERT_EQ(services_.Messages().size(), 4u);
    for (const std::size_t opening : {0u, 2u}) {
      const std::string& text = services_.Messages()[opening].text;
      EXPECT_NE(text.find(path + " cannot be read " + c.reason), std::string::npos) << text;
      const std::string& refusal = services_.Messages()[opening + 1].text;
      // rfind at position 0 equals 0 only when the refusal text starts with this prefix.
      EXPECT_EQ(refusal.rfind("Nothing was saved: " + path + " cannot be read " + c.reason, 0), 0u) << refusal;
    }
    EXPECT_EQ(testing_support::IdentityOf(path), before);
  }
  // remove_all, because in some cases the path is a folder.
  std::filesystem::remove_all(path);
}

TEST_F(FindPatternDlgTest, ArrowsSearchTheTargetAndAClosedTargetIsDropped) {
  auto samples = Tones(30000, 1, 22050);
  FakeAnalysisWindow window(samples, 1, 22050);
  analysis_ui::OnFindPattern(&window, nullptr, settings_.Path());
  CFindPatternBaseDlg* dialog = g_pFindPatternDlg;
  window.SelectBlock(1000, 1200);
  dialog->OnCommand(CFindPatternBaseDlg::kGet);
  window.cursor = 1200;  // at the block's larger end: its own copy is skipped
  dialog->OnCommand(CFindPatternBaseDlg::kForward);
  // The search finds a later copy and selects it at the pattern's length.
  EXPECT_GT(window.cursor, 1200);
  EXPECT_EQ(window.selectionHi - window.selectionLo, 200);
  // Closing the target window drops it, and a later search does nothing.
  analysis_ui::AnalysisWindowClosing(&window);
  EXPECT_EQ(dialog->Target(), nullptr);
  const std::int64_t cursor = window.cursor;
  dialog->OnCommand(CFindPatternBaseDlg::kForward);
  EXPECT_EQ(window.cursor, cursor);
  FakeAnalysisWindow other(samples, 1, 22050);
  // UpdateFindPatternView makes the other window, with its own resolution, the new target.
  other.resolution = 40;
  analysis_ui::UpdateFindPatternView(&other);
  EXPECT_EQ(dialog->Target(), &other);
}

}  // namespace
