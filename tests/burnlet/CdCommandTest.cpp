// Burnlet's CD commands through the frame's dispatch on the emulated bus: nothing the user does
// during the library's waits reaches another command, the playlist or the close box, while
// the progress window's Abort and Esc stay live; and Write to CD converts sources in other
// formats before it writes them, as an independent resampling of the same tone would.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QtTest/qtestspontaneevent.h>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>

#include "burnlet/BurnletView.h"
#include "burnlet/CheckCdFormatDlg.h"
#include "burnlet/MainFrame.h"
#include "burnlet/ReadTrackDlg.h"
#include "burnlet/WriteCdCommand.h"
#include "burnlet/WriteCdDlg.h"
#include "burnlet/cddevice/DeviceRegistry.h"
#include "platform/EmulatedCdRecorder.h"
#include "platform/EmulatedScsiBus.h"
#include "platform/FakeAudioSystem.h"
#include "platform/StringTable.h"
#include "platform/UserServices.h"
#include "storage/PathUtil.h"
#include "tests/burnlet/BurnletTestFiles.h"
#include "tests/cddevice/CdTestSupport.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/ProgressDlg.h"
#include "ui/QtEventPoster.h"
#include "ui/QtUserServices.h"

namespace {

using burnlet_test::Bytes;

// Recorded messages, but real progress windows, so that their Abort and Esc can be tried.
class ProgressWindowServices : public plat::RecordingUserServices {
 public:
  std::unique_ptr<plat::IProgress> CreateProgress(const std::string& title) override { return qt_.CreateProgress(title); }

 private:
  CQtUserServices qt_;
};

// As above, and the pump handles the pending events as the program's does, so that input
// reaching an ungated pump shows.
class PumpingServices : public ProgressWindowServices {
 public:
  void PumpEvents(int maxEvents) override {
    RecordingUserServices::PumpEvents(maxEvents);
    PumpPendingEvents(maxEvents);
  }
};

CProgressDlg* ShownProgress() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* dialog = qobject_cast<CProgressDlg*>(w); dialog && dialog->isVisible()) return dialog;
  return nullptr;
}

class CdCommandTest : public testing::Test, public ui_test::AppFirst {
 protected:
  void SetUp() override {
    plat::InstallScsiTransport(&bus);
    SetSleepFunction([this](int ms) { sleeps.push_back(ms); });
    WriteCdCommandHooks().runWriteCd = [](CWriteCdDlg& dlg) {
      dlg.OnInitDialog();
      dlg.OnOK();
      return IDOK;
    };
    frame.chooseFile = [](bool, std::string*) { return false; };
    ASSERT_TRUE(frame.Create());
    frame.OnFileNew();
    frame.show();
  }
  void TearDown() override {
    WriteCdCommandHooks() = {};
    ForgetChosenConversionFolder();
    SetSleepFunction(nullptr);
    plat::InstallScsiTransport(nullptr);
  }
  plat::EmulatedCdRecorder& AddRecorder(plat::EmulatedDisc disc = {}) {
    return bus.Add(plat::ScsiAddress{0, 1, 0},
                   plat::MakeEmulatedRecorder("CDD2000", plat::EmulatedRecorderFamily::kSession, std::move(disc)));
  }
  // A clock whose every wait runs what the user does at that moment, then pumps as a real
  // wait does.
  void UserActsInWaits(std::function<void()> act) {
    SetSleepFunction([this, act](int ms) {
      sleeps.push_back(ms);
      QTimer::singleShot(0, &frame, act);
      PumpDuringWait();
    });
  }
  // Everything the user could start from the frame: Write to CD on the toolbar, Read track
  // from the menu, New (Ctrl+N), Remove in the playlist, and the window's close box.
  void TryEverything() {
    ++tries;
    devicesDuringTry = RegisteredDeviceCount();
    QTest::mouseClick(frame.ToolBar()->widgetForAction(frame.Action(ID_WRITE_CD)), Qt::LeftButton);
    frame.Action(ID_READ_TRACK)->trigger();
    QTest::keyClick(&frame, Qt::Key_N, Qt::ControlModifier);
    QTest::mouseClick(frame.View()->GetDlgItem(CBurnletView::kRemove), Qt::LeftButton);
    QCloseEvent close;
    QSpontaneKeyEvent::setSpontaneous(&close);
    QApplication::sendEvent(&frame, &close);
    closeAccepted = closeAccepted || close.isAccepted();
  }

  plat::EmulatedScsiBus bus{1};
  burnlet_test::BurnletMode burnletMode;
  testing_support::TempDir dir;
  testing_support::TempDir settings;
  ProgressWindowServices ui;
  CMainFrame frame{settings.Path()};
  std::vector<int> sleeps;
  int tries = 0;
  int devicesDuringTry = -1;
  bool closeAccepted = false;
};

TEST_F(CdCommandTest, NothingTheUserDoesInsideReadTrackReachesTheProgram) {
  plat::EmulatedDisc disc = plat::EmulatedDisc::Audio({100, 80});
  auto& emu = AddRecorder(disc);
  emu.Faults().notReady = 3;  // the drive spins up while the layout is read
  frame.Document().AddFile(burnlet_test::WriteWav(dir, "a.wav", 2, 16, 44100, 44100 * 4), "a");
  frame.View()->UpdatePlaylistList();
  frame.View()->PlaylistBox()->setCurrentRow(0);
  ASSERT_TRUE(frame.View()->GetDlgItem(CBurnletView::kRemove)->isEnabled());
  QSignalSpy writeCd(frame.Action(ID_WRITE_CD), &QAction::triggered);
  QSignalSpy fileNew(frame.Action(ID_FILE_NEW), &QAction::triggered);
  UserActsInWaits([this] { TryEverything(); });
  ReadTrackPrefix() = dir.File("song");
  // The track list: choose track 2.
  QTimer picker;
  picker.setInterval(10);
  QObject::connect(&picker, &QTimer::timeout, [&picker] {
    if (auto* dlg = qobject_cast<CReadTrackDlg*>(QApplication::activeModalWidget())) {
      picker.stop();
      auto* list = dlg->findChild<QTreeWidget*>();
      if (list && list->topLevelItemCount() > 1) list->topLevelItem(1)->setSelected(true);
      dlg->OnOK();
    }
  });
  picker.start();
  const int inquiries = static_cast<int>(emu.LogOf(0x12).size());

  frame.OnCommand(ID_READ_TRACK);

  EXPECT_EQ(tries, 3);
  EXPECT_EQ(devicesDuringTry, 1);  // the outer command's recorder was never deleted
  EXPECT_EQ(static_cast<int>(emu.LogOf(0x12).size()), inquiries + 1);  // one bus scan: no nested command
  EXPECT_EQ(writeCd.count(), 0);
  EXPECT_EQ(fileNew.count(), 0);
  EXPECT_EQ(frame.Document().GetCount(), 1);
  EXPECT_FALSE(closeAccepted);
  EXPECT_TRUE(frame.isVisible());
  EXPECT_FALSE(frame.CdCommandRunning());
  EXPECT_TRUE(ui.Messages().empty()) << ui.Messages()[0].text;
  const auto two = testing_support::ReadFileBytes(dir.File("song02.wav"));
  ASSERT_GT(two.size(), 44u);
  EXPECT_TRUE(Bytes(two.begin() + 44, two.end()) == cdtest::ImageBytes(disc, 100, 80));
  // Afterwards the frame takes its commands again.
  frame.OnCommand(ID_FILE_NEW);
  EXPECT_EQ(frame.Document().GetCount(), 0);
}

TEST_F(CdCommandTest, InsideWriteToCdOnlyTheProgressWindowsAbortAndEscAreLive) {
  auto& emu = AddRecorder();
  frame.Document().AddFile(burnlet_test::WriteWav(dir, "a.wav", 2, 16, 44100, 44100 * 4), "a");
  frame.View()->UpdatePlaylistList();
  frame.View()->PlaylistBox()->setCurrentRow(0);
  QSignalSpy writeCd(frame.Action(ID_WRITE_CD), &QAction::triggered);
  for (const bool byEscape : {true, false}) {
    SCOPED_TRACE(byEscape ? "Esc" : "Abort");
    emu.WriteFaults().transientWriteErrors = 1;  // a retry: the library waits 100 ms
    const std::size_t messages = ui.Messages().size();
    bool progressShown = false;
    UserActsInWaits([this, byEscape, &progressShown] {
      TryEverything();
      CProgressDlg* progress = ShownProgress();
      progressShown = progress != nullptr;
      if (byEscape)
        QTest::keyClick(&frame, Qt::Key_Escape);
      else if (progress)
        QTest::mouseClick(progress->GetDlgItem(CProgressDlg::kAbortId), Qt::LeftButton);
    });
    frame.OnCommand(ID_WRITE_CD);
    EXPECT_TRUE(progressShown);
    ASSERT_EQ(ui.Messages().size(), messages + 1);
    EXPECT_NE(ui.Messages().back().text.find("User aborted operation"), std::string::npos) << ui.Messages().back().text;
    EXPECT_FALSE(emu.Burn().finished);
  }
  EXPECT_EQ(devicesDuringTry, 1);
  EXPECT_EQ(writeCd.count(), 0);
  EXPECT_EQ(frame.Document().GetCount(), 1);
  EXPECT_FALSE(closeAccepted);
  EXPECT_EQ(RegisteredDeviceCount(), 0);
}

// The playlist player stops when a CD command starts, as its Stop button stops it: its
// notifications would run inside the command's waits and windows, and an entry that cannot
// be opened would put up its message box there.
TEST_F(CdCommandTest, TheCdCommandsStopThePlayerBeforeTheyStart) {
  CQtEventPoster poster;
  plat::FakeAudioSystem audio{poster};
  audio.SetAutoAdvance(true);  // the sound plays on whenever events are handled
  plat::InstallAudioSystem(&audio);
  struct Uninstall {
    ~Uninstall() { plat::InstallAudioSystem(nullptr); }
  } uninstall;
  const plat::ScsiAddress address{0, 1, 0};
  auto& reader = AddRecorder(plat::EmulatedDisc::Audio({100, 80}));
  reader.Faults().notReady = 3;
  const std::string second = dir.File("b.wav");
  frame.Document().AddFile(burnlet_test::WriteWav(dir, "a.wav", 2, 16, 44100, 44100 * 4), "a");
  frame.Document().AddFile(burnlet_test::WriteWav(dir, "b.wav", 2, 16, 44100, 44100 * 4), "b");
  frame.View()->UpdatePlaylistList();
  const auto playTowardsTheVanishedEntry = [&] {
    frame.View()->PlaylistBox()->setCurrentRow(0);
    frame.View()->OnCommand(CBurnletView::kPlayList);
    ASSERT_NE(frame.View()->Player(), nullptr);
  };

  SCOPED_TRACE("Read track");
  ASSERT_EQ(std::remove(second.c_str()), 0);
  playTowardsTheVanishedEntry();
  ReadTrackPrefix() = dir.File("song");
  bool playerInCommand = true;
  QTimer picker;
  picker.setInterval(10);
  QObject::connect(&picker, &QTimer::timeout, [&] {
    if (auto* dlg = qobject_cast<CReadTrackDlg*>(QApplication::activeModalWidget())) {
      picker.stop();
      playerInCommand = frame.View()->Player() != nullptr;
      dlg->findChild<QTreeWidget*>()->topLevelItem(1)->setSelected(true);
      dlg->OnOK();
    }
  });
  picker.start();
  frame.OnCommand(ID_READ_TRACK);
  EXPECT_FALSE(playerInCommand);
  EXPECT_EQ(frame.View()->Player(), nullptr);
  EXPECT_TRUE(ui.Messages().empty()) << ui.Messages()[0].text;
  EXPECT_GT(testing_support::FileSize(dir.File("song02.wav")), 44);

  SCOPED_TRACE("Write to CD");
  bus.Remove(address);
  AddRecorder();  // a blank disc
  burnlet_test::WriteWav(dir, "b.wav", 2, 16, 44100, 44100 * 4);
  playTowardsTheVanishedEntry();
  playerInCommand = true;
  WriteCdCommandHooks().runWriteCd = [&](CWriteCdDlg& dlg) {
    playerInCommand = frame.View()->Player() != nullptr;
    // The command has the entry open already; the player would have to open it again.
    std::remove(second.c_str());
    dlg.OnInitDialog();
    dlg.OnOK();
    return IDOK;
  };
  frame.OnCommand(ID_WRITE_CD);
  EXPECT_FALSE(playerInCommand);
  EXPECT_EQ(frame.View()->Player(), nullptr);
  ASSERT_EQ(ui.Messages().size(), 1u) << ui.Messages()[0].text;
  EXPECT_EQ(ui.Messages()[0].text, "The CD was written.");
  frame.View()->StopPlayer();
}

TEST_F(CdCommandTest, APlaylistLongerThanACdIsRefusedWithItsMessage) {
  // 81 minutes of CD audio in one (sparse) file: refused before the bus is touched.
  auto& emu = AddRecorder();
  const std::int64_t bytes = std::int64_t(81) * 60 * 176400;
  const std::string path = dir.File("long.wav");
  testing_support::WriteFileBytes(path, testing_support::WavBuilder().Format(2, 16, 44100).Data({}, bytes).Build());
  std::filesystem::resize_file(path, static_cast<std::uintmax_t>(44 + bytes));
  frame.Document().AddFile(path, "long");
  ASSERT_EQ(frame.Document().GetCount(), 1);
  frame.OnCommand(ID_WRITE_CD);
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Messages()[0].text, "The playlist does not fit on a CD (99 tracks and 80 minutes at most).");
  EXPECT_TRUE(emu.Log().empty());
}

// ---- Read track on a full disk ------------------------------------------------------------

// Read track from the frame's command while the disk takes only part of what it writes (a
// file-size limit stands in for a full disk): one message names the track's file and the
// cause; an earlier file of that name stays byte for byte, or no file is made under it; a
// track read whole before it keeps its name; nothing is left beside them.
struct ReadTrackFailureCase {
  const char* name;
  std::vector<int> tracks;  // chosen in the dialog; the last one, track 2, cannot be written whole
  bool earlier;             // an earlier song02.wav, which the user agrees to replace
};

void PrintTo(const ReadTrackFailureCase& c, std::ostream* os) { *os << c.name; }

class ReadTrackFailedWriteTest : public CdCommandTest, public testing::WithParamInterface<ReadTrackFailureCase> {};

TEST_P(ReadTrackFailedWriteTest, SaysItOnceAndKeepsTheEarlierFile) {
  const ReadTrackFailureCase& c = GetParam();
  // Track 1 of 40 sectors fits under the limit; track 2 of 90 does not.
  const plat::EmulatedDisc disc = plat::EmulatedDisc::Audio({40, 90});
  AddRecorder(disc);
  ReadTrackPrefix() = dir.File("song");
  const std::string failing = dir.File("song02.wav");
  if (c.earlier) {
    burnlet_test::WriteWav(dir, "song02.wav", 2, 16, 44100, 1000);
    ui.ScriptAnswers({plat::IDYES});  // replace it
  }
  const Bytes earlierBytes = c.earlier ? testing_support::ReadFileBytes(failing) : Bytes{};
  std::vector<std::string> expected = testing_support::FolderListing(dir.Path());
  QTimer picker;
  picker.setInterval(10);
  QObject::connect(&picker, &QTimer::timeout, [&picker, &c] {
    if (auto* dlg = qobject_cast<CReadTrackDlg*>(QApplication::activeModalWidget())) {
      picker.stop();
      auto* list = dlg->findChild<QTreeWidget*>();
      for (int t : c.tracks)
        if (list && list->topLevelItemCount() > t) list->topLevelItem(t)->setSelected(true);
      dlg->OnOK();
    }
  });
  picker.start();
  {
    testing_support::FileSizeLimit limit(150000);
    frame.OnCommand(ID_READ_TRACK);
  }

  std::vector<std::string> said;
  for (const auto& m : ui.Messages())
    if ((m.style & plat::MB_ICONQUESTION) != plat::MB_ICONQUESTION) said.push_back(m.text);
  ASSERT_EQ(said.size(), 1u) << (said.empty() ? std::string("nothing said") : said[0] + "\n" + said.back());
  EXPECT_NE(said[0].find(PathForText(failing)), std::string::npos) << said[0];
  EXPECT_NE(said[0].find(plat::LoadString(5872)), std::string::npos) << said[0];
  if (c.earlier) {
    EXPECT_EQ(testing_support::ReadFileBytes(failing), earlierBytes);
  } else {
    EXPECT_FALSE(std::filesystem::exists(failing));
  }
  if (c.tracks.front() == 0) {
    const Bytes one = testing_support::ReadFileBytes(dir.File("song01.wav"));
    ASSERT_GT(one.size(), 44u);
    EXPECT_TRUE(Bytes(one.begin() + 44, one.end()) == cdtest::ImageBytes(disc, 0, 40));
    expected.push_back("song01.wav");
    std::sort(expected.begin(), expected.end());
  }
  EXPECT_EQ(testing_support::FolderListing(dir.Path()), expected);
  EXPECT_EQ(RegisteredDeviceCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Tracks, ReadTrackFailedWriteTest,
                         testing::Values(ReadTrackFailureCase{"New", {1}, false},
                                         ReadTrackFailureCase{"OverEarlier", {1}, true},
                                         ReadTrackFailureCase{"AfterAWholeTrack", {0, 1}, true}),
                         [](const testing::TestParamInfo<ReadTrackFailureCase>& row) { return row.param.name; });

// ---- Convert, then write ----------------------------------------------------------------------

// frames of a tone at rate: per channel its frequency [Hz]; 8-bit samples are unsigned.
Bytes TonePcm(std::int64_t frames, std::uint32_t rate, int bits, const std::vector<double>& frequencies, double amplitude) {
  Bytes out;
  for (std::int64_t i = 0; i < frames; ++i) {
    for (double f : frequencies) {
      const double v = amplitude * std::sin(2.0 * M_PI * f * static_cast<double>(i) / rate);
      if (bits == 8) {
        out.push_back(static_cast<std::uint8_t>(std::lround(128.0 + v)));
      } else {
        const auto s = static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(v)));
        out.push_back(static_cast<std::uint8_t>(s & 0xFF));
        out.push_back(static_cast<std::uint8_t>(s >> 8));
      }
    }
  }
  return out;
}

struct ToneSource {
  const char* name;
  int channels, bits;
  std::uint32_t rate;
  std::vector<double> frequencies;  // [Hz] per channel
  double amplitude;                 // in the source's own sample units
};

class ConvertThenWriteTest : public CdCommandTest {
 protected:
  // Writes the sources as a playlist through Write to CD, converting them into a scratch
  // folder, and compares every track on the disc with the tone sampled at 44,100 Hz.
  void BurnAndCompare(const std::vector<ToneSource>& sources) {
    auto& emu = AddRecorder();
    const double seconds = 5.0;
    for (const ToneSource& s : sources) {
      const auto frames = static_cast<std::int64_t>(seconds * s.rate);
      const std::string path = dir.File(std::string(s.name) + ".wav");
      testing_support::WriteFileBytes(path, testing_support::WavBuilder()
                                                .Format(s.channels, s.bits, s.rate)
                                                .Data(TonePcm(frames, s.rate, s.bits, s.frequencies, s.amplitude))
                                                .Build());
      frame.Document().AddFile(path, s.name);
    }
    const std::string folder = dir.File("converted");
    std::filesystem::create_directory(folder);
    bool checked = false;
    WriteCdCommandHooks().runCheckFormat = [&](CCheckCdFormatDlg& dlg) {
      dlg.chooseFolder = [&](std::string* chosen) { return *chosen = folder + "/", true; };
      dlg.freeBytes = [](const std::string&) { return std::int64_t(1) << 33; };
      dlg.OnInitDialog();
      dlg.OnChange();
      checked = true;
      return IDOK;
    };
    frame.OnCommand(ID_WRITE_CD);
    EXPECT_TRUE(checked);
    // The one message is the finished write's own.
    ASSERT_EQ(ui.Messages().size(), 1u) << ui.Messages()[0].text;
    EXPECT_EQ(ui.Messages()[0].text, "The CD was written.");
    const plat::EmulatedBurn& burn = emu.Burn();
    ASSERT_TRUE(burn.finished);
    ASSERT_EQ(burn.tracks.size(), sources.size());
    for (std::size_t t = 0; t < sources.size(); ++t) {
      const ToneSource& s = sources[t];
      SCOPED_TRACE(s.name);
      // 16-bit amplitude of the tone; 8-bit samples are the high byte of 16-bit ones.
      const double amplitude = s.bits == 8 ? s.amplitude * 256.0 : s.amplitude;
      const int frames = static_cast<int>(seconds * 44100);
      const int end = t + 1 < burn.tracks.size() ? burn.tracks[t + 1].start : burn.leadOut;
      ASSERT_GE((end - burn.tracks[t].start) * 588, frames - 588);
      // Compare away from the ends, where the resampler's filter has no neighbours.
      double worst = 0;
      for (int i = 2000; i < frames - 2000; ++i) {
        const int lba = burn.tracks[t].start + i / 588;
        const std::uint8_t* pcm = burn.sectors.at(lba).data() + (i % 588) * 4;
        for (int c = 0; c < 2; ++c) {
          const double f = s.frequencies[s.channels == 1 ? 0 : static_cast<std::size_t>(c)];
          const double expected = amplitude * std::sin(2.0 * M_PI * f * i / 44100.0);
          const auto got = static_cast<std::int16_t>(pcm[2 * c] | (pcm[2 * c + 1] << 8));
          worst = std::max(worst, std::abs(got - expected));
        }
      }
      // Within 0.2% of the tone's amplitude, plus the source's own quantisation.
      EXPECT_LT(worst, 0.002 * amplitude + (s.bits == 8 ? 256.0 : 4.0));
    }
  }
};

// The conversion shows its progress window and handles events at once; a click on Remove
// waiting at that moment must not reach the playlist that is being written.
TEST_F(ConvertThenWriteTest, InputWaitingWhenTheConversionStartsIsDropped) {
  PumpingServices services;
  auto& emu = AddRecorder();
  const std::string eight = dir.File("eight.wav");
  testing_support::WriteFileBytes(eight, testing_support::WavBuilder()
                                             .Format(1, 8, 22050)
                                             .Data(TonePcm(22050 * 5, 22050, 8, {1000.0}, 100.0))
                                             .Build());
  frame.Document().AddFile(eight, "eight");
  frame.Document().AddFile(burnlet_test::WriteWav(dir, "cd.wav", 2, 16, 44100, 44100 * 4), "cd");
  frame.View()->UpdatePlaylistList();
  frame.View()->PlaylistBox()->setCurrentRow(0);
  QWidget* remove = frame.View()->GetDlgItem(CBurnletView::kRemove);
  ASSERT_TRUE(remove->isEnabled());
  const std::string folder = dir.File("converted");
  std::filesystem::create_directory(folder);
  WriteCdCommandHooks().runCheckFormat = [&](CCheckCdFormatDlg& dlg) {
    dlg.chooseFolder = [&](std::string* chosen) { return *chosen = folder + "/", true; };
    dlg.freeBytes = [](const std::string&) { return std::int64_t(1) << 33; };
    dlg.OnInitDialog();
    dlg.OnChange();
    ui_test::PostClick(remove, remove->rect().center());  // handled at the next pump
    return IDOK;
  };
  frame.OnCommand(ID_WRITE_CD);
  EXPECT_EQ(frame.Document().GetCount(), 2);
  ASSERT_EQ(services.Messages().size(), 1u) << services.Messages()[0].text;
  EXPECT_EQ(services.Messages()[0].text, "The CD was written.");
  ASSERT_TRUE(emu.Burn().finished);
  EXPECT_EQ(emu.Burn().tracks.size(), 2u);
  // After the command the same click reaches the playlist: the test's click is a real one.
  ui_test::PostClick(remove, remove->rect().center());
  QCoreApplication::processEvents();
  EXPECT_EQ(frame.Document().GetCount(), 1);
}

TEST_F(ConvertThenWriteTest, MonoAt22050AndStereoAt48000AreConvertedThenWritten) {
  BurnAndCompare({{"mono22050", 1, 16, 22050, {1000.0}, 8000.0}, {"stereo48000", 2, 16, 48000, {440.0, 660.0}, 9000.0}});
}

TEST_F(ConvertThenWriteTest, EightBitSourcesAreConvertedThenWritten) {
  BurnAndCompare({{"eight22050", 1, 8, 22050, {1000.0}, 100.0}, {"eight44100", 2, 8, 44100, {440.0, 660.0}, 90.0}});
}

}  // namespace
