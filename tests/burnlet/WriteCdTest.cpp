// Write to CD: the speed lines and estimates of "Write to CD", Convert enabling in "Check CD
// Format", and the whole command through the frame's dispatch on the emulated bus (a disc
// burned and read back, Simulate, the playlist checks, no recorder, a failing write).

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <cstring>
#include <QListWidget>
#include <algorithm>

#include "burnlet/BurnletApp.h"
#include "burnlet/BurnletView.h"
#include "burnlet/CheckCdFormatDlg.h"
#include "burnlet/MainFrame.h"
#include "burnlet/WriteCdCommand.h"
#include "burnlet/WriteCdDlg.h"
#include "burnlet/cddevice/DeviceRegistry.h"
#include "burnlet/cddevice/FormatDiscRecorder.h"
#include "burnlet/cddevice/WriteSessionRecorder.h"
#include "platform/EmulatedCdRecorder.h"
#include "platform/EmulatedScsiBus.h"
#include "platform/StringTable.h"
#include "platform/UserServices.h"
#include "storage/BufferedFile.h"
#include "burnlet/CdFormatConversion.h"
#include "burnlet/ConvertedCopies.h"
#include "storage/WaveFile.h"
#include "tests/burnlet/BurnletTestFiles.h"
#include "toolbox/CdFormat.h"
#include "toolbox/ChannelConvert.h"
#include <filesystem>
#include <optional>
#include "tests/ui/UiTestSupport.h"

namespace {

using burnlet_test::Bytes;

DEVICEDESC Desc(const char* product) {
  DEVICEDESC d;
  std::memset(d.identification, ' ', sizeof d.identification);
  std::memcpy(d.identification, "EMULATED", 8);
  std::memcpy(d.identification + 8, product, std::strlen(product));
  return d;
}

class WriteCdDlgTest : public testing::Test, public ui_test::AppFirst {};

TEST_F(WriteCdDlgTest, SpeedLinesAndEstimatesFollowTheRecorder) {
  // CDD2000: codes 0..1; RO1060C: 1..1.
  auto cdd2000 = std::make_unique<CCDD2000Drive>(Desc("CDD2000"));
  auto ro1060 = std::make_unique<CRO1060CDrive>(Desc("RO1060C"));
  CWriteCdDlg dlg(nullptr);
  dlg.SetRecorders({cdd2000.get(), ro1060.get()});
  dlg.SetSummary(12, 333000);
  dlg.OnInitDialog();
  auto* speed = qobject_cast<QComboBox*>(dlg.GetDlgItem(CWriteCdDlg::kSpeedId));
  ASSERT_EQ(speed->count(), 2);
  EXPECT_EQ(speed->itemText(0), "1X  150KB/sec");
  EXPECT_EQ(speed->itemText(1), "2X  300KB/sec");
  EXPECT_EQ(speed->currentIndex(), 1);
  EXPECT_EQ(dlg.ChosenRecorder(), cdd2000.get());
  EXPECT_EQ(dlg.GetItemText(CWriteCdDlg::kPlayingTimeId), "74:02:00");
  EXPECT_EQ(dlg.GetItemText(CWriteCdDlg::kRecordingTimeId), "40 minutes");
  EXPECT_EQ(dlg.GetItemText(CWriteCdDlg::kTracksId), "12");
  EXPECT_EQ(dlg.GetItemText(CWriteCdDlg::kBlocksId), "333000");
  speed->setCurrentIndex(0);
  dlg.OnSelchangeSpeed();
  EXPECT_EQ(dlg.GetItemText(CWriteCdDlg::kRecordingTimeId), "79 minutes");
  EXPECT_EQ(dlg.SpeedCode(), 0);
  // A recorder with one code offers that line alone.
  auto* device = qobject_cast<QComboBox*>(dlg.GetDlgItem(CWriteCdDlg::kDeviceId));
  device->setCurrentIndex(1);
  dlg.OnSelchangeDevice();
  ASSERT_EQ(speed->count(), 1);
  EXPECT_EQ(speed->itemText(0), "2X  300KB/sec");
  EXPECT_EQ(dlg.SpeedCode(), 1);
}

TEST_F(WriteCdDlgTest, CodesInBetweenAreNotOffered) {
  // The format-disc recorder has codes 0..3: lines for 1X and 6X only.
  auto khsw = std::make_unique<CKHSWDrive>(Desc("KHSW/OB-01"));
  CWriteCdDlg dlg(nullptr);
  dlg.SetRecorders({khsw.get()});
  dlg.OnInitDialog();
  auto* speed = qobject_cast<QComboBox*>(dlg.GetDlgItem(CWriteCdDlg::kSpeedId));
  ASSERT_EQ(speed->count(), 2);
  EXPECT_EQ(speed->itemText(1), "6X  900KB/sec");
  EXPECT_EQ(dlg.SpeedCode(), 3);
}

TEST_F(WriteCdDlgTest, ConvertFollowsTheSpaceOfTheChosenDirectory) {
  CCheckCdFormatDlg dlg(nullptr);
  dlg.SetFiles({"Soundfile 1 - a (a.wav) is not in CD format"}, 600, "/music");
  std::int64_t free = 500ll * 1048576;
  dlg.freeBytes = [&](const std::string&) { return free; };
  dlg.OnInitDialog();
  EXPECT_EQ(dlg.GetItemText(CCheckCdFormatDlg::kNeededId), "600 MB");
  EXPECT_EQ(dlg.GetItemText(CCheckCdFormatDlg::kAvailableId), "501 MB");
  EXPECT_FALSE(dlg.GetDlgItem(IDOK)->isEnabled());
  dlg.chooseFolder = [](std::string* folder) {
    *folder = "/big";
    return true;
  };
  free = 700ll * 1048576;
  dlg.OnChange();
  EXPECT_EQ(dlg.TempDirectory(), "/big/");
  EXPECT_EQ(dlg.GetItemText(CCheckCdFormatDlg::kDirectoryId), "/big/");
  EXPECT_EQ(dlg.GetItemText(CCheckCdFormatDlg::kAvailableId), "701 MB");
  EXPECT_TRUE(dlg.GetDlgItem(IDOK)->isEnabled());
  // A cancelled chooser changes nothing.
  dlg.chooseFolder = [](std::string*) { return false; };
  free = 1;
  dlg.OnChange();
  EXPECT_EQ(dlg.TempDirectory(), "/big/");
  EXPECT_TRUE(dlg.GetDlgItem(IDOK)->isEnabled());
  EXPECT_EQ(qobject_cast<QListWidget*>(dlg.GetDlgItem(CCheckCdFormatDlg::kListId))->count(), 1);
}

// ---- the command through the frame -----------------------------------------------------------

class WriteCdCommandTest : public testing::Test, public ui_test::AppFirst {
 protected:
  void SetUp() override {
    SelectBurnletEnvironment();
    plat::InstallScsiTransport(&bus);
    SetSleepFunction([this](int ms) { sleeps.push_back(ms); });
    WriteCdCommandHooks().runWriteCd = [this](CWriteCdDlg& dlg) {
      dlg.OnInitDialog();
      offered = dlg.SpeedFactors();
      if (simulate) qobject_cast<QAbstractButton*>(dlg.GetDlgItem(CWriteCdDlg::kSimulateId))->setChecked(true);
      dlg.OnOK();
      return IDOK;
    };
    WriteCdCommandHooks().runCheckFormat = [this](CCheckCdFormatDlg& dlg) {
      dlg.OnInitDialog();
      checkShown = true;
      return IDCANCEL;
    };
  }
  void TearDown() override {
    WriteCdCommandHooks() = {};
    ForgetChosenConversionFolder();
    CdCopyCreatedHook() = nullptr;
    SetSleepFunction(nullptr);
    plat::InstallScsiTransport(nullptr);
    plat::SelectProgramStrings(0);
    SetFileFlavor(FileFlavor::Sonrest);
  }
  plat::EmulatedCdRecorder& AddRecorder() {
    return bus.Add(plat::ScsiAddress{0, 1, 0},
                   plat::MakeEmulatedRecorder("CDD2000", plat::EmulatedRecorderFamily::kSession));
  }
  plat::EmulatedScsiBus bus{1};
  testing_support::TempDir dir;
  testing_support::TempDir settings;
  plat::RecordingUserServices ui;
  std::vector<int> sleeps;
  std::vector<std::uint16_t> offered;
  bool simulate = false;
  bool checkShown = false;
};

TEST_F(WriteCdCommandTest, BurnsThePlaylistWithGapsAndReadsBackAsItWas) {
  auto& emu = AddRecorder();
  const std::string a = burnlet_test::WriteWav(dir, "a.wav", 2, 16, 44100, 44100 * 4 + 10);
  const std::string b = burnlet_test::WriteWav(dir, "b.wav", 2, 16, 44100, 44100 * 5);
  CMainFrame frame(settings.Path());
  ASSERT_TRUE(frame.Create());
  frame.OnFileNew();
  frame.Document().AddFile(a, "a");
  frame.Document().AddFile(b, "b");
  ASSERT_EQ(frame.Document().GetCount(), 2);
  frame.Document().GetEntry(0).gap = 1.0;  // one second before track 2
  frame.View()->UpdatePlaylistList();
  EXPECT_TRUE(frame.Action(ID_WRITE_CD)->isEnabled());
  frame.OnCommand(ID_WRITE_CD);
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Messages()[0].text, "The CD was written.");
  EXPECT_EQ(offered, (std::vector<std::uint16_t>{1, 2}));
  const plat::EmulatedBurn& burn = emu.Burn();
  ASSERT_TRUE(burn.finished);
  EXPECT_TRUE(burn.closed);
  ASSERT_EQ(burn.tracks.size(), 2u);
  const int len1 = (44100 * 4 + 10) * 4 / 2352 + 1;
  EXPECT_EQ(burn.tracks[0].start, 0);
  EXPECT_EQ(burn.tracks[1].start, len1 + 75);
  EXPECT_EQ(burn.leadOut, len1 + 75 + 44100 * 5 * 4 / 2352);
  // Audio byte for byte, the pre-gaps silent.
  const Bytes pcmA = burnlet_test::MakePcm(44100 * 4 + 10, 2, 16);
  Bytes track1;
  for (int lba = 0; lba < len1; ++lba) track1.insert(track1.end(), burn.sectors.at(lba).begin(), burn.sectors.at(lba).end());
  EXPECT_TRUE(std::equal(pcmA.begin(), pcmA.end(), track1.begin()));
  EXPECT_TRUE(std::all_of(track1.begin() + static_cast<long>(pcmA.size()), track1.end(), [](std::uint8_t v) { return v == 0; }));
  EXPECT_EQ(burn.sectors.at(len1 + 10), std::vector<std::uint8_t>(2352, 0));
  EXPECT_EQ(burn.sectors.at(-150), std::vector<std::uint8_t>(2352, 0));
  EXPECT_EQ(RegisteredDeviceCount(), 0);
  EXPECT_FALSE(ui.Progresses().empty());
}

TEST_F(WriteCdCommandTest, SimulateKeepsNothing) {
  auto& emu = AddRecorder();
  const std::string a = burnlet_test::WriteWav(dir, "a.wav", 2, 16, 44100, 44100 * 4);
  CMainFrame frame(settings.Path());
  ASSERT_TRUE(frame.Create());
  frame.OnFileNew();
  frame.Document().AddFile(a, "a");
  simulate = true;
  frame.OnCommand(ID_WRITE_CD);
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Messages()[0].text, "The simulated writing of the CD ended without an error: nothing was written.");
  EXPECT_TRUE(emu.TestWrite());
  EXPECT_FALSE(emu.Burn().finished);
  EXPECT_TRUE(emu.Burn().sectors.empty());
}

TEST_F(WriteCdCommandTest, PlaylistChecksComeFirst) {
  AddRecorder();
  const std::string shortOne = burnlet_test::WriteWav(dir, "short.wav", 2, 16, 44100, 44100 * 3);
  const std::string mono = burnlet_test::WriteWav(dir, "mono.wav", 1, 16, 22050, 22050 * 6);
  CMainFrame frame(settings.Path());
  ASSERT_TRUE(frame.Create());
  frame.OnFileNew();
  frame.Document().AddFile(shortOne, "short");
  frame.OnCommand(ID_WRITE_CD);
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Messages()[0].text, "Playing time of soundfile 1 - short (" + shortOne +
                                       ") is shorter than 4 seconds. CD track must be at least 4 seconds long.");
  // A file in another format goes to "Check CD Format"; cancelling writes nothing.
  frame.Document().RemoveAll();
  frame.Document().AddFile(mono, "mono");
  frame.OnCommand(ID_WRITE_CD);
  EXPECT_TRUE(checkShown);
  EXPECT_EQ(ui.Messages().size(), 1u);
  // More than 99 tracks.
  for (int i = 0; i < 99; ++i) frame.Document().AppendEntry(frame.Document().GetEntry(0));
  frame.OnCommand(ID_WRITE_CD);
  ASSERT_EQ(ui.Messages().size(), 2u);
  EXPECT_EQ(ui.Messages()[1].text, "The maximum number of tracks on a CD can be 99.");
}

TEST_F(WriteCdCommandTest, NoRecorderAndAFailingWriteAreShown) {
  const std::string a = burnlet_test::WriteWav(dir, "a.wav", 2, 16, 44100, 44100 * 4);
  CMainFrame frame(settings.Path());
  ASSERT_TRUE(frame.Create());
  frame.OnFileNew();
  frame.Document().AddFile(a, "a");
  frame.OnCommand(ID_WRITE_CD);
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_NE(ui.Messages()[0].text.find("Unable to find a known CD-Recorder"), std::string::npos);
  auto& emu = AddRecorder();
  emu.WriteFaults().underrunAfterWrites = 2;
  frame.OnCommand(ID_WRITE_CD);
  ASSERT_EQ(ui.Messages().size(), 2u);
  EXPECT_NE(ui.Messages()[1].text.find("'WRITE' command failed on device 0:1:0"), std::string::npos);
  EXPECT_EQ(sleeps, std::vector<int>(5, 100));
  EXPECT_EQ(RegisteredDeviceCount(), 0);
}

// A drive that refuses to close the disc leaves it open, unreadable in players: the command
// shows the failure, never "The CD was written.". After a test write nothing can be left
// open, so the same refusal ends a simulation with its own message.
TEST_F(WriteCdCommandTest, ARefusedCloseIsShownAsAFailure) {
  auto& emu = AddRecorder();
  emu.Faults().illegalOpcodes = {0xE9};  // the session families' fixation
  const std::string a = burnlet_test::WriteWav(dir, "a.wav", 2, 16, 44100, 44100 * 4);
  CMainFrame frame(settings.Path());
  ASSERT_TRUE(frame.Create());
  frame.OnFileNew();
  frame.Document().AddFile(a, "a");
  simulate = true;
  frame.OnCommand(ID_WRITE_CD);
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Messages()[0].text,
            "The simulated writing of the CD ended without an error: nothing was written.");
  simulate = false;
  frame.OnCommand(ID_WRITE_CD);
  ASSERT_EQ(ui.Messages().size(), 2u);
  EXPECT_NE(ui.Messages()[1].text.find("'CLOSE SESSION' command failed on device 0:1:0"), std::string::npos)
      << ui.Messages()[1].text;
  EXPECT_EQ(emu.LogOf(0xE9).size(), 2u);
  EXPECT_TRUE(emu.Burn().finished);
  EXPECT_FALSE(emu.Burn().closed);
  EXPECT_EQ(RegisteredDeviceCount(), 0);
}

// The audio of track 1 as burned: its sectors from LBA 0, cut to bytes.
Bytes BurnedTrack(const plat::EmulatedBurn& burn, std::size_t bytes) {
  Bytes out;
  for (int lba = 0; out.size() < bytes; ++lba) {
    const auto& sector = burn.sectors.at(lba);
    out.insert(out.end(), sector.begin(), sector.end());
  }
  out.resize(bytes);
  return out;
}

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// 8-bit sources are converted as their 16-bit values, (byte - 128) x 256: at 44,100 Hz the
// disc holds exactly those (mono on both channels); at 22,050 Hz exactly what the same
// conversion makes of a 16-bit file holding those values. The copies made on the way are
// gone afterwards, and the folder chosen with Change is offered again the next time.
TEST_F(WriteCdCommandTest, EightBitSourcesBurnAsTheirSixteenBitValues) {
  struct Case {
    int channels;
    std::uint32_t rate;
  };
  const std::string folder = dir.File("copies") + "/";
  std::filesystem::create_directory(folder);
  std::vector<std::string> offeredFolders;
  WriteCdCommandHooks().runCheckFormat = [&](CCheckCdFormatDlg& dlg) {
    dlg.OnInitDialog();
    offeredFolders.push_back(dlg.TempDirectory());
    dlg.chooseFolder = [&](std::string* chosen) {
      *chosen = folder;
      return true;
    };
    dlg.OnChange();
    return IDOK;
  };
  for (const Case c : {Case{2, 44100}, Case{1, 44100}, Case{1, 22050}}) {
    SCOPED_TRACE(testing::Message() << c.channels << " channels at " << c.rate);
    ui.Clear();
    bus.Remove(plat::ScsiAddress{0, 1, 0});
    auto& emu = AddRecorder();
    const std::int64_t frames = c.rate * 4 + 123;  // odd: 8-bit mono data end in a RIFF pad byte
    const std::string name = "eight-" + std::to_string(c.channels) + "-" + std::to_string(c.rate) + ".wav";
    const std::string source = burnlet_test::WriteWav(dir, name, c.channels, 8, c.rate, frames);
    const Bytes stored = burnlet_test::MakePcm(frames, c.channels, 8);
    // The independent computation: each byte as a signed 16-bit value.
    std::vector<std::int16_t> wide;
    for (std::uint8_t b : stored) wide.push_back(static_cast<std::int16_t>((b - 128) * 256));
    Bytes expected;
    if (c.rate == 44100) {
      for (std::size_t i = 0; i < wide.size(); ++i) {
        for (int k = 0; k < 3 - c.channels; ++k) {  // mono: the same value on both channels
          expected.push_back(static_cast<std::uint8_t>(wide[i] & 0xFF));
          expected.push_back(static_cast<std::uint8_t>((wide[i] >> 8) & 0xFF));
        }
      }
    } else {
      const std::string wide16 = dir.File("wide16.wav");
      testing_support::WriteFileBytes(
          wide16, testing_support::WavBuilder().Format(c.channels, 16, c.rate).Data(testing_support::Samples16(wide)).Build());
      CWaveFile in, out;
      ASSERT_TRUE(in.Open(wide16, OF_READ));
      ASSERT_TRUE(out.Open(dir.File("wide16-cd.wav"), OF_CREATE | OF_READWRITE));
      ASSERT_EQ(ConvertToCDFormat(&in, &out, kCdQualityVeryGood, kPhaseNone, -1, -1, nullptr), 0);
      out.Close();
      const Bytes file = testing_support::ReadFileBytes(dir.File("wide16-cd.wav"));
      expected.assign(file.begin() + 44, file.end());
    }
    CMainFrame frame(settings.Path());
    ASSERT_TRUE(frame.Create());
    frame.OnFileNew();
    frame.Document().AddFile(source, "eight");
    frame.OnCommand(ID_WRITE_CD);
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(ui.Messages()[0].text, "The CD was written.");
    ASSERT_TRUE(emu.Burn().finished);
    EXPECT_EQ(emu.Burn().leadOut, static_cast<int>((expected.size() + 2351) / 2352));
    const Bytes burned = BurnedTrack(emu.Burn(), expected.size());
    std::size_t firstDiff = 0;
    while (firstDiff < expected.size() && burned[firstDiff] == expected[firstDiff]) ++firstDiff;
    EXPECT_EQ(firstDiff, expected.size()) << "of " << expected.size();
    EXPECT_TRUE(FilesIn(folder).empty());
  }
  // The first time the dialog offers the current folder, afterwards the one chosen.
  ASSERT_EQ(offeredFolders.size(), 3u);
  EXPECT_EQ(offeredFolders[0], std::filesystem::current_path().string() + "/");
  EXPECT_EQ(offeredFolders[1], folder);
  EXPECT_EQ(offeredFolders[2], folder);
}

// Whatever the outcome, no converted copy stays: cancelled in "Write to CD", a failed write,
// and a playlist too long for a CD, which is refused before anything is converted.
TEST_F(WriteCdCommandTest, NoConvertedCopyOutlivesTheCommand) {
  auto& emu = AddRecorder();
  const std::string folder = dir.File("copies") + "/";
  std::filesystem::create_directory(folder);
  WriteCdCommandHooks().runCheckFormat = [&](CCheckCdFormatDlg& dlg) {
    dlg.OnInitDialog();
    checkShown = true;
    dlg.chooseFolder = [&](std::string* chosen) {
      *chosen = folder;
      return true;
    };
    dlg.OnChange();
    return IDOK;
  };
  const std::string mono = burnlet_test::WriteWav(dir, "mono.wav", 1, 16, 22050, 22050 * 5);
  CMainFrame frame(settings.Path());
  ASSERT_TRUE(frame.Create());
  frame.OnFileNew();
  frame.Document().AddFile(mono, "mono");
  bool copyThere = false;
  WriteCdCommandHooks().runWriteCd = [&](CWriteCdDlg&) {
    copyThere = FilesIn(folder) == std::vector<std::string>{"mono.wav"};
    return IDCANCEL;
  };
  frame.OnCommand(ID_WRITE_CD);
  EXPECT_TRUE(copyThere);
  EXPECT_TRUE(FilesIn(folder).empty());
  EXPECT_TRUE(ui.Messages().empty());

  WriteCdCommandHooks().runWriteCd = [](CWriteCdDlg& dlg) {
    dlg.OnInitDialog();
    dlg.OnOK();
    return IDOK;
  };
  emu.WriteFaults().underrunAfterWrites = 2;
  frame.OnCommand(ID_WRITE_CD);
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_NE(ui.Messages()[0].text.find("'WRITE' command failed"), std::string::npos);
  EXPECT_TRUE(FilesIn(folder).empty());
  EXPECT_EQ(FilesIn(dir.Path() + "/"), (std::vector<std::string>{"copies", "mono.wav"}));

  // 81 minutes at 4,000 Hz: over 80 once converted, so nothing is converted.
  ui.Clear();
  checkShown = false;
  const std::string longOne = burnlet_test::WriteWav(dir, "long.wav", 1, 8, 4000, 4000LL * 60 * 81);
  frame.Document().RemoveAll();
  frame.Document().AddFile(longOne, "long");
  frame.OnCommand(ID_WRITE_CD);
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Messages()[0].text, "The playlist does not fit on a CD (99 tracks and 80 minutes at most).");
  EXPECT_FALSE(checkShown);
  EXPECT_TRUE(FilesIn(folder).empty());
}

// The copy is created exclusively under the first free name: whatever stands under the
// source's name in the chosen folder (the user's file, a link to a file or to nothing, a
// folder) is passed over, neither written through nor removed, and the copy takes
// "mono (2).wav". The name is as it was after the command and after the exit-time clean-up.
TEST_F(WriteCdCommandTest, TheCopyPassesOverAnythingUnderItsName) {
  const std::string mono = burnlet_test::WriteWav(dir, "mono.wav", 1, 16, 22050, 22050 * 5);
  for (const testing_support::Planted kind : testing_support::kEveryPlantedOrFolder) {
    SCOPED_TRACE(testing_support::PlantedText(kind));
    ui.Clear();
    bus.Remove(plat::ScsiAddress{0, 1, 0});
    auto& emu = AddRecorder();
    testing_support::TempDir copies;
    const std::string folder = copies.Path() + "/";
    const testing_support::PlantedFiles planted(kind, copies.Path(), {"mono.wav"});
    const auto expectAsItWas = [&] {
      EXPECT_EQ(testing_support::FolderListing(folder), std::vector<std::string>{"mono.wav"});
      planted.ExpectUntouched();
    };
    WriteCdCommandHooks().runCheckFormat = [&](CCheckCdFormatDlg& dlg) {
      dlg.OnInitDialog();
      dlg.chooseFolder = [&](std::string* chosen) {
        *chosen = folder;
        return true;
      };
      dlg.OnChange();
      return IDOK;
    };
    std::vector<std::string> during;
    WriteCdCommandHooks().runWriteCd = [&](CWriteCdDlg& dlg) {
      during = testing_support::FolderListing(folder);
      dlg.OnInitDialog();
      dlg.OnOK();
      return IDOK;
    };
    CMainFrame frame(settings.Path());
    ASSERT_TRUE(frame.Create());
    frame.OnFileNew();
    frame.Document().AddFile(mono, "mono");
    frame.OnCommand(ID_WRITE_CD);
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(ui.Messages()[0].text, "The CD was written.");
    EXPECT_TRUE(emu.Burn().finished);
    EXPECT_EQ(during, (std::vector<std::string>{"mono (2).wav", "mono.wav"}));
    expectAsItWas();
    CConvertedCopies::RemoveAllNow();
    expectAsItWas();
  }
}

// The copy is created exclusively, then opened again to be filled, and again to be burned.
// When its name holds something else at either moment (the program's file taken away, and the
// user's file, a link to a file elsewhere or to nothing, a folder, or a hard link to the
// user's file put in its place, before it is filled, or while the next entry is converted),
// that is neither filled, burned nor removed, by the command or by the signal-time clean-up:
// one message says that the copy could not be used because another file stands under its
// name, which is left as it is, and that the CD was not written.
TEST_F(WriteCdCommandTest, ACopyReplacedBeforeItIsFilledOrBurnedIsLeftAsItIs) {
  struct Kind {
    std::string name;
    std::optional<testing_support::Planted> planted;  // none: a hard link to the user's file
  };
  const std::string mono = burnlet_test::WriteWav(dir, "mono.wav", 1, 16, 22050, 22050 * 5);
  const std::string next = burnlet_test::WriteWav(dir, "next.wav", 1, 8, 22050, 22050 * 5);
  std::vector<Kind> kinds;
  for (const testing_support::Planted kind : testing_support::kEveryPlantedOrFolder)
    kinds.push_back({testing_support::PlantedText(kind), kind});
  kinds.push_back({"a hard link to the user's file", std::nullopt});
  for (const bool filled : {false, true}) {
    for (const Kind& kind : kinds) {
      SCOPED_TRACE(kind.name + (filled ? ", after the copy was filled" : ", before the copy is filled"));
      ui.Clear();
      bus.Remove(plat::ScsiAddress{0, 1, 0});
      auto& emu = AddRecorder();
      testing_support::TempDir copies;
      testing_support::TempDir outside;
      const std::string folder = copies.Path() + "/";
      const std::string copy = folder + "mono.wav";
      const std::string usersFile = outside.File("users.wav");
      const Bytes usersBytes = testing_support::Pattern(300);
      testing_support::WriteFileBytes(usersFile, usersBytes);
      std::optional<testing_support::PlantedFiles> planted;
      bool replaced = false;
      // What stands under the copy's name is as it was put there; listed: the folder's names.
      const auto expectUntouched = [&](const std::vector<std::string>& listed) {
        EXPECT_EQ(testing_support::FolderListing(folder), listed);
        if (planted) {
          planted->ExpectUntouched();
        } else {
          struct stat link {}, user {};
          ASSERT_EQ(lstat(copy.c_str(), &link), 0);
          ASSERT_EQ(lstat(usersFile.c_str(), &user), 0);
          EXPECT_EQ(link.st_ino, user.st_ino);
          EXPECT_EQ(testing_support::ReadFileBytes(usersFile), usersBytes);
        }
      };
      // Before it is filled: right after its create. Once filled: when the next entry's copy
      // is created.
      CdCopyCreatedHook() = [&](const std::string& created) {
        if (created != (filled ? folder + "next.wav" : copy)) return;
        ASSERT_EQ(unlink(copy.c_str()), 0);
        if (kind.planted) {
          planted.emplace(*kind.planted, copies.Path(), std::vector<std::string>{"mono.wav"});
        } else {
          ASSERT_EQ(link(usersFile.c_str(), copy.c_str()), 0);
        }
        replaced = true;
        // A second termination signal at this moment: its clean-up leaves the name alone too
        // (once the copy was filled, the next one is being converted, which it would remove).
        if (!filled) CConvertedCopies::RemoveAllNow();
        expectUntouched(filled ? std::vector<std::string>{"mono.wav", "next.wav"} : std::vector<std::string>{"mono.wav"});
      };
      WriteCdCommandHooks().runCheckFormat = [&](CCheckCdFormatDlg& dlg) {
        dlg.OnInitDialog();
        dlg.chooseFolder = [&](std::string* chosen) {
          *chosen = folder;
          return true;
        };
        dlg.OnChange();
        return IDOK;
      };
      bool writeOffered = false;
      WriteCdCommandHooks().runWriteCd = [&](CWriteCdDlg&) {
        writeOffered = true;
        return IDCANCEL;
      };
      CMainFrame frame(settings.Path());
      ASSERT_TRUE(frame.Create());
      frame.OnFileNew();
      frame.Document().AddFile(mono, "mono");
      frame.Document().AddFile(next, "next");
      frame.OnCommand(ID_WRITE_CD);
      CdCopyCreatedHook() = nullptr;
      ASSERT_TRUE(replaced);
      ASSERT_EQ(ui.Messages().size(), 1u);
      EXPECT_EQ(ui.Messages()[0].text, "The converted copy " + copy + " of " + mono +
                                           " could not be used: another file now stands under its name, and it was "
                                           "left as it is. The CD was not written.");
      EXPECT_FALSE(writeOffered);
      EXPECT_TRUE(emu.Burn().sectors.empty());
      expectUntouched({"mono.wav"});
      CConvertedCopies::RemoveAllNow();
      expectUntouched({"mono.wav"});
    }
  }
}

// A conversion that does not fit (a file-size limit stands in for a full disk, which "Check
// CD Format" cannot foresee: it sees no quota and no limit, and another program may fill the
// disk meanwhile) says once which source could not be converted into which folder, and why;
// nothing goes to the disc, and no copy stays, also not one converted whole before it.
TEST_F(WriteCdCommandTest, AConversionThatDoesNotFitSaysSoOnceAndWritesNothing) {
  struct Case {
    const char* name;
    std::vector<std::string> playlist;  // the last one cannot be converted whole
    std::uint64_t limit;                // [bytes] a file may have
  };
  const std::string small = burnlet_test::WriteWav(dir, "small.wav", 1, 8, 44100, 44100 * 41 / 10);
  const std::string cd = burnlet_test::WriteWav(dir, "cd.wav", 2, 16, 44100, 44100 * 4);
  const std::string mono = burnlet_test::WriteWav(dir, "mono.wav", 1, 16, 22050, 22050 * 5);
  const std::string longer = burnlet_test::WriteWav(dir, "longer.wav", 1, 16, 22050, 22050 * 6);
  const std::string folder = dir.File("copies");
  std::filesystem::create_directory(folder);
  for (const Case& c : {Case{"alone", {mono}, 100000}, Case{"after a copy made whole", {small, cd, longer}, 900000}}) {
    SCOPED_TRACE(c.name);
    ui.Clear();
    bus.Remove(plat::ScsiAddress{0, 1, 0});
    auto& emu = AddRecorder();
    WriteCdCommandHooks().runCheckFormat = [&](CCheckCdFormatDlg& dlg) {
      dlg.OnInitDialog();
      dlg.chooseFolder = [&](std::string* chosen) {
        *chosen = folder + "/";
        return true;
      };
      dlg.OnChange();
      return IDOK;
    };
    bool writeOffered = false;
    WriteCdCommandHooks().runWriteCd = [&](CWriteCdDlg&) {
      writeOffered = true;
      return IDCANCEL;
    };
    CMainFrame frame(settings.Path());
    ASSERT_TRUE(frame.Create());
    frame.OnFileNew();
    for (const std::string& path : c.playlist) frame.Document().AddFile(path, "entry");
    ASSERT_EQ(frame.Document().GetCount(), static_cast<int>(c.playlist.size()));
    {
      testing_support::FileSizeLimit limit(c.limit);
      frame.OnCommand(ID_WRITE_CD);
    }
    ASSERT_EQ(ui.Messages().size(), 1u) << (ui.Messages().empty() ? "nothing said" : ui.Messages().back().text);
    EXPECT_EQ(ui.Messages()[0].text, c.playlist.back() + " could not be converted into CD format in the folder " +
                                         folder + ": " + plat::LoadString(5872) + ". The CD was not written.");
    EXPECT_FALSE(writeOffered);
    EXPECT_TRUE(emu.Burn().sectors.empty());
    EXPECT_TRUE(FilesIn(folder).empty());
    EXPECT_EQ(RegisteredDeviceCount(), 0);
  }
}

// Write to CD waits for a playlist: disabled while it is empty, and the dispatch does nothing.
TEST_F(WriteCdCommandTest, DisabledWhileThePlaylistIsEmpty) {
  AddRecorder();
  CMainFrame frame(settings.Path());
  ASSERT_TRUE(frame.Create());
  frame.OnFileNew();
  EXPECT_FALSE(frame.Action(ID_WRITE_CD)->isEnabled());
  frame.OnCommand(ID_WRITE_CD);
  EXPECT_TRUE(ui.Messages().empty());
  EXPECT_EQ(RegisteredDeviceCount(), 0);
  frame.Document().AddFile(burnlet_test::WriteWav(dir, "a.wav", 2, 16, 44100, 44100 * 4), "a");
  frame.View()->UpdatePlaylistList();
  EXPECT_TRUE(frame.Action(ID_WRITE_CD)->isEnabled());
}

}  // namespace

// Convert in the check dialog makes a CD-format copy in the chosen folder: a 22,050 Hz mono
// file comes out at 44,100 Hz, 16-bit stereo, twice as long; a file that cannot be read
// leaves nothing behind.
TEST(CdFormatConversion, ConvertsIntoTheChosenFolder) {
  ui_test::EnsureApp();
  plat::RecordingUserServices user;
  testing_support::TempDir dir;
  std::vector<std::int16_t> values(22050);
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<std::int16_t>((i % 100) * 100);
  const std::string source = dir.File("take.wav");
  testing_support::WriteFileBytes(
      source, testing_support::WavBuilder().Format(1, 16, 22050).Data(testing_support::Samples16(values)).Build());
  const std::string folder = dir.File("cd") + "/";
  std::filesystem::create_directory(folder);
  CConvertedCopies copies;
  std::string output;
  ASSERT_TRUE(ConvertSoundfileToCdFormat(source, folder, copies, &output));
  EXPECT_EQ(output, folder + "take.wav");
  CWaveFile converted;
  ASSERT_TRUE(converted.Open(output, OF_READ));
  EXPECT_TRUE(IsCdFormat(converted));
  EXPECT_NEAR(static_cast<double>(converted.GetLengthFrames()), 44100.0, 2.0);

  std::string none;
  EXPECT_FALSE(ConvertSoundfileToCdFormat(dir.File("missing.wav"), folder, copies, &none));
  EXPECT_FALSE(std::filesystem::exists(folder + "missing.wav"));
  // A folder that takes no new file ends the conversion with the open's message at once,
  // without trying the numbered names.
  user.Clear();
  EXPECT_FALSE(ConvertSoundfileToCdFormat(source, dir.File("gone") + "/", copies, &none));
  ASSERT_EQ(user.Messages().size(), 1u);
  EXPECT_EQ(user.Messages()[0].text, "Couldn't open a file " + dir.File("gone") + "/take.wav.");
  EXPECT_FALSE(std::filesystem::exists(dir.File("gone")));

  // A second "take.wav" from another folder (and the source folder itself) gets a numbered
  // name: the first conversion is not overwritten.
  const auto first = testing_support::ReadFileBytes(output);
  std::filesystem::create_directory(dir.File("other"));
  const std::string other = dir.File("other/take.wav");
  testing_support::WriteFileBytes(
      other, testing_support::WavBuilder().Format(1, 16, 11025).Data(testing_support::Samples16(values)).Build());
  std::string second;
  ASSERT_TRUE(ConvertSoundfileToCdFormat(other, folder, copies, &second));
  EXPECT_EQ(second, folder + "take (2).wav");
  EXPECT_EQ(testing_support::ReadFileBytes(output), first);
  std::string third;
  ASSERT_TRUE(ConvertSoundfileToCdFormat(output, folder, copies, &third));
  EXPECT_EQ(third, folder + "take (3).wav");
  EXPECT_EQ(testing_support::ReadFileBytes(output), first);
}
