// The wave window on generated soundfiles: opening through the frame, the envelope it draws,
// position texts, mapping, resolution, scroll ranges and the amplitude band.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPaintEvent>
#include <QRegion>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/FileApi.h"
#include "platform/StringTable.h"
#include "platform/UserServices.h"
#include "shell/common/MenuSet.h"
#include "shell/common/SyncTable.h"
#include "shell/dialogs/SoundInfoDlg.h"
#include "shell/frame/MainMDIFrame.h"
#include "shell/frame/PositionStrip.h"
#include "shell/frame/SoundWindowFactory.h"
#include "shell/wavewnd/FileInfoDlg.h"
#include "shell/wavewnd/WavePlayback.h"
#include "shell/wavewnd/WaveWnd.h"
#include "storage/DetFile.h"
#include "storage/GroupFile.h"
#include "storage/SoundInfo.h"
#include "tests/shell/FakeSoundWindow.h"
#include "tests/support/TestFiles.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/DeleteFileDlg.h"
#include "ui/DialogTemplate.h"
#include "ui/MainToolBar.h"
#include "ui/MyCheckBox.h"
#include "ui/SpinControl.h"

namespace {

using testing_support::Bytes;

// Frames of 16-bit samples, channels interleaved.
Bytes Samples16(const std::vector<std::int16_t>& values) {
  Bytes out;
  for (std::int16_t v : values) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
  }
  return out;
}

// Makes wave windows whose RAW conversion is told to succeed or fail (the conversion itself
// is tested in WaveWndRegisterTest) and counts the conversions asked for.
class TestWaveFactory : public CSoundWindowFactory {
 public:
  std::unique_ptr<ISoundWindow> NewWaveWindow(const std::string& path) override {
    return std::make_unique<Wave>(path, *this);
  }
  bool conversionSucceeds = false;
  int conversions = 0;

 private:
  class Wave : public CWaveWnd {
   public:
    Wave(const std::string& path, TestWaveFactory& factory) : CWaveWnd(path), factory_(factory) {}

   protected:
    bool ConvertRawToWave() override {
      ++factory_.conversions;
      return factory_.conversionSucceeds;
    }

   private:
    TestWaveFactory& factory_;
  };
};

class WaveWndTest : public ::testing::Test {
 protected:
  WaveWndTest() {
    ui_test::EnsureApp();
    frame = std::make_unique<CMainMDIFrame>(factory, dir.File("settings"));
    frame->Initialize();
    frame->resize(1000, 600);
  }
  ~WaveWndTest() override { frame.reset(); }

  std::string WriteWav(const std::string& name, int channels, const std::vector<std::int16_t>& values,
                       std::uint32_t rate = 44100) {
    const std::string path = dir.File(name);
    testing_support::WriteFileBytes(
        path, testing_support::WavBuilder().Format(channels, 16, rate).Data(Samples16(values)).Build());
    return path;
  }

  CWaveWnd* Open(const std::string& path) { return shell_test::OpenWaveWindow(*frame, path); }

  testing_support::TempDir dir;
  plat::RecordingUserServices user;
  TestWaveFactory factory;
  std::unique_ptr<CMainMDIFrame> frame;
};

TEST(WaveWndFormat, PositionTexts) {
  struct Case {
    std::int64_t pos;
    int rate;
    int mode;
    const char* text;
  };
  const Case cases[] = {
      {3723500, 1000, 1, "1:02:03.500"},
      {500, 1000, 1, "0.500"},
      {62100, 1000, 1, "01:02.100"},
      // An exact tenth must not print as .099.
      {4410, 44100, 1, "0.100"},
      {1323, 13230, 1, "0.100"},
      // Three hours at 44.1 kHz: the position times 1000 needs 64 bits.
      {476280000, 44100, 1, "3:00:00.000"},
      {123, 44100, 0, "123"},
      {123, 44100, 2, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CSoundWnd::FormatPositionText(c.pos, c.rate, c.mode), c.text) << c.pos << " at " << c.rate;
  }
}

TEST_F(WaveWndTest, OpensThroughTheFrameAndCachesTheEnvelope) {
  std::vector<std::int16_t> values;
  for (int i = 0; i < 20000; ++i) {
    values.push_back(static_cast<std::int16_t>((i / 50) % 2 ? 12000 : -9000));  // left: square wave
    values.push_back(static_cast<std::int16_t>(i % 7 * 100));                   // right: small ramp
  }
  const std::string path = WriteWav("st.wav", 2, values);
  CWaveWnd* wave = Open(path);
  ASSERT_NE(wave, nullptr);
  EXPECT_EQ(wave->GetKind(), 'W');
  EXPECT_TRUE(wave->IsStereo());
  EXPECT_EQ(wave->GetLength(), 20000);
  EXPECT_EQ(frame->ActiveSoundWindow(), wave);

  wave->SetResolution(30);
  ASSERT_GT(wave->GetColumnCount(), 100);
  wave->SetDisplayStart(3000, 0);
  CWaveFile reference;
  ASSERT_TRUE(reference.Open(path, OF_READ));
  const int columns = 100;
  std::vector<std::int16_t> mins(columns * 2), maxs(columns * 2);
  ASSERT_EQ(reference.ReadEnvelope(wave->GetDisplayStart(), columns, 30, mins.data(), maxs.data(), 0),
            columns);
  for (int column : {0, 1, 17, 50, 99}) {
    for (int channel : {0, 1}) {
      EXPECT_EQ(wave->CachedMin(column, channel), mins[static_cast<std::size_t>(column * 2 + channel)]);
      EXPECT_EQ(wave->CachedMax(column, channel), maxs[static_cast<std::size_t>(column * 2 + channel)]);
    }
  }
}

// The in-window toolbar keeps the program's window colours over a plot of any colour: its
// texts were once drawn in the plot's black on the plot's black.
TEST_F(WaveWndTest, TheInWindowToolbarStaysReadableOverThePlotColour) {
  CWaveWnd* wave = Open(WriteWav("t.wav", 1, std::vector<std::int16_t>(4000, 0)));
  ASSERT_NE(wave, nullptr);
  ASSERT_NE(wave->ToolBar(), nullptr);
  wave->ApplyColours();
  const QImage image = wave->ToolBar()->grab().toImage();
  const QColor background = image.pixelColor(1, 1);
  EXPECT_EQ(background, QApplication::palette().color(QPalette::Window));
  EXPECT_NE(background, wave->ToolBar()->parentWidget()->palette().color(QPalette::Window));
}

// A soundfile of another format opened through the frame says what is wrong with which
// file, and no window shows its bytes as samples.
TEST_F(WaveWndTest, AFileThatIsNotPcmIsRefusedNamingTheFileAndItsFormat) {
  const std::string path = dir.File("float.wav");
  testing_support::WriteFileBytes(
      path, testing_support::WavBuilder().RawFormat(3, 1, 44100, 4, 32).Data(testing_support::Bytes(400, 0x3F)).Build());
  CWaveWnd* wave = Open(path);
  ASSERT_FALSE(user.Messages().empty());
  EXPECT_EQ(user.Messages()[0].text, "Couldn't read the header of the file\n" + path +
                                         ": format tag 3 (IEEE float): Sonrest reads PCM");
  EXPECT_EQ(wave, nullptr);
  EXPECT_EQ(user.Messages().size(), 1u);
}

TEST_F(WaveWndTest, DrawsTheWaveformWhereTheSignalIs) {
  // A mono file at a constant half of full scale: the trace is a line at that height.
  CWaveWnd* wave = Open(WriteWav("dc.wav", 1, std::vector<std::int16_t>(50000, 16384)));
  ASSERT_NE(wave, nullptr);
  wave->SetResolution(10);
  QImage image(wave->ClientWidth(), wave->ClientHeight(), QImage::Format_RGB32);
  image.fill(Qt::red);
  QPainter painter(&image);
  wave->Render(painter);
  painter.end();
  const int h = wave->ClientHeight() - CSoundWnd::kBottomMargin;
  const int y = h - static_cast<int>((16384LL + 32768) * h / 65535);
  const QRgb foreground = qRgb(255, 255, 255);
  for (int x : {CSoundWnd::kLeftMargin + 5, CSoundWnd::kLeftMargin + 150}) {
    EXPECT_EQ(image.pixel(x, y), foreground) << x;
    // Well above and below the trace only the background shows.
    EXPECT_EQ(image.pixel(x, y - 20), qRgb(0, 0, 0)) << x;
    EXPECT_EQ(image.pixel(x, h - 20), qRgb(0, 0, 0)) << x;
  }
}

TEST_F(WaveWndTest, MappingResolutionAndScrollRanges) {
  CWaveWnd* wave = Open(WriteWav("long.wav", 1, std::vector<std::int16_t>(200000, 0)));
  ASSERT_NE(wave, nullptr);
  wave->SetResolution(0);
  EXPECT_EQ(wave->GetResolution(), 1);
  wave->SetResolution(40000);
  EXPECT_EQ(wave->GetResolution(), 32768);

  wave->SetResolution(10);
  wave->SetDisplayStart(1000, 0);
  EXPECT_EQ(wave->PosToPixel(1000), CSoundWnd::kLeftMargin);
  EXPECT_EQ(wave->PixelToPos(CSoundWnd::kLeftMargin + 3), 1030);
  EXPECT_EQ(wave->PixelToPos(0), 1000 - 800);
  EXPECT_EQ(wave->PixelToPos(100000), 199999);
  EXPECT_TRUE(wave->IsPosVisible(1000));
  EXPECT_FALSE(wave->IsPosVisible(990));
  EXPECT_GT(wave->GetScrollMaximum(), 0);

  // The start never leaves more than 20 columns past the end of the file.
  wave->SetDisplayStart(0, 2);
  EXPECT_EQ(wave->GetDisplayStart(), 200000 - 10 * (wave->GetColumnCount() - 20));

  // A file shorter than a page has no scrolling and starts at 0.
  CWaveWnd* shortWave = Open(WriteWav("short.wav", 1, std::vector<std::int16_t>(300, 0)));
  ASSERT_NE(shortWave, nullptr);
  shortWave->SetDisplayStart(100, 0);
  shortWave->UpdateScrollRanges();
  EXPECT_EQ(shortWave->GetScrollMaximum(), 0);
  EXPECT_EQ(shortWave->GetDisplayStart(), 0);
}

TEST_F(WaveWndTest, MultiplierKeepsTheBandInsideTheRange) {
  CWaveWnd* wave = Open(WriteWav("m.wav", 1, std::vector<std::int16_t>(1000, 0)));
  ASSERT_NE(wave, nullptr);
  EXPECT_EQ(wave->GetMultiplier(), 1);
  EXPECT_EQ(wave->SetMultiplier(1), -1);
  EXPECT_EQ(wave->SetMultiplier(2), 65536);
  EXPECT_EQ(wave->GetVisibleBottom(), -16384);
  EXPECT_EQ(wave->GetVisibleTop(), 16384);
  EXPECT_EQ(wave->SetMultiplier(100000), 32768);  // the span stops at 512
  EXPECT_EQ(wave->GetMultiplier(), 128);
  EXPECT_EQ(wave->SetMultiplier(0), 512);
  EXPECT_EQ(wave->GetVisibleBottom(), -32768);
  EXPECT_EQ(wave->GetVisibleTop(), 32767);
}

TEST_F(WaveWndTest, CursorSnapsAndStaysInsideTheFile) {
  CWaveWnd* wave = Open(WriteWav("c.wav", 1, std::vector<std::int16_t>(100000, 0)));
  ASSERT_NE(wave, nullptr);
  wave->SetCursorPos(500000, true, true, true);
  EXPECT_EQ(wave->GetCursor(), 99999);
  wave->SetCursorPos(-5, true, true, true);
  EXPECT_EQ(wave->GetCursor(), 0);
  wave->SetResolution(100);
  wave->SetCursorPos(1234, true, true, true);
  EXPECT_EQ(wave->GetCursor(), 1200);
  // A cursor moved out of view scrolls the display to it.
  wave->SetCursorPos(90000, true, true, false);
  EXPECT_TRUE(wave->IsPosVisible(90000));
  // Resolution keys keep the cursor in its column.
  const int column = wave->PosToPixel(90000);
  wave->OnKeyDownWnd(Qt::Key_PageDown, Qt::NoModifier);
  EXPECT_EQ(wave->GetResolution(), 50);
  EXPECT_EQ(wave->PosToPixel(90000), column);
}

TEST_F(WaveWndTest, ShiftKeysSelectFromTheRunsStart) {
  CWaveWnd* wave = Open(WriteWav("k.wav", 1, std::vector<std::int16_t>(5000, 0)));
  ASSERT_NE(wave, nullptr);
  wave->SetCursorPos(10, true, true, true);
  for (int i = 0; i < 3; ++i) wave->OnKeyDownWnd(Qt::Key_Right, Qt::ShiftModifier);
  std::int64_t lo = 0;
  std::int64_t hi = 0;
  wave->GetSelection(lo, hi);
  EXPECT_EQ(lo, 10);
  EXPECT_EQ(hi, 13);
  wave->OnKeyDownWnd(Qt::Key_Left, Qt::NoModifier);
  EXPECT_EQ(wave->GetCursor(), 12);
  wave->OnKeyDownWnd(Qt::Key_Right, Qt::ShiftModifier);
  wave->GetSelection(lo, hi);
  EXPECT_EQ(lo, 12);
  EXPECT_EQ(hi, 13);
  // Ctrl moves ten steps.
  wave->OnKeyDownWnd(Qt::Key_Right, Qt::ControlModifier);
  EXPECT_EQ(wave->GetCursor(), 23);
}

TEST_F(WaveWndTest, MouseSelectsAndAClickLeavesNoSelection) {
  frame->Settings().ctrlSelectsBlocks = 0;  // a plain click selects
  CWaveWnd* wave = Open(WriteWav("ms.wav", 1, std::vector<std::int16_t>(5000, 0)));
  ASSERT_NE(wave, nullptr);
  wave->SetResolution(2);
  const int x0 = CSoundWnd::kLeftMargin + 10;
  wave->OnLButtonDown(x0, 50, Qt::NoModifier);
  wave->OnMouseMove(x0 + 40, 50);
  wave->OnLButtonUp(x0 + 40, 50);
  std::int64_t lo = 0;
  std::int64_t hi = 0;
  wave->GetSelection(lo, hi);
  EXPECT_EQ(lo, 20);
  EXPECT_EQ(hi, 100);
  EXPECT_EQ(wave->GetCursor(), 100);

  wave->OnLButtonDown(x0 + 5, 50, Qt::NoModifier);
  wave->OnLButtonUp(x0 + 5, 50);
  EXPECT_FALSE(wave->IsSelectionShown());
  EXPECT_EQ(wave->GetCursor(), 30);

  // With Ctrl selecting, a plain drag only moves the cursor.
  frame->Settings().ctrlSelectsBlocks = 1;
  wave->OnLButtonDown(x0, 50, Qt::NoModifier);
  wave->OnMouseMove(x0 + 40, 50);
  wave->OnLButtonUp(x0 + 40, 50);
  EXPECT_FALSE(wave->IsSelectionShown());
}

TEST_F(WaveWndTest, DraggingLeftOfThePlotKeepsScrollingUntilRelease) {
  frame->Settings().ctrlSelectsBlocks = 0;
  CWaveWnd* wave = Open(WriteWav("as.wav", 1, std::vector<std::int16_t>(200000, 0)));
  ASSERT_NE(wave, nullptr);
  wave->SetDisplayStart(100000, 0);
  const std::int64_t start = wave->GetDisplayStart();
  const int x0 = CSoundWnd::kLeftMargin + 300;
  wave->OnLButtonDown(x0, 50, Qt::NoModifier);
  const std::int64_t anchor = wave->GetCursor();
  wave->OnMouseMove(10, 50);  // left of the plot: the view scrolls and the timer runs
  EXPECT_TRUE(wave->IsAutoScrolling());
  const std::int64_t afterMove = wave->GetDisplayStart();
  EXPECT_LT(afterMove, start);
  wave->OnAutoScrollTimer();  // a tick with the mouse still outside scrolls on
  EXPECT_LT(wave->GetDisplayStart(), afterMove);
  std::int64_t lo = 0;
  std::int64_t hi = 0;
  wave->GetSelection(lo, hi);
  EXPECT_EQ(hi, anchor);
  EXPECT_EQ(lo, wave->GetCursor());
  wave->OnLButtonUp(10, 50);
  EXPECT_FALSE(wave->IsAutoScrolling());

  // Coming back over the plot stops the timer at its next tick.
  wave->OnLButtonDown(x0, 50, Qt::NoModifier);
  wave->OnMouseMove(10, 50);
  wave->OnMouseMove(x0, 50);
  wave->OnAutoScrollTimer();
  EXPECT_FALSE(wave->IsAutoScrolling());
  wave->OnLButtonUp(x0, 50);
}

TEST_F(WaveWndTest, EitherEdgeOfTheSelectionCanBeDragged) {
  CWaveWnd* wave = Open(WriteWav("edge.wav", 1, std::vector<std::int16_t>(5000, 0)));
  ASSERT_NE(wave, nullptr);
  wave->SelectRange(100, 300);
  std::int64_t lo = 0;
  std::int64_t hi = 0;
  // The end edge: grabbed within 4 pixels and dragged outwards.
  wave->OnMouseMove(wave->PosToPixel(300) + 3, 50);
  EXPECT_EQ(wave->EdgeMode(), 2);
  wave->OnLButtonDown(wave->PosToPixel(300) + 3, 50, Qt::NoModifier);
  wave->OnMouseMove(wave->PosToPixel(400), 50);
  wave->OnLButtonUp(wave->PosToPixel(400), 50);
  wave->GetSelection(lo, hi);
  EXPECT_EQ(lo, 100);
  EXPECT_EQ(hi, 400);
  // The anchor edge, dragged past nothing but to the left.
  wave->OnMouseMove(wave->PosToPixel(100) - 2, 50);
  EXPECT_EQ(wave->EdgeMode(), 1);
  wave->OnLButtonDown(wave->PosToPixel(100) - 2, 50, Qt::NoModifier);
  wave->OnMouseMove(wave->PosToPixel(50), 50);
  wave->OnLButtonUp(wave->PosToPixel(50), 50);
  wave->GetSelection(lo, hi);
  EXPECT_EQ(lo, 50);
  EXPECT_EQ(hi, 400);
  // Away from both edges the mode ends.
  wave->OnMouseMove(wave->PosToPixel(250), 50);
  EXPECT_EQ(wave->EdgeMode(), 0);
}

TEST_F(WaveWndTest, BlockEdgeMovesTheCursorToAnEnd) {
  CWaveWnd* wave = Open(WriteWav("e.wav", 1, std::vector<std::int16_t>(5000, 0)));
  ASSERT_NE(wave, nullptr);
  wave->SelectRange(500, 200);
  wave->SetBlockEdge(0);
  EXPECT_EQ(wave->GetCursor(), 200);
  // The next Shift move keeps 500 fixed.
  wave->OnKeyDownWnd(Qt::Key_Right, Qt::ShiftModifier);
  std::int64_t lo = 0;
  std::int64_t hi = 0;
  wave->GetSelection(lo, hi);
  EXPECT_EQ(lo, 201);
  EXPECT_EQ(hi, 500);
  // A range past the end is cut to the file; one wholly past it clears the selection.
  wave->SelectRange(4000, 9000);
  wave->GetSelection(lo, hi);
  EXPECT_EQ(hi, 4999);
  wave->SelectRange(6000, 9000);
  EXPECT_FALSE(wave->IsSelectionShown());
}

TEST_F(WaveWndTest, GroupSavesAndRestoresTwoWindows) {
  std::vector<std::int16_t> stereo(2 * 30000, 100);
  const std::string a = WriteWav("ga.wav", 2, stereo);
  const std::string b = WriteWav("gb.wav", 1, std::vector<std::int16_t>(40000, 0));
  CWaveWnd* wa = Open(a);
  CWaveWnd* wb = Open(b);
  ASSERT_TRUE(wa && wb);
  // The two windows are set up apart; the group keeps Full synchronisation, and restoring it
  // must synchronise nothing.
  frame->Settings().syncSet = 0x4000;
  wa->SetResolution(20);
  wa->SetCursorPos(4000, true, true, true);
  wa->SelectRange(3000, 5000);
  wa->SetMultiplier(4);
  wa->SetShownChannel(2);
  wb->SetResolution(7);
  wb->SetCursorPos(123, true, true, false);
  frame->Settings().syncSet = 0x8000;
  const std::string group = dir.File("two.sqb");
  ASSERT_TRUE(frame->WriteGroupFile(group));

  for (ISoundWindow* window : frame->CollectSoundWindows()) window->SubWindow()->close();
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_TRUE(frame->CollectSoundWindows().empty());

  ASSERT_TRUE(frame->ReadGroupFile(group));
  auto* ra = dynamic_cast<CWaveWnd*>(frame->FindWindowByPath(a));
  auto* rb = dynamic_cast<CWaveWnd*>(frame->FindWindowByPath(b));
  ASSERT_TRUE(ra && rb);
  EXPECT_EQ(ra->GetResolution(), 20);
  EXPECT_EQ(ra->GetCursor(), 4000);
  std::int64_t lo = 0;
  std::int64_t hi = 0;
  ra->GetSelection(lo, hi);
  EXPECT_EQ(lo, 3000);
  EXPECT_EQ(hi, 5000);
  EXPECT_EQ(ra->GetMultiplier(), 4);
  EXPECT_EQ(ra->GetShownChannel(), 2);
  EXPECT_EQ(rb->GetResolution(), 7);
  EXPECT_EQ(rb->GetCursor(), 123);
  EXPECT_FALSE(rb->IsSelectionShown());
}

// Without Full synchronisation a window keeps its own last play command: a group brings back
// Play mix, while a record naming a command that is no play (repeat, Loop, Play paste buffer)
// leaves the window on the program's last play command.
TEST_F(WaveWndTest, AGroupBringsBackTheLastPlayCommandOnlyWhenItPlays) {
  const std::string path = WriteWav("play.wav", 1, std::vector<std::int16_t>(40000, 0));
  struct Case {
    unsigned saved;
    unsigned expected;
  };
  for (const Case c :
       {Case{40057, 40057}, Case{1003, 1003}, Case{209, 1002}, Case{40036, 1002}, Case{208, 1002}}) {
    SCOPED_TRACE(c.saved);
    CWaveWnd* wave = Open(path);
    ASSERT_NE(wave, nullptr);
    frame->Settings().syncSet = 0x0001;  // the cursor only
    wave->SetPlayCommand(c.saved);
    const std::string group = dir.File("play.sqb");
    ASSERT_TRUE(frame->WriteGroupFile(group));
    wave->SubWindow()->close();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(frame->CollectSoundWindows().empty());
    // Another window played something else in the meantime.
    PlayGlobals().lastPlayCommand = 1002;
    ASSERT_TRUE(frame->ReadGroupFile(group));
    ASSERT_FALSE(frame->IsSyncItemOn(kSyncItemFull));
    auto* reopened = dynamic_cast<CWaveWnd*>(frame->FindWindowByPath(path));
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->GetPlayCommand(), c.expected);
    reopened->SubWindow()->close();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  PlayGlobals() = {};
}

TEST_F(WaveWndTest, TheScrollBarFollowsTheViewAGroupRestoresOrCodeSets) {
  // A minute at 44.1 kHz seen at 1/1000, its view moved well into the file, then one arrow
  // step: the view moves on to the next step, never back towards the file's start.
  const std::string path = WriteWav("scroll.wav", 1, std::vector<std::int16_t>(60 * 44100, 0));
  const std::int64_t shown = 524790;  // 11.9 s, not on a scroll step
  const auto horizontalBar = [](CWaveWnd* window) -> QScrollBar* {
    for (QScrollBar* bar : window->findChildren<QScrollBar*>()) {
      if (bar->orientation() == Qt::Horizontal) return bar;
    }
    return nullptr;
  };
  struct Case {
    const char* how;
    std::function<CWaveWnd*(CWaveWnd*)> show;  // moves the view to `shown`, answers the window
  };
  const Case cases[] = {
      {"group restore",
       [&](CWaveWnd* wave) -> CWaveWnd* {
         wave->SetDisplayStart(shown, 0);
         const std::string group = dir.File("scroll.sqb");
         if (!frame->WriteGroupFile(group)) return nullptr;
         wave->SubWindow()->close();
         QCoreApplication::processEvents();
         QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
         if (!frame->ReadGroupFile(group)) return nullptr;
         return dynamic_cast<CWaveWnd*>(frame->FindWindowByPath(path));
       }},
      // As the window synchronisation and the group reader set it.
      {"display start set by code",
       [&](CWaveWnd* wave) {
         wave->SetDisplayStart(shown, 0);
         return wave;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    CWaveWnd* wave = Open(path);
    ASSERT_NE(wave, nullptr);
    wave->SetResolution(1000);
    CWaveWnd* view = c.show(wave);
    ASSERT_NE(view, nullptr);
    QScrollBar* bar = horizontalBar(view);
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(view->GetDisplayStart(), shown);
    const std::int64_t unit = view->GetScrollUnit();
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), view->GetScrollMaximum());
    EXPECT_EQ(bar->value(), shown / unit);

    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(view->GetDisplayStart(), (shown / unit + 1) * unit);
    EXPECT_EQ(bar->value(), shown / unit + 1);
    bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(view->GetDisplayStart(), shown / unit * unit);
    view->SubWindow()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// Collects the areas a widget is asked to paint.
class PaintRecorder : public QObject {
 public:
  explicit PaintRecorder(QWidget* widget) { widget->installEventFilter(this); }
  QRegion painted;
  int paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      painted += static_cast<QPaintEvent*>(event)->region();
      ++paints;
    }
    return false;
  }
};

TEST_F(WaveWndTest, TheCursorLineRepaintsOnlyTheColumnsItLeavesAndEnters) {
  std::vector<std::int16_t> values;
  for (int i = 0; i < 200000; ++i) values.push_back(static_cast<std::int16_t>((i % 400) * 100 - 20000));
  CWaveWnd* wave = Open(WriteWav("line.wav", 1, values));
  ASSERT_NE(wave, nullptr);
  frame->show();
  wave->SetResolution(10);
  wave->SelectRange(1500, 2500);  // the XOR selection must come out the same
  wave->SetCursorPos(1000, true, false, true);
  QWidget* client = wave->ToolBar()->parentWidget();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
  QCoreApplication::processEvents();
  const int lineHeight = wave->ClientHeight() - CSoundWnd::kBottomMargin - 2;
  const auto column = [&](std::int64_t pos) { return QRegion(wave->PosToPixel(pos), 1, 1, lineHeight); };
  const QRegion whole(0, 0, wave->ClientWidth(), wave->ClientHeight());
  struct Case {
    const char* how;
    std::int64_t to;
    bool scroll;
    std::function<QRegion(std::int64_t from)> expected;
  };
  const std::int64_t far = 150000;
  const Case cases[] = {
      {"five columns on", 1050, false, [&](std::int64_t from) { return column(from) + column(1050); }},
      {"into the selection", 2000, false, [&](std::int64_t from) { return column(from) + column(2000); }},
      {"within its column", 2003, false, [](std::int64_t) { return QRegion(); }},
      {"off the plot", far, false, [&](std::int64_t from) { return column(from); }},
      {"still off the plot", far + 500, false, [](std::int64_t) { return QRegion(); }},
      {"back onto it", 3000, false, [&](std::int64_t) { return column(3000); }},
      {"far off, scrolling", far, true, [&](std::int64_t) { return whole; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    const std::int64_t from = wave->GetCursor();
    PaintRecorder recorder(client);
    wave->SetCursorPos(c.to, true, c.scroll, true);
    QCoreApplication::processEvents();
    // A whole repaint leaves out the in-window toolbar, which paints itself.
    EXPECT_EQ(c.scroll ? recorder.painted + wave->ToolBar()->geometry() : recorder.painted, c.expected(from));
    if (c.expected(from).isEmpty()) {
      EXPECT_EQ(recorder.paints, 0);
    }
  }

  // What the screen shows after those moves is what drawing the whole window gives.
  wave->SetResolution(10);
  wave->SetDisplayStart(0, 0);
  wave->SetCursorPos(1000, true, false, true);
  QCoreApplication::processEvents();
  for (std::int64_t pos : {1010, 1700, 1710, 2600, 2590, 900}) {
    wave->SetCursorPos(pos, true, false, true);
    QCoreApplication::processEvents();
  }
  const QPoint at = client->mapTo(frame.get(), QPoint(0, 0));
  const QImage shown =
      frame->screen()->grabWindow(frame->winId(), at.x(), at.y(), wave->ClientWidth(), wave->ClientHeight())
          .toImage()
          .convertToFormat(QImage::Format_RGB32);
  QImage drawn(wave->ClientWidth(), wave->ClientHeight(), QImage::Format_RGB32);
  QPainter painter(&drawn);
  wave->Render(painter);
  painter.end();
  ASSERT_EQ(shown.size(), drawn.size());
  // The in-window toolbar and the role indicators are child widgets over the plot: compared
  // without them.
  QRegion children;
  for (QWidget* child : client->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (child->isVisible()) children += child->geometry();
  }
  int differing = 0;
  for (int y = 0; y < drawn.height(); ++y) {
    for (int x = 0; x < drawn.width(); ++x) {
      if (!children.contains(QPoint(x, y)) && shown.pixel(x, y) != drawn.pixel(x, y)) ++differing;
    }
  }
  EXPECT_EQ(differing, 0);

  // The position strip redraws only its cursor tick's columns too, and shows what a whole
  // redraw of it gives.
  CPositionStrip* strip = CPositionStrip::Of(*frame);
  ASSERT_NE(strip, nullptr);
  QCoreApplication::processEvents();
  PaintRecorder stripPaints(strip);
  // As the playback moves it.
  for (std::int64_t pos : {20000, 150000, 150500}) {
    strip->SetCursor(pos);
    QCoreApplication::processEvents();
  }
  // At most the two columns of each move.
  int paintedColumns = 0;
  for (const QRect& r : stripPaints.painted) paintedColumns += r.width();
  EXPECT_GT(paintedColumns, 0);
  EXPECT_LE(paintedColumns, 6);
  const QPoint stripAt = strip->mapTo(frame.get(), QPoint(0, 0));
  const QImage stripShown = frame->screen()
                                ->grabWindow(frame->winId(), stripAt.x(), stripAt.y(), strip->width(), strip->height())
                                .toImage()
                                .convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(stripShown, strip->grab().toImage().convertToFormat(QImage::Format_RGB32));
}

TEST_F(WaveWndTest, GroupKeepsEachWindowsInfoToolBarShownOrHidden) {
  const std::string a = WriteWav("ta.wav", 1, std::vector<std::int16_t>(3000, 0));
  const std::string b = WriteWav("tb.wav", 2, std::vector<std::int16_t>(2 * 3000, 0));
  CWaveWnd* wa = Open(a);
  CWaveWnd* wb = Open(b);
  ASSERT_TRUE(wa && wb);
  frame->ActivateWindow(wa);
  ASSERT_EQ(frame->ActiveSoundWindow(), wa);
  frame->Settings().syncSet = 0x4000;  // no synchronisation: the other toolbar stays
  frame->OnCommand(1205);  // Info: the first window's toolbar goes
  ASSERT_FALSE(wa->IsToolBarVisible());
  ASSERT_TRUE(wb->IsToolBarVisible());
  // The flag is the record's i16 at offset 324.
  for (auto [window, shown] : {std::pair{wa, 0}, std::pair{wb, 1}}) {
    GroupWindowRecord record;
    ASSERT_TRUE(window->SaveState(record));
    ASSERT_GT(record.state.size(), 325u);
    EXPECT_EQ(record.state[324] | record.state[325] << 8, shown) << window->GetPathName();
  }
  const std::string group = dir.File("bars.sqb");
  ASSERT_TRUE(frame->WriteGroupFile(group));
  for (ISoundWindow* window : frame->CollectSoundWindows()) window->SubWindow()->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
  ASSERT_TRUE(frame->CollectSoundWindows().empty());

  ASSERT_TRUE(frame->ReadGroupFile(group));
  auto* ra = dynamic_cast<CWaveWnd*>(frame->FindWindowByPath(a));
  auto* rb = dynamic_cast<CWaveWnd*>(frame->FindWindowByPath(b));
  ASSERT_TRUE(ra && rb);
  QCoreApplication::processEvents();
  EXPECT_FALSE(ra->IsToolBarVisible());
  ASSERT_NE(ra->ToolBar(), nullptr);
  EXPECT_FALSE(ra->ToolBar()->isVisible());
  EXPECT_TRUE(rb->IsToolBarVisible());
  ASSERT_NE(rb->ToolBar(), nullptr);
  EXPECT_TRUE(rb->ToolBar()->isVisible());
  // Info brings the hidden one back.
  frame->ActivateWindow(ra);
  frame->OnCommand(1205);
  EXPECT_TRUE(ra->ToolBar()->isVisible());
}

TEST_F(WaveWndTest, PositionStripFollowsAndDrivesTheActiveWindow) {
  CPositionStrip* strip = CPositionStrip::Of(*frame);
  ASSERT_NE(strip, nullptr);
  frame->show();
  CWaveWnd* wave = Open(WriteWav("ps.wav", 1, std::vector<std::int16_t>(100000, 0)));
  ASSERT_NE(wave, nullptr);
  frame->OnActiveChildChanged(wave);
  EXPECT_EQ(strip->RangeEnd(), 99999);
  EXPECT_TRUE(strip->IsVisibleShown());
  ASSERT_GT(strip->width(), 100);

  // A left click at the left edge puts the cursor on 0; one in the middle near the middle.
  wave->SetCursorPos(50000, true, true, true);
  QTest::mouseClick(strip, Qt::LeftButton, Qt::NoModifier, QPoint(0, 7));
  EXPECT_EQ(wave->GetCursor(), 0);
  QTest::mouseClick(strip, Qt::LeftButton, Qt::NoModifier, QPoint(strip->width() / 2, 7));
  EXPECT_NEAR(static_cast<double>(wave->GetCursor()), 50000.0, 1000.0);
  EXPECT_TRUE(wave->IsPosVisible(wave->GetCursor()));

  // A right drag either way selects the same range in the window.
  const int x1 = strip->width() / 4;
  const int x2 = strip->width() / 2;
  std::int64_t lo1 = 0, hi1 = 0, lo2 = 0, hi2 = 0;
  QTest::mousePress(strip, Qt::RightButton, Qt::NoModifier, QPoint(x1, 7));
  QTest::mouseMove(strip, QPoint(x2, 7));
  QTest::mouseRelease(strip, Qt::RightButton, Qt::NoModifier, QPoint(x2, 7));
  wave->GetSelection(lo1, hi1);
  QTest::mousePress(strip, Qt::RightButton, Qt::NoModifier, QPoint(x2, 7));
  QTest::mouseRelease(strip, Qt::RightButton, Qt::NoModifier, QPoint(x1, 7));
  wave->GetSelection(lo2, hi2);
  EXPECT_GT(hi1, lo1);
  EXPECT_GE(lo1, 0);
  EXPECT_EQ(lo1, lo2);
  EXPECT_EQ(hi1, hi2);
  EXPECT_TRUE(strip->IsBlockShown());

  // The highest click marker falls back to the next used slot.
  strip->SetClickMarker(10, 3);
  strip->SetClickMarker(20, 31);
  EXPECT_EQ(strip->HighestClickMarker(), 31);
  strip->SetClickMarker(-1, 31);
  EXPECT_EQ(strip->HighestClickMarker(), 3);

  frame->OnActiveChildChanged(nullptr);
  EXPECT_FALSE(strip->IsVisibleShown());
  EXPECT_FALSE(strip->IsBlockShown());
}

TEST_F(WaveWndTest, ToolBarShowsCursorLengthValuesAndSelection) {
  frame->Settings().timeScaleSeconds = 0;
  std::vector<std::int16_t> values;
  for (int i = 0; i < 3000; ++i) {
    values.push_back(static_cast<std::int16_t>(i));
    values.push_back(static_cast<std::int16_t>(-i));
  }
  CWaveWnd* wave = Open(WriteWav("tb.wav", 2, values));
  ASSERT_NE(wave, nullptr);
  ASSERT_NE(wave->ToolBar(), nullptr);
  wave->SetResolution(1);
  wave->SetCursorPos(25, true, true, true);
  EXPECT_EQ(wave->ToolBarText(101), "25");
  EXPECT_EQ(wave->ToolBarText(102), "3000");
  EXPECT_EQ(wave->ToolBarText(106), "25");
  EXPECT_EQ(wave->ToolBarText(107), "-25");
  EXPECT_EQ(wave->ToolBarText(103), "");
  const int shortHeight = wave->ToolBar()->height();
  wave->SelectRange(40, 10);
  EXPECT_EQ(wave->ToolBarText(103), "10");
  EXPECT_EQ(wave->ToolBarText(104), "40");
  EXPECT_GT(wave->ToolBar()->height(), shortHeight);
  wave->ClearSelection();
  EXPECT_EQ(wave->ToolBarText(104), "");
  EXPECT_EQ(wave->ToolBar()->height(), shortHeight);
  // The toolbar sits at the top-right corner of the client.
  EXPECT_EQ(wave->ToolBar()->x() + wave->ToolBar()->width() + 2, wave->ClientWidth());
}

// 8-bit mono data of an odd length end in the RIFF pad byte, whose 0 would be the lowest
// 8-bit value: the window shows the file's own frames, its last one as stored (the window
// shows 8-bit values as their bytes).
TEST_F(WaveWndTest, AnOddLengthEightBitMonoFileShowsOnlyItsOwnFrames) {
  frame->Settings().timeScaleSeconds = 0;
  testing_support::Bytes samples(4001, 160);
  samples.back() = 200;
  const std::string path = dir.File("odd8.wav");
  testing_support::WriteFileBytes(path,
                                  testing_support::WavBuilder().Format(1, 8, 11025).Data(samples).Build());
  ASSERT_EQ(testing_support::FileSize(path), 44 + 4001 + 1);
  CWaveWnd* wave = Open(path);
  ASSERT_NE(wave, nullptr);
  EXPECT_EQ(wave->GetLength(), 4001);
  EXPECT_EQ(wave->ToolBarText(102), "4001");
  wave->SetResolution(1);
  wave->SetCursorPos(4001, true, true, true);  // past the end: the last frame
  EXPECT_EQ(wave->ToolBarText(101), "4000");
  EXPECT_EQ(wave->ToolBarText(106), "200");
}

// Without a selection the toolbar ends above the selection rows, so that not even the top
// of their captions shows; with one it holds them whole.
TEST_F(WaveWndTest, ToolBarShowsTheSelectionRowsOnlyWithASelection) {
  for (int channels : {1, 2}) {
    CWaveWnd* wave = Open(WriteWav("rows" + std::to_string(channels) + ".wav", channels,
                                   std::vector<std::int16_t>(static_cast<std::size_t>(2000 * channels), 0)));
    ASSERT_NE(wave, nullptr);
    ASSERT_NE(wave->ToolBar(), nullptr);
    const QLabel* begin = nullptr;
    const QLabel* end = nullptr;
    for (const QLabel* label : wave->ToolBar()->findChildren<QLabel*>()) {
      if (label->text() == QStringLiteral("BS:")) begin = label;
      if (label->text() == QStringLiteral("BE:")) end = label;
    }
    ASSERT_NE(begin, nullptr);
    ASSERT_NE(end, nullptr);
    EXPECT_LE(wave->ToolBar()->height(), begin->geometry().top()) << channels;
    wave->SelectRange(100, 500);
    EXPECT_GT(wave->ToolBar()->height(), end->geometry().bottom()) << channels;
    wave->ClearSelection();
    EXPECT_LE(wave->ToolBar()->height(), begin->geometry().top()) << channels;
  }
}

// A mono file whose sample n is n mod 30000, so that shifted or lost samples show.
std::vector<std::int16_t> Ramp(int frames) {
  std::vector<std::int16_t> values;
  for (int i = 0; i < frames; ++i) values.push_back(static_cast<std::int16_t>(i % 30000));
  return values;
}

TEST_F(WaveWndTest, UndoRestoresALongOverwriteWholeWithItsLastSample) {
  const std::string path = WriteWav("u.wav", 1, Ramp(150000));
  const auto original = testing_support::ReadFileBytes(path);
  CWaveWnd* wave = Open(path);
  ASSERT_NE(wave, nullptr);
  EXPECT_FALSE(wave->UndoLastEdit());  // nothing to undo right after opening: a beep
  EXPECT_EQ(user.Beeps(), std::vector<unsigned>{plat::MB_OK});
  EXPECT_EQ(testing_support::ReadFileBytes(path), original);

  // Overwrite 100,000 positions, far more than the undo buffer size, ending at 100,009.
  ASSERT_TRUE(wave->PrepareUndo(10, 100009, CSoundWnd::kEditOverwrite));
  CWaveFile* file = wave->GetFile();
  ASSERT_GE(file->SeekFrame(10, 0), 0);
  ASSERT_EQ(file->WriteSilence(100000), 100000);
  ASSERT_NE(testing_support::ReadFileBytes(path), original);
  ASSERT_TRUE(wave->UndoLastEdit());
  EXPECT_EQ(testing_support::ReadFileBytes(path), original);
  EXPECT_FALSE(wave->HasUndo());
  EXPECT_FALSE(wave->UndoLastEdit());
}

TEST_F(WaveWndTest, UndoPutsBackACutAndRemovesAnInsertion) {
  const std::vector<std::int16_t> values = Ramp(120000);
  const std::string path = WriteWav("cut.wav", 1, values);
  const auto original = testing_support::ReadFileBytes(path);
  CWaveWnd* wave = Open(path);
  ASSERT_NE(wave, nullptr);

  // A cut of 1,000 .. 60,999 (longer than the undo buffer size), done as the editor would:
  // the file is written without the stretch.
  ASSERT_TRUE(wave->PrepareUndo(1000, 60999, CSoundWnd::kEditCut));
  std::vector<std::int16_t> cut(values.begin(), values.begin() + 1000);
  cut.insert(cut.end(), values.begin() + 61000, values.end());
  WriteWav("cut.wav", 1, cut);
  ASSERT_TRUE(wave->ReopenFile());
  wave->ReloadFile();
  ASSERT_EQ(wave->GetLength(), 60000);
  ASSERT_TRUE(wave->UndoLastEdit());
  EXPECT_EQ(wave->GetLength(), 120000);
  EXPECT_EQ(testing_support::ReadFileBytes(path), original);

  // An insertion of 500 positions at 2,000 is taken out again exactly.
  ASSERT_TRUE(wave->PrepareUndo(2000, 2499, CSoundWnd::kEditInsert));
  std::vector<std::int16_t> inserted(values.begin(), values.begin() + 2000);
  inserted.insert(inserted.end(), 500, 7);
  inserted.insert(inserted.end(), values.begin() + 2000, values.end());
  WriteWav("cut.wav", 1, inserted);
  ASSERT_TRUE(wave->ReopenFile());
  wave->ReloadFile();
  ASSERT_TRUE(wave->UndoLastEdit());
  EXPECT_EQ(wave->GetLength(), 120000);
  EXPECT_EQ(testing_support::ReadFileBytes(path), original);
}

TEST_F(WaveWndTest, AnEditAfterACutIsUndoneFromAFreshCopy) {
  const std::vector<std::int16_t> values = Ramp(20000);
  const std::string path = WriteWav("after.wav", 1, values);
  CWaveWnd* wave = Open(path);
  ASSERT_NE(wave, nullptr);
  // A cut of 1,000 .. 9,999 keeps that stretch in the undo file.
  ASSERT_TRUE(wave->PrepareUndo(1000, 9999, CSoundWnd::kEditCut));
  std::vector<std::int16_t> cut(values.begin(), values.begin() + 1000);
  cut.insert(cut.end(), values.begin() + 10000, values.end());
  WriteWav("after.wav", 1, cut);
  ASSERT_TRUE(wave->ReopenFile());
  wave->ReloadFile();
  const auto afterCut = testing_support::ReadFileBytes(path);

  // An overwrite inside the range the old copy spans: its undo must bring back the file as
  // it was after the cut, not the stretch the cut removed.
  ASSERT_TRUE(wave->PrepareUndo(2000, 2999, CSoundWnd::kEditOverwrite));
  ASSERT_GE(wave->GetFile()->SeekFrame(2000, 0), 0);
  ASSERT_EQ(wave->GetFile()->WriteSilence(1000), 1000);
  ASSERT_TRUE(wave->UndoLastEdit());
  EXPECT_EQ(testing_support::ReadFileBytes(path), afterCut);

  // Two overwrites in one place: the second keeps the first one's copy, and the undo goes
  // back to before both.
  ASSERT_TRUE(wave->PrepareUndo(100, 899, CSoundWnd::kEditOverwrite));
  ASSERT_GE(wave->GetFile()->SeekFrame(100, 0), 0);
  ASSERT_EQ(wave->GetFile()->WriteSilence(800), 800);
  ASSERT_TRUE(wave->PrepareUndo(200, 299, CSoundWnd::kEditOverwrite));
  ASSERT_GE(wave->GetFile()->SeekFrame(200, 0), 0);
  ASSERT_EQ(wave->GetFile()->WriteSilence(100), 100);
  ASSERT_TRUE(wave->UndoLastEdit());
  EXPECT_EQ(testing_support::ReadFileBytes(path), afterCut);
}

TEST_F(WaveWndTest, MainToolBarFollowsAndDrivesTheActiveWindow) {
  CMainToolBar* bar = frame->ToolBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(bar->FieldText(CMainToolBar::kResolutionField).isEmpty());
  CWaveWnd* wave = Open(WriteWav("tb.wav", 2, std::vector<std::int16_t>(40000, 0)));
  ASSERT_NE(wave, nullptr);
  frame->ActivateWindow(wave);
  QCoreApplication::processEvents();
  EXPECT_EQ(bar->FieldText(CMainToolBar::kResolutionField).toInt(), wave->GetResolution());
  EXPECT_EQ(bar->FieldText(CMainToolBar::kMultiplierField), "1");

  // Keys of the window change its zoom; the fields follow.
  wave->SetResolution(10);
  wave->OnKeyDownWnd(Qt::Key_PageUp, Qt::NoModifier);
  EXPECT_EQ(bar->FieldText(CMainToolBar::kResolutionField), "20");
  wave->OnKeyDownWnd(Qt::Key_Up, Qt::NoModifier);
  EXPECT_EQ(bar->FieldText(CMainToolBar::kMultiplierField), "2");

  // The toolbar's spins and channel buttons act on the window.
  bar->OnSpin(CMainToolBar::kResolutionSpin, SB_LINEDOWN);
  EXPECT_EQ(wave->GetResolution(), 10);
  EXPECT_EQ(bar->FieldText(CMainToolBar::kResolutionField), "10");
  bar->OnSpin(CMainToolBar::kMultiplierSpin, SB_LINEUP);
  EXPECT_EQ(wave->GetMultiplier(), 4);
  emit bar->buttonClicked(CMainToolBar::kLeftChannel);
  EXPECT_EQ(wave->GetShownChannel(), 1);  // the right channel only
  EXPECT_TRUE(bar->IsButtonAlternate(CMainToolBar::kLeftChannel));

  // The synchronisation button switches between the set's on-bit and off-bit.
  ASSERT_TRUE(frame->Settings().syncSet & 0x8000);
  emit bar->buttonClicked(CMainToolBar::kSynchro);
  EXPECT_EQ(frame->Settings().syncSet & 0xC000, 0x4000);
  EXPECT_TRUE(bar->IsButtonAlternate(CMainToolBar::kSynchro));
  emit bar->buttonClicked(CMainToolBar::kSynchro);
  EXPECT_EQ(frame->Settings().syncSet & 0xC000, 0x8000);
  EXPECT_FALSE(bar->IsButtonAlternate(CMainToolBar::kSynchro));
}

TEST_F(WaveWndTest, CommandsEverySoundWindowHasReachAWaveWindowThroughTheFrame) {
  const std::vector<std::int16_t> values = Ramp(5000);
  const std::string path = WriteWav("base.wav", 1, values);
  const auto original = testing_support::ReadFileBytes(path);
  CWaveWnd* wave = Open(path);
  ASSERT_NE(wave, nullptr);
  wave->SelectRange(400, 100);  // the block edges act on a selection
  for (unsigned id : {57602u, 103u, 1205u, 140u, 201u, 1111u, 1112u, 1113u, 1114u, 40060u, 40061u}) {
    EXPECT_TRUE(wave->HandlesCommand(id)) << id;
    EXPECT_TRUE(frame->IsCommandEnabled(id)) << id;
  }

  // Info hides and shows the in-window toolbar.
  ASSERT_NE(wave->ToolBar(), nullptr);
  EXPECT_TRUE(wave->ToolBar()->isVisible());
  frame->OnCommand(1205);
  EXPECT_FALSE(wave->IsToolBarVisible());
  EXPECT_FALSE(wave->ToolBar()->isVisible());
  frame->OnCommand(1205);
  EXPECT_TRUE(wave->ToolBar()->isVisible());

  frame->OnCommand(1113);
  EXPECT_EQ(wave->GetResolution(), 100);
  frame->OnCommand(1111);
  wave->SelectRange(400, 100);
  frame->OnCommand(40060);
  EXPECT_EQ(wave->GetCursor(), 100);
  frame->OnCommand(40061);
  EXPECT_EQ(wave->GetCursor(), 400);

  // Undo last edit: an overwrite comes back.
  ASSERT_TRUE(wave->PrepareUndo(10, 99, CSoundWnd::kEditOverwrite));
  ASSERT_GE(wave->GetFile()->SeekFrame(10, 0), 0);
  ASSERT_EQ(wave->GetFile()->WriteSilence(90), 90);
  frame->OnCommand(201);
  EXPECT_EQ(testing_support::ReadFileBytes(path), original);

  // Close.
  frame->OnCommand(57602);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
  EXPECT_TRUE(frame->CollectSoundWindows().empty());
  EXPECT_EQ(testing_support::ReadFileBytes(path), original);
}

// The last state each item was given by a window's menu update.
class RecordedMenu : public IMenuState {
 public:
  void EnableItem(unsigned id, bool enable) override { enabled[id] = enable; }
  void CheckItem(unsigned, bool) override {}
  std::map<unsigned, bool> enabled;
};

TEST_F(WaveWndTest, EditItemsThatActOnTheSelectionAreGreyedWithoutOne) {
  CWaveWnd* wave = Open(WriteWav("sel.wav", 1, std::vector<std::int16_t>(5000, 0)));
  ASSERT_NE(wave, nullptr);
  // Cut, Copy, Paste fill and the block edges need a selection; Paste fill also needs
  // something in the paste buffer, which is empty here.
  struct Case {
    unsigned id;
    bool withSelection;
  };
  const Case cases[] = {{202, true}, {203, true}, {207, false}, {40060, true}, {40061, true}};
  for (bool selected : {false, true, false}) {
    if (selected) {
      wave->SelectRange(100, 300);
    } else {
      wave->ClearSelection();
    }
    RecordedMenu menu;
    wave->UpdateEditMenu(menu);
    for (const Case& c : cases) {
      ASSERT_TRUE(menu.enabled.count(c.id)) << c.id;
      EXPECT_EQ(menu.enabled[c.id], selected && c.withSelection) << c.id << " selected " << selected;
    }
  }
}

TEST_F(WaveWndTest, BlockEdgeCommandsFollowTheSelectionThroughTheFrameAndItsKeys) {
  frame->Settings().ctrlSelectsBlocks = 0;  // a plain drag selects
  frame->show();
  frame->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
  CWaveWnd* wave = Open(WriteWav("keys.wav", 1, std::vector<std::int16_t>(5000, 0)));
  ASSERT_NE(wave, nullptr);
  ASSERT_EQ(frame->ActiveSoundWindow(), wave);
  const auto press = [&](Qt::Key key) {
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : frame.get();
    QTest::keyClick(target, key);
  };
  const auto expectEnabled = [&](bool enabled, const char* when) {
    for (unsigned id : {40060u, 40061u}) {
      EXPECT_EQ(frame->IsCommandEnabled(id), enabled) << id << " " << when;
      EXPECT_EQ(frame->Menus().Action(id)->isEnabled(), enabled) << id << " " << when;
    }
  };
  expectEnabled(false, "before any selection");

  // A mouse selection enables them at once: F11 and F12 work without opening a menu.
  const int x0 = CSoundWnd::kLeftMargin + 10;
  wave->OnLButtonDown(x0 + 40, 50, Qt::NoModifier);
  wave->OnMouseMove(x0, 50);
  wave->OnLButtonUp(x0, 50);
  std::int64_t lo = 0;
  std::int64_t hi = 0;
  wave->GetSelection(lo, hi);
  ASSERT_LT(lo, hi);
  expectEnabled(true, "with a selection");
  press(Qt::Key_F12);
  EXPECT_EQ(wave->GetCursor(), hi);
  press(Qt::Key_F11);
  EXPECT_EQ(wave->GetCursor(), lo);

  // A click without a drag drops the selection, and the commands are greyed again.
  wave->OnLButtonDown(x0 + 100, 50, Qt::NoModifier);
  wave->OnLButtonUp(x0 + 100, 50);
  ASSERT_FALSE(wave->IsSelectionShown());
  expectEnabled(false, "after the selection went");
  const std::int64_t cursor = wave->GetCursor();
  press(Qt::Key_F11);
  EXPECT_EQ(wave->GetCursor(), cursor);
}

TEST_F(WaveWndTest, FileInfoShowsTheInfoRecordAndKeepsTheNotesOnOk) {
  frame->show();
  frame->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
  const std::string path = WriteWav("SONG0100.WAV", 2, std::vector<std::int16_t>(2 * 4410, 0));
  std::string infoPath;
  ASSERT_TRUE(GetInfoFileName(path, infoPath));
  {
    CSoundInfo info;
    info.rootFlag = 1;
    ASSERT_TRUE(info.UpdateFromWave(path));
    info.comments = "first take";
    ASSERT_TRUE(info.Save(infoPath));
  }
  CWaveWnd* wave = Open(path);
  ASSERT_NE(wave, nullptr);
  ASSERT_EQ(frame->ActiveSoundWindow(), wave);
  EXPECT_TRUE(frame->IsCommandEnabled(130));
  EXPECT_TRUE(frame->Menus().Action(130)->isEnabled());
  EXPECT_TRUE(frame->ToolBar()->IsButtonClickable(CMainToolBar::kInfo));

  // Ctrl+I, the menu item and the toolbar's Info button each open the dialog on the record;
  // OK keeps the comments typed into it, Cancel drops them.
  struct Case {
    const char* how;
    std::function<void()> run;
    bool ok;
    const char* shown;  // the comments the dialog opens with
    const char* kept;   // the comments in the info file afterwards
  };
  const auto ctrlI = [&] {
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : frame.get();
    QTest::keyClick(target, Qt::Key_I, Qt::ControlModifier);
  };
  const auto menuItem = [&] { frame->Menus().Action(130)->trigger(); };
  const auto toolBarButton = [&] { emit frame->ToolBar()->commandClicked(130); };
  const Case cases[] = {
      {"Ctrl+I", ctrlI, true, "first take", "typed after Ctrl+I"},
      {"menu", menuItem, false, "typed after Ctrl+I", "typed after Ctrl+I"},
      {"toolbar", toolBarButton, true, "typed after Ctrl+I", "typed on the toolbar's Info"},
  };
  for (const Case& c : cases) {
    std::string shownPath;
    std::string shownComments;
    shell_test::WhenModalShows([&](QWidget* modal) {
      auto* dialog = dynamic_cast<CSoundInfoDlg*>(modal);
      if (!dialog) return false;
      if (!dialog->GetDlgItem(107) || !dialog->GetDlgItem(1038)) return false;
      shownPath = dialog->GetItemText(1038);
      shownComments = dialog->GetItemText(107);
      dialog->SetItemText(107, c.ok ? c.kept : "dropped");
      if (c.ok) {
        dialog->OnCommand(CSoundInfoDlg::kOkId);
      } else {
        dialog->reject();
      }
      return true;
    });
    // A save writes a new file and renames it over the old one: Cancel must keep the old one.
    struct stat before {};
    ASSERT_EQ(stat(infoPath.c_str(), &before), 0);
    c.run();
    EXPECT_EQ(shownPath, path) << c.how;
    EXPECT_EQ(shownComments, c.shown) << c.how;
    struct stat now {};
    ASSERT_EQ(stat(infoPath.c_str(), &now), 0);
    if (!c.ok) {
      EXPECT_EQ(now.st_ino, before.st_ino) << c.how << ": the info file was written again";
    }
    CSoundInfo after;
    ASSERT_TRUE(after.Load(infoPath)) << c.how;
    EXPECT_EQ(after.comments, c.kept) << c.how;
  }

  // A file without an info file has no record yet: its header is shown instead, and Close
  // writes nothing.
  const std::string plain = WriteWav("plain.wav", 1, std::vector<std::int16_t>(100, 0));
  std::string plainInfo;
  ASSERT_TRUE(GetInfoFileName(plain, plainInfo));
  CWaveWnd* other = Open(plain);
  ASSERT_NE(other, nullptr);
  EXPECT_TRUE(frame->IsCommandEnabled(130));
  std::string headerShownFor;
  shell_test::WhenModalShows([&](QWidget* modal) {
    auto* dialog = dynamic_cast<CFileInfoDlg*>(modal);
    if (!dialog) return false;
    headerShownFor = dialog->GetItemText(1038);
    dialog->OnCommand(plat::IDOK);
    return true;
  });
  frame->OnCommand(130);
  EXPECT_EQ(headerShownFor, plain);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_LT(testing_support::FileSize(plainInfo), 0);
}

TEST_F(WaveWndTest, DeleteAsksEveryTimeAndClosesTheWindow) {
  const std::string path = WriteWav("del.wav", 1, std::vector<std::int16_t>(100, 0));
  CWaveWnd* wave = Open(path);
  ASSERT_NE(wave, nullptr);
  g_bDeleteYesToAll = 1;  // left over from an earlier run of deletes
  shell_test::WhenModalShows([](QWidget* dialog) { return QMetaObject::invokeMethod(dialog, "reject"); });
  wave->DeleteFileCmd();
  EXPECT_TRUE(testing_support::FileSize(path) > 0);
  ASSERT_EQ(frame->CollectSoundWindows().size(), 1u);

  shell_test::WhenModalShows([](QWidget* dialog) { return QMetaObject::invokeMethod(dialog, "accept"); });
  wave->DeleteFileCmd();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
  EXPECT_LT(testing_support::FileSize(path), 0);
  EXPECT_TRUE(frame->CollectSoundWindows().empty());
}

TEST_F(WaveWndTest, VerticalBarMovesTheZoomedBand) {
  CWaveWnd* wave = Open(WriteWav("v.wav", 1, std::vector<std::int16_t>(1000, 0)));
  ASSERT_NE(wave, nullptr);
  // At multiplier 1 the bar does nothing.
  wave->OnVScroll(0);
  EXPECT_EQ(wave->GetVisibleTop(), 32767);

  wave->SetMultiplier(4);  // span 16384: positions 0..12, a quarter span per step
  EXPECT_EQ(wave->GetVisibleBottom(), -8192);
  EXPECT_EQ(wave->GetVisibleTop(), 8192);
  EXPECT_EQ(wave->VerticalBarPosition(), 6);
  wave->OnVScroll(6);  // top: the band touches the maximum
  EXPECT_EQ(wave->GetVisibleTop(), 32767);
  EXPECT_EQ(wave->GetVisibleBottom(), 32767 - 16384);
  wave->OnKeyDownWnd(Qt::Key_Down, Qt::ShiftModifier);  // one step down
  EXPECT_EQ(wave->VerticalBarPosition(), 1);
  EXPECT_EQ(wave->GetVisibleTop(), 5 * 4096 + 8192);
  wave->OnVScroll(7);  // bottom
  EXPECT_EQ(wave->GetVisibleBottom(), -32768);
  EXPECT_EQ(wave->GetVisibleTop(), -32768 + 16384);
  // Ctrl+Home centres the band on 0 and the thumb follows.
  wave->OnKeyDownWnd(Qt::Key_Home, Qt::ControlModifier);
  EXPECT_EQ(wave->GetVerticalCentre(), 0);
  EXPECT_EQ(wave->VerticalBarPosition(), (32767 - 8192) / 4096 + 1);
}

TEST_F(WaveWndTest, CaptionShowsRoleAndChannelAndMinimisingDropsRoles) {
  frame->Settings().fullPathNames = 0;
  CWaveWnd* wave = Open(WriteWav("cap.wav", 2, std::vector<std::int16_t>(200, 0)));
  ASSERT_NE(wave, nullptr);
  ASSERT_TRUE(wave->IsSource());  // the first wave window becomes the source
  EXPECT_EQ(wave->windowTitle().toStdString(), "cap.wav (Source)");
  wave->OnCommand(820);  // the left channel off: the right one only
  EXPECT_EQ(wave->windowTitle().toStdString(), "cap.wav (Source) [Right]");
  wave->OnCommand(820);
  wave->OnCommand(821);
  EXPECT_EQ(wave->windowTitle().toStdString(), "cap.wav (Source) [Left]");
  wave->showMinimized();
  QCoreApplication::processEvents();
  EXPECT_FALSE(wave->IsSource());
  EXPECT_FALSE(wave->IsDestination());
  EXPECT_EQ(frame->GetSourceWindow(), nullptr);
  EXPECT_EQ(wave->windowTitle().toStdString(), "cap.wav [Left]");
}

// The role indicators of a window, found by their control ids.
struct Indicators {
  CMyCheckBox* source;
  CMyCheckBox* destination;
};
Indicators IndicatorsOf(CWaveWnd* wave) {
  return {dynamic_cast<CMyCheckBox*>(FindControl(wave, CWaveWnd::kSourceIndicatorId)),
          dynamic_cast<CMyCheckBox*>(FindControl(wave, CWaveWnd::kDestinationIndicatorId))};
}

TEST_F(WaveWndTest, IndicatorClicksAndKeysMoveTheRolesBetweenWindows) {
  frame->Settings().fullPathNames = 0;
  CWaveWnd* waves[3];
  const char* names[3] = {"a.wav", "b.wav", "c.wav"};
  for (int i = 0; i < 3; ++i) {
    waves[i] = Open(WriteWav(names[i], 1, std::vector<std::int16_t>(300, 0)));
    ASSERT_NE(waves[i], nullptr);
    const Indicators ind = IndicatorsOf(waves[i]);
    ASSERT_NE(ind.source, nullptr);
    ASSERT_NE(ind.destination, nullptr);
    EXPECT_TRUE(ind.source->isVisible());
    EXPECT_TRUE(ind.destination->isVisible());
    EXPECT_EQ(ind.source->geometry(), QRect(2, 2, 18, 18));
    EXPECT_EQ(ind.destination->geometry(), QRect(27, 2, 18, 18));
  }
  enum Act { kClickSource, kClickDestination, kKeySource, kKeyDestination };
  struct Step {
    const char* what;
    int window;
    Act act;
    int source;       // the source window afterwards (-1 none)
    int destination;  // the destination window afterwards (-1 none)
    bool beeps;       // the toggle changed nothing and said so
  };
  const Step steps[] = {
      {"opened: the first window is the source", -1, kClickSource, 0, -1, false},
      {"b's source box takes the role from a", 1, kClickSource, 1, -1, false},
      {"a's destination box makes a the destination", 0, kClickDestination, 1, 0, false},
      {"c's destination box takes it from a", 2, kClickDestination, 1, 2, false},
      {"the destination's source box takes no click", 2, kClickSource, 1, 2, false},
      {"the source's destination box takes no click", 1, kClickDestination, 1, 2, false},
      {"the source's own box takes no click", 1, kClickSource, 1, 2, false},
      {"the destination's box drops the role", 2, kClickDestination, 1, -1, false},
      {"S on the active window makes it the source", 0, kKeySource, 0, -1, false},
      {"S on the source keeps it the source", 0, kKeySource, 0, -1, false},
      {"D on the source changes nothing", 0, kKeyDestination, 0, -1, true},
      {"D on another window makes it the destination", 1, kKeyDestination, 0, 1, false},
      {"S on the destination changes nothing", 1, kKeySource, 0, 1, true},
      {"D on the destination drops the role", 1, kKeyDestination, 0, -1, false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    user.Clear();
    if (step.window >= 0) {
      CWaveWnd* wave = waves[step.window];
      const Indicators ind = IndicatorsOf(wave);
      switch (step.act) {
        case kClickSource:
          QTest::mouseClick(ind.source, Qt::LeftButton, Qt::NoModifier, QPoint(9, 9));
          break;
        case kClickDestination:
          QTest::mouseClick(ind.destination, Qt::LeftButton, Qt::NoModifier, QPoint(9, 9));
          break;
        case kKeySource:
        case kKeyDestination:
          frame->ActivateWindow(wave);
          QCoreApplication::processEvents();
          ASSERT_EQ(frame->ActiveSoundWindow(), wave);
          frame->OnCommand(step.act == kKeySource ? CWaveWnd::kCmdToggleSource
                                                  : CWaveWnd::kCmdToggleDestination);
          break;
      }
    }
    EXPECT_EQ(user.Beeps(),
              step.beeps ? std::vector<unsigned>{plat::MB_ICONEXCLAMATION} : std::vector<unsigned>{});
    EXPECT_TRUE(user.Messages().empty());
    EXPECT_EQ(frame->GetSourceWindow(), step.source < 0 ? nullptr : waves[step.source]);
    EXPECT_EQ(frame->GetDestinationWindow(), step.destination < 0 ? nullptr : waves[step.destination]);
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(names[i]);
      const bool source = i == step.source;
      const bool destination = i == step.destination;
      EXPECT_EQ(waves[i]->IsSource(), source);
      EXPECT_EQ(waves[i]->IsDestination(), destination);
      const Indicators ind = IndicatorsOf(waves[i]);
      EXPECT_EQ(ind.source->GetCheck(), source);
      EXPECT_EQ(ind.destination->GetCheck(), destination);
      // A role's own box and the other role's box are closed while the window holds it.
      EXPECT_EQ(ind.source->IsClickEnabled(), !source && !destination);
      EXPECT_EQ(ind.destination->IsClickEnabled(), !source);
      const std::string caption = std::string(names[i]) + (source        ? " (Source)"
                                                           : destination ? " (Destination)"
                                                                         : "");
      EXPECT_EQ(waves[i]->windowTitle().toStdString(), caption);
    }
  }
  // The destination taken by a click names the working files.
  QTest::mouseClick(IndicatorsOf(waves[2]).destination, Qt::LeftButton, Qt::NoModifier, QPoint(9, 9));
  ASSERT_TRUE(waves[2]->IsDestination());
  EXPECT_EQ(frame->WorkingWaveName(), waves[2]->GetPathName());
  // A window the frame makes the source is put on top of the others; the active window
  // stays active.
  frame->ActivateWindow(waves[0]);
  QCoreApplication::processEvents();
  ASSERT_EQ(frame->CollectSoundWindows().front(), waves[0]);
  frame->SetSource(waves[1]);
  EXPECT_TRUE(waves[1]->IsSource());
  EXPECT_EQ(frame->CollectSoundWindows().front(), waves[1]);
  EXPECT_EQ(frame->ActiveSoundWindow(), waves[0]);
}

// Writes the info file of a soundfile, marking it as the root of its soundtree or not.
void WriteInfoFile(const std::string& soundfile, bool root) {
  std::string path;
  ASSERT_TRUE(GetInfoFileName(soundfile, path));
  CSoundInfo info;
  info.rootFlag = root ? 1 : 0;
  ASSERT_TRUE(info.Save(path));
}

TEST_F(WaveWndTest, RawFileTakesARoleOnlyWhenTheUserHasItConverted) {
  enum Act { kOpenFirst, kClickSource, kClickDestination };
  struct Case {
    const char* what;
    Act act;
    int answer;
    bool conversionSucceeds;
    int conversions;
    bool takesRole;
  };
  const Case cases[] = {
      {"opened first, No", kOpenFirst, plat::IDNO, true, 0, false},
      {"opened first, Yes, the file stays RAW", kOpenFirst, plat::IDYES, false, 1, false},
      {"opened first, Yes, converted", kOpenFirst, plat::IDYES, true, 1, true},
      {"source box, No", kClickSource, plat::IDNO, true, 0, false},
      {"source box, Yes, the file stays RAW", kClickSource, plat::IDYES, false, 1, false},
      {"source box, Yes, converted", kClickSource, plat::IDYES, true, 1, true},
      // A soundtree root: after the conversion no second question.
      {"destination box, No", kClickDestination, plat::IDNO, true, 0, false},
      {"destination box, Yes, the file stays RAW", kClickDestination, plat::IDYES, false, 1, false},
      {"destination box, Yes, converted", kClickDestination, plat::IDYES, true, 1, true},
  };
  frame->Settings().fullPathNames = 0;
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (ISoundWindow* window : frame->CollectSoundWindows()) window->SubWindow()->close();
    QCoreApplication::processEvents();
    ASSERT_TRUE(frame->CollectSoundWindows().empty());
    ++n;
    const std::string wavName = "w" + std::to_string(n) + ".wav";
    const std::string rawName = "t" + std::to_string(n) + ".raw";
    CWaveWnd* other =
        c.act == kOpenFirst ? nullptr : Open(WriteWav(wavName, 1, std::vector<std::int16_t>(300, 0)));
    const std::string rawPath = WriteWav(rawName, 1, std::vector<std::int16_t>(300, 0));
    WriteInfoFile(rawPath, true);
    user.Clear();
    factory.conversions = 0;
    factory.conversionSucceeds = c.conversionSucceeds;
    user.ScriptAnswers({c.answer});
    CWaveWnd* raw = Open(rawPath);
    ASSERT_NE(raw, nullptr);
    ASSERT_TRUE(raw->IsRawFile());
    if (c.act != kOpenFirst) {
      // The second window takes no role when it opens and asks nothing.
      EXPECT_TRUE(user.Messages().empty());
      const Indicators ind = IndicatorsOf(raw);
      QTest::mouseClick(c.act == kClickSource ? ind.source : ind.destination, Qt::LeftButton, Qt::NoModifier,
                        QPoint(9, 9));
    }
    ASSERT_EQ(user.Messages().size(), 1u);
    EXPECT_EQ(user.Messages()[0].text, plat::LoadString(5158));
    EXPECT_EQ(user.Messages()[0].style, plat::MB_YESNO | plat::MB_ICONQUESTION);
    EXPECT_EQ(factory.conversions, c.conversions);
    const bool destination = c.act == kClickDestination;
    EXPECT_EQ(raw->IsSource(), c.takesRole && !destination);
    EXPECT_EQ(raw->IsDestination(), c.takesRole && destination);
    EXPECT_EQ(IndicatorsOf(raw).source->GetCheck(), raw->IsSource());
    EXPECT_EQ(IndicatorsOf(raw).destination->GetCheck(), raw->IsDestination());
    const char* role = !c.takesRole ? "" : destination ? " (Destination)" : " (Source)";
    EXPECT_EQ(raw->windowTitle().toStdString(), rawName + role);
    // Opening asks without a beep; a click that the file refuses beeps.
    const bool beeps = c.act != kOpenFirst && !c.takesRole;
    EXPECT_EQ(user.Beeps(),
              beeps ? std::vector<unsigned>{plat::MB_ICONEXCLAMATION} : std::vector<unsigned>{});
    // The frame takes the source from the other window before the RAW file answers.
    if (c.act == kClickSource) {
      EXPECT_EQ(frame->GetSourceWindow(), c.takesRole ? raw : nullptr);
    }
    if (c.act == kClickDestination) {
      EXPECT_TRUE(other->IsSource());
    }
  }
}

TEST_F(WaveWndTest, SoundtreeRootAsksBeforeItBecomesTheDestination) {
  struct Case {
    const char* what;
    const char* name;
    int info;  // -1 none, 0 a derived file's, 1 a root's
    int answer;
    bool asked;
    bool becomesDestination;
  };
  const Case cases[] = {
      {"root, No", "root1.wav", 1, plat::IDNO, true, false},
      {"root, Yes", "root2.wav", 1, plat::IDYES, true, true},
      {"derived file", "node01.wav", 0, plat::IDNO, false, true},
      {"file outside any soundtree", "plain.wav", -1, plat::IDNO, false, true},
  };
  CWaveWnd* source = Open(WriteWav("src.wav", 1, std::vector<std::int16_t>(300, 0)));
  ASSERT_NE(source, nullptr);
  ASSERT_TRUE(source->IsSource());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = WriteWav(c.name, 1, std::vector<std::int16_t>(300, 0));
    if (c.info >= 0) WriteInfoFile(path, c.info == 1);
    CWaveWnd* wave = Open(path);
    ASSERT_NE(wave, nullptr);
    user.Clear();
    user.ScriptAnswers({c.answer});
    QTest::mouseClick(IndicatorsOf(wave).destination, Qt::LeftButton, Qt::NoModifier, QPoint(9, 9));
    ASSERT_EQ(user.Messages().size(), c.asked ? 1u : 0u);
    if (c.asked) {
      EXPECT_EQ(user.Messages()[0].text, plat::LoadString(5159));
      EXPECT_EQ(user.Messages()[0].style, plat::MB_YESNO | plat::MB_ICONQUESTION);
    }
    EXPECT_EQ(wave->IsDestination(), c.becomesDestination);
    EXPECT_EQ(IndicatorsOf(wave).destination->GetCheck(), c.becomesDestination);
    EXPECT_EQ(user.Beeps(), c.becomesDestination ? std::vector<unsigned>{}
                                                 : std::vector<unsigned>{plat::MB_ICONEXCLAMATION});
    if (!c.becomesDestination) continue;
    EXPECT_EQ(frame->GetDestinationWindow(), wave);
    // Dropping the role asks nothing.
    user.Clear();
    QTest::mouseClick(IndicatorsOf(wave).destination, Qt::LeftButton, Qt::NoModifier, QPoint(9, 9));
    EXPECT_FALSE(wave->IsDestination());
    EXPECT_TRUE(user.Messages().empty());
  }
}

TEST_F(WaveWndTest, UnreadableFileIsNotOpened) {
  const std::string path = dir.File("bad.wav");
  testing_support::WriteFileBytes(path, Bytes{'x', 'y'});
  EXPECT_EQ(frame->OpenSoundWindow(path, false), nullptr);
  EXPECT_TRUE(frame->CollectSoundWindows().empty());
}

}  // namespace

// Synchronised wave windows on real files: a second window takes the first's view when it
// opens, and scrolling, zooming, selecting, moving the cursor, the amplitude band and the
// shown channel in one are followed by the other; Time sync keeps them together in seconds.
TEST_F(WaveWndTest, SynchronisedWindowsFollowEachOther) {
  const std::string a = WriteWav("sa.wav", 2, std::vector<std::int16_t>(2 * 200000, 100));
  const std::string b = WriteWav("sb.wav", 2, std::vector<std::int16_t>(2 * 150000, 0));
  CWaveWnd* wa = Open(a);
  ASSERT_NE(wa, nullptr);
  wa->SetResolution(20);
  wa->SetCursorPos(40000, true, true, true);
  CWaveWnd* wb = Open(b);
  ASSERT_NE(wb, nullptr);
  EXPECT_EQ(wb->GetResolution(), 20);
  EXPECT_EQ(wb->GetCursor(), 40000);
  EXPECT_EQ(wb->GetDisplayStart(), wa->GetDisplayStart());

  // Zoom with the keys, scroll with the bar, select with the mouse, in the second window.
  frame->ActivateWindow(wb);
  wb->OnKeyDownWnd(Qt::Key_PageUp, Qt::NoModifier);
  EXPECT_EQ(wa->GetResolution(), 40);
  QScrollBar* horizontal = nullptr;
  for (QScrollBar* candidate : wb->findChildren<QScrollBar*>())
    if (candidate->orientation() == Qt::Horizontal) horizontal = candidate;
  ASSERT_NE(horizontal, nullptr);
  horizontal->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(wa->GetDisplayStart(), wb->GetDisplayStart());
  const int y = wb->ClientHeight() / 2;
  wb->OnLButtonDown(200, y, Qt::ControlModifier);
  wb->OnMouseMove(300, y);
  wb->OnLButtonUp(300, y);
  std::int64_t lo = 0;
  std::int64_t hi = 0;
  std::int64_t blo = 0;
  std::int64_t bhi = 0;
  wa->GetSelection(lo, hi);
  wb->GetSelection(blo, bhi);
  EXPECT_GE(blo, 0);
  EXPECT_EQ(lo, blo);
  EXPECT_EQ(hi, bhi);
  EXPECT_EQ(wa->GetCursor(), wb->GetCursor());
  wb->SetMultiplier(8);
  wb->SetVerticalCentre(1000);
  EXPECT_EQ(wa->GetMultiplier(), 8);
  EXPECT_EQ(wa->GetVerticalCentre(), wb->GetVerticalCentre());
  frame->OnCommand(820);  // the left channel only goes
  EXPECT_EQ(wa->GetShownChannel(), 1);

  // None: the other window stays; the toolbar's button switched on again synchronises it.
  frame->Settings().syncSet = 0x4000;
  wb->SetCursorPos(1000, true, true, true);
  EXPECT_NE(wa->GetCursor(), 1000);
  emit frame->ToolBar()->buttonClicked(CMainToolBar::kSynchro);
  EXPECT_EQ(frame->Settings().syncSet, 0x8000);
  EXPECT_EQ(wa->GetCursor(), 1000);
}

// Under Full an activated wave window takes the program-wide last play command.
TEST_F(WaveWndTest, UnderFullAnActivatedWindowTakesTheLastPlayCommand) {
  CWaveWnd* wa = Open(WriteWav("pa.wav", 1, std::vector<std::int16_t>(3000, 0)));
  CWaveWnd* wb = Open(WriteWav("pb.wav", 1, std::vector<std::int16_t>(3000, 0)));
  ASSERT_TRUE(wa && wb);
  frame->ActivateWindow(wa);
  wa->SetPlayCommand(1003);
  frame->Settings().syncSet = 0x0001;  // Custom: the window keeps its own
  frame->ActivateWindow(wb);
  EXPECT_NE(wb->GetPlayCommand(), 1003u);
  frame->ActivateWindow(wa);
  frame->Settings().syncSet = 0x8000;
  frame->ActivateWindow(wb);
  EXPECT_EQ(wb->GetPlayCommand(), 1003u);
}

// A coarse view comes from the window's summary of the file once it has arrived, with the
// values a full read gives; a file that another program rewrites is read afresh and
// summarised again.
TEST_F(WaveWndTest, CoarseViewsFromTheSummaryMatchAFullReadAndFollowTheFileOnDisk) {
  const auto content = [](int seed) {
    std::vector<std::int16_t> values;
    unsigned x = static_cast<unsigned>(seed);
    for (int i = 0; i < 2 * 150000; ++i) {
      x = x * 1664525u + 1013904223u;
      values.push_back(static_cast<std::int16_t>(static_cast<int>(x >> 16) - 32768));
    }
    return values;
  };
  const std::string path = WriteWav("long.wav", 2, content(1));
  CWaveWnd* wave = Open(path);
  ASSERT_NE(wave, nullptr);
  const auto waitForSummary = [&] {
    for (int i = 0; i < 500 && !wave->GetFile()->GetSummary(); ++i) QTest::qWait(10);
    return wave->GetFile()->GetSummary() != nullptr;
  };
  const auto expectFullRead = [&](std::int64_t start, int resolution) {
    SCOPED_TRACE("start " + std::to_string(start) + " resolution " + std::to_string(resolution));
    wave->SetResolution(resolution);
    wave->SetDisplayStart(start, 0);
    CWaveFile reference;
    ASSERT_TRUE(reference.Open(path, OF_READ));
    const int columns = 40;
    std::vector<std::int16_t> mins(columns * 2), maxs(columns * 2);
    ASSERT_EQ(reference.ReadEnvelope(wave->GetDisplayStart(), columns, resolution, mins.data(), maxs.data(), 0),
              columns);
    for (int column = 0; column < columns; ++column) {
      for (int channel : {0, 1}) {
        ASSERT_EQ(wave->CachedMin(column, channel), mins[static_cast<std::size_t>(column * 2 + channel)]) << column;
        ASSERT_EQ(wave->CachedMax(column, channel), maxs[static_cast<std::size_t>(column * 2 + channel)]) << column;
      }
    }
  };
  expectFullRead(0, 1000);
  ASSERT_TRUE(waitForSummary());
  expectFullRead(12345, 1000);
  expectFullRead(777, 300);

  // Another program writes other samples of the same size; its modification time moves on.
  WriteWav("long.wav", 2, content(2));
  struct timespec times[2] = {{0, UTIME_OMIT}, {0, 0}};
  times[1].tv_sec = ::time(nullptr) + 5;
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  expectFullRead(4321, 1000);
  ASSERT_TRUE(waitForSummary());
  expectFullRead(54321, 500);
}

// The same view drawn by a window that has just read every column of it.
static QImage RenderFresh(CWaveWnd& window) {
  QImage image(window.ClientWidth(), window.ClientHeight(), QImage::Format_ARGB32);
  QPainter painter(&image);
  window.Render(painter);
  return image;
}

// A scroll by whole columns reads only the columns it uncovers, and the window then draws
// exactly as one that read its whole view; a scroll by part of a column, by a page or more,
// or a new resolution reads every column.
TEST_F(WaveWndTest, AScrolledWindowReadsOnlyTheUncoveredColumnsAndDrawsAsAFreshOne) {
  std::vector<std::int16_t> values;
  unsigned x = 7;
  for (int i = 0; i < 2 * 300000; ++i) {
    x = x * 1664525u + 1013904223u;
    values.push_back(static_cast<std::int16_t>(static_cast<int>(x >> 16) - 32768));
  }
  CWaveWnd* wave = Open(WriteWav("scroll.wav", 2, values));
  CWaveWnd* fresh = Open(WriteWav("fresh.wav", 2, values));
  ASSERT_TRUE(wave && fresh);
  frame->Settings().syncSet = 0x4000;  // the two windows do not follow each other
  for (CWaveWnd* w : {wave, fresh}) w->resize(800, 300);
  QCoreApplication::processEvents();
  ASSERT_EQ(wave->GetColumnCount(), fresh->GetColumnCount());
  wave->SetResolution(100);
  wave->SetDisplayStart(50000, 0);
  const std::int64_t columns = wave->GetColumnCount();
  ASSERT_GT(columns, 100);
  struct Case {
    const char* what;
    std::int64_t by;  // [positions]
    int resolution;
    std::int64_t read;  // [columns]
  };
  const Case cases[] = {
      {"ten columns on", 1000, 100, 10},
      {"25 columns back", -2500, 100, 25},
      {"one column on", 100, 100, 1},
      {"half a column on", 50, 100, columns},
      {"a page on", columns * 100, 100, columns},
      {"a new resolution", 0, 200, columns},
      {"three columns back at it", -600, 200, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::int64_t before = wave->EnvelopeColumnsRead();
    if (c.resolution != wave->GetResolution()) {
      wave->SetResolution(c.resolution);
    } else {
      wave->SetDisplayStart(c.by, 1);
    }
    EXPECT_EQ(wave->EnvelopeColumnsRead() - before, c.read);
    // The other window reads its whole view afresh at the same place.
    fresh->SetResolution(1);
    fresh->SetResolution(wave->GetResolution());
    fresh->SetDisplayStart(wave->GetDisplayStart(), 0);
    ASSERT_EQ(fresh->GetDisplayStart(), wave->GetDisplayStart());
    for (int column = 0; column < columns; ++column) {
      for (int channel : {0, 1}) {
        ASSERT_EQ(wave->CachedMin(column, channel), fresh->CachedMin(column, channel)) << column;
        ASSERT_EQ(wave->CachedMax(column, channel), fresh->CachedMax(column, channel)) << column;
      }
    }
    EXPECT_TRUE(RenderFresh(*wave) == RenderFresh(*fresh));
  }
}

// The right button drags either edge of the selection the strip shows: moving the mouse over
// an edge without a button finds it, and the other end stays where it was.
TEST_F(WaveWndTest, PositionStripDragsEitherEdgeOfTheSelectionWithTheRightButton) {
  CPositionStrip* strip = CPositionStrip::Of(*frame);
  ASSERT_NE(strip, nullptr);
  frame->show();
  CWaveWnd* wave = Open(WriteWav("edges.wav", 1, std::vector<std::int16_t>(100000, 0)));
  ASSERT_NE(wave, nullptr);
  frame->ActivateWindow(wave);
  ASSERT_GT(strip->width(), 200);
  const std::int64_t lo = 30000;
  const std::int64_t hi = 60000;
  struct Case {
    const char* edge;
    std::int64_t grabbed, kept;
    int move;  // [strip pixels]
  };
  const Case cases[] = {{"start", lo, hi, -40}, {"end", hi, lo, 50}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    wave->SelectRange(lo, hi);
    ASSERT_TRUE(strip->IsBlockShown());
    const int at = strip->PosToX(c.grabbed) + 2;
    QTest::mouseMove(strip, QPoint(at, 7));
    EXPECT_EQ(strip->cursor().shape(), Qt::SizeHorCursor);
    QTest::mousePress(strip, Qt::RightButton, Qt::NoModifier, QPoint(at, 7));
    QTest::mouseMove(strip, QPoint(at + c.move, 7));
    QTest::mouseRelease(strip, Qt::RightButton, Qt::NoModifier, QPoint(at + c.move, 7));
    std::int64_t a = 0;
    std::int64_t b = 0;
    wave->GetSelection(a, b);
    const std::int64_t moved = strip->XToPos(at + c.move);
    EXPECT_EQ(a, std::min(moved, c.kept));
    EXPECT_EQ(b, std::max(moved, c.kept));
  }
  // Away from the edges a right press starts a new block.
  QTest::mouseMove(strip, QPoint(strip->width() - 20, 7));
  EXPECT_NE(strip->cursor().shape(), Qt::SizeHorCursor);
  QTest::mousePress(strip, Qt::RightButton, Qt::NoModifier, QPoint(strip->width() - 20, 7));
  QTest::mouseRelease(strip, Qt::RightButton, Qt::NoModifier, QPoint(strip->width() - 10, 7));
  std::int64_t a = 0;
  std::int64_t b = 0;
  wave->GetSelection(a, b);
  EXPECT_EQ(a, strip->XToPos(strip->width() - 20));
}

// A click in an inactive window makes it active and does nothing else; the next click acts.
TEST_F(WaveWndTest, AClickInAnInactiveWindowOnlyActivatesIt) {
  frame->show();
  CWaveWnd* first = Open(WriteWav("first.wav", 1, std::vector<std::int16_t>(50000, 0)));
  CWaveWnd* second = Open(WriteWav("second.wav", 1, std::vector<std::int16_t>(50000, 0)));
  ASSERT_TRUE(first && second);
  frame->ActivateWindow(second);
  QCoreApplication::processEvents();
  first->SetResolution(10);
  const QPoint at(CSoundWnd::kLeftMargin + 200, 60);
  QTest::mouseClick(first->PlotWidget(), Qt::LeftButton, Qt::NoModifier, at);
  EXPECT_EQ(frame->ActiveSoundWindow(), first);
  EXPECT_EQ(first->GetCursor(), 0);
  EXPECT_FALSE(first->IsSelectionShown());
  QCoreApplication::processEvents();
  QTest::mouseClick(first->PlotWidget(), Qt::LeftButton, Qt::NoModifier, at);
  EXPECT_EQ(first->GetCursor(), first->PixelToPos(at.x()));
  EXPECT_TRUE(first->PlotWidget()->hasFocus());
}

// Ctrl with an arrow of the horizontal scroll bar moves the view by one column; without Ctrl
// the arrow moves it by a scroll step.
TEST_F(WaveWndTest, CtrlWithAScrollArrowMovesTheViewByOneColumn) {
  frame->show();
  CWaveWnd* wave = Open(WriteWav("arrows.wav", 1, std::vector<std::int16_t>(400000, 0)));
  ASSERT_NE(wave, nullptr);
  frame->ActivateWindow(wave);
  wave->SetResolution(10);
  QScrollBar* bar = nullptr;
  for (QScrollBar* b : wave->findChildren<QScrollBar*>())
    if (b->orientation() == Qt::Horizontal) bar = b;
  ASSERT_NE(bar, nullptr);
  const QPoint rightArrow(bar->width() - bar->height() / 2, bar->height() / 2);
  const QPoint leftArrow(bar->height() / 2, bar->height() / 2);
  ASSERT_GT(wave->GetScrollUnit(), 10);
  QTest::mouseClick(bar, Qt::LeftButton, Qt::ControlModifier, rightArrow);
  EXPECT_EQ(wave->GetDisplayStart(), 10);
  QTest::mouseClick(bar, Qt::LeftButton, Qt::ControlModifier, rightArrow);
  EXPECT_EQ(wave->GetDisplayStart(), 20);
  QTest::mouseClick(bar, Qt::LeftButton, Qt::ControlModifier, leftArrow);
  EXPECT_EQ(wave->GetDisplayStart(), 10);
  QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, rightArrow);
  EXPECT_EQ(wave->GetDisplayStart(), (bar->value()) * wave->GetScrollUnit());
  EXPECT_GT(wave->GetDisplayStart(), 20);
}

// Minimising a window and restoring it strip the windows again when the automatic strip is
// on: the other window takes the room and gives it back.
TEST_F(WaveWndTest, MinimisingAndRestoringAWindowStripsTheOthers) {
  frame->show();
  CWaveWnd* a = Open(WriteWav("a.wav", 1, std::vector<std::int16_t>(5000, 0)));
  CWaveWnd* b = Open(WriteWav("b.wav", 1, std::vector<std::int16_t>(5000, 0)));
  ASSERT_TRUE(a && b);
  frame->Settings().automaticStrip = 1;
  frame->OnStrip();
  QCoreApplication::processEvents();
  const QRect stripped = a->geometry();
  b->showMinimized();
  QCoreApplication::processEvents();
  EXPECT_GT(a->geometry().height() * a->geometry().width(), stripped.height() * stripped.width());
  b->showNormal();
  QCoreApplication::processEvents();
  EXPECT_EQ(a->geometry(), stripped);
  // Without the automatic strip nothing moves.
  frame->Settings().automaticStrip = 0;
  b->showMinimized();
  QCoreApplication::processEvents();
  EXPECT_EQ(a->geometry(), stripped);
}

// Both kinds of window keep room for their plot and carry their icons; the frame carries the
// program's.
TEST_F(WaveWndTest, WindowsKeepTheirMinimumSizeAndCarryTheirIcons) {
  CWaveWnd* wave = Open(WriteWav("small.wav", 1, std::vector<std::int16_t>(5000, 0)));
  ASSERT_NE(wave, nullptr);
  wave->resize(10, 10);
  EXPECT_GE(wave->width(), CSoundWnd::kLeftMargin + 100);
  EXPECT_GE(wave->height(), wave->GetMinTrackHeight());
  EXPECT_GE(wave->ClientWidth(), 100 + CSoundWnd::kLeftMargin - 40);
  EXPECT_FALSE(wave->windowIcon().isNull());
  EXPECT_FALSE(frame->windowIcon().isNull());
  {
    CDetFile file;
    ASSERT_TRUE(file.Open(dir.File("small.det"), OF_CREATE | OF_READWRITE));
    const Bytes zeros(100, 0);
    ASSERT_EQ(file.Write(zeros.data(), 100), 100);
    file.Close();
  }
  auto* det = frame->OpenSoundWindow(dir.File("small.det"), true);
  ASSERT_NE(det, nullptr);
  det->SubWindow()->resize(10, 10);
  EXPECT_GE(det->SubWindow()->height(), det->GetMinTrackHeight());
  EXPECT_GE(det->SubWindow()->width(), CSoundWnd::kLeftMargin + 100);
}

// A window reopened from the automatic group at start shows its resolution on the main
// toolbar and its file on the position strip at once.
TEST_F(WaveWndTest, AWindowReopenedAtStartShowsItsViewOnTheMainToolBarAndTheStrip) {
  frame->Settings().timeScaleSeconds = 0;
  CWaveWnd* wave = Open(WriteWav("start.wav", 1, std::vector<std::int16_t>(300000, 0)));
  ASSERT_NE(wave, nullptr);
  frame->Settings().autosave = 1;
  wave->SetResolution(1024);
  frame->AutoSaveGroup();
  frame.reset();
  shell_test::FrameFixture::Pump();
  frame = std::make_unique<CMainMDIFrame>(factory, dir.File("settings"));
  frame->Initialize();
  const std::vector<ISoundWindow*> windows = frame->CollectSoundWindows();
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(windows[0]->GetResolution(), 1024);
  EXPECT_EQ(frame->ActiveSoundWindow(), windows[0]);
  EXPECT_EQ(frame->ToolBar()->FieldText(CMainToolBar::kResolutionField), "1024");
  CPositionStrip* strip = CPositionStrip::Of(*frame);
  ASSERT_NE(strip, nullptr);
  EXPECT_EQ(strip->RangeEnd(), 299999);
  EXPECT_EQ(strip->RightText(), "299999");
}
