/*
 * Runs the Read Track flow end to end on an emulated bus, with a recorder at 0:2:0 and a second
 * drive at 0:1:0 sharing one six-track audio disc. ScriptedUi stands in for the dialog: it records
 * show and hide calls and answers ChooseTracks with chosen indexes, speed and prefix, or cancels.
 * Each test calls RunReadTrack and checks the result code, the WAV files in the temp folder, the
 * recorded messages and progress dialogs, and the recorder's command log. The fixture swaps in the
 * device creator, file flavour and global prefix, then restores them in its destructor.
 */
#include <filesystem>

#include "CdTestSupport.h"
#include "burnlet/cddevice/GenericCdDrive.h"
#include "burnlet/cddevice/TrackReader.h"
#include "platform/UserServices.h"
#include "storage/BufferedFile.h"
#include "tests/support/TestFiles.h"

namespace {

using namespace cdtest;
using testing_support::ReadFileBytes;

// The Read Track dialog as a script: chooses tracks and a prefix, or cancels.
class ScriptedUi : public ITrackReaderUi {
 public:
  void ShowReadingList(bool show) override { shows.push_back(show); }
  // Records what the dialog was given and marks the selection by index. The prefix goes into the
  // global ReadTrackPrefix, which the run uses for file names.
  bool ChooseTracks(const DISCLAYOUT& layout, int maxSpeedIndex, TRACKSELECTION& selection) override {
    ++dialogs;
    trackCount = layout.trackCount;
    maxSpeed = maxSpeedIndex;
    if (cancel) return false;
    for (int t : tracks) selection.selected[t] = 1;
    selection.speedChoice = speedChoice;
    if (!prefix.empty()) ReadTrackPrefix() = prefix;
    return true;
  }
  std::vector<int> tracks;  // indexes
  std::string prefix;
  int speedChoice = 0;
  bool cancel = false;
  std::vector<bool> shows;
  // trackCount and maxSpeed stay -1 until the dialog is shown, and dialogs counts how often it was
  // shown.
  int dialogs = 0, trackCount = -1, maxSpeed = -1;
};

// Copies the description, forces the recorder category and returns a new CGenericCdDrive.
CScsiDevice* MakeRecorder(const DEVICEDESC* desc) {
  DEVICEDESC d = *desc;
  d.category = kCategoryRecorder;
  return new CGenericCdDrive(d);
}

class TrackReaderTest : public CdWorld {
 protected:
  TrackReaderTest() {
    // The previous creator for slot 10 is kept so the destructor can put it back.
    previous_ = SetDeviceCreator(10, MakeRecorder);
    SetFileFlavor(FileFlavor::Burnlet);
    disc_ = EmulatedDisc::Audio({150, 120, 90, 60, 200, 75});
    recorder = &AddDrive({0, 2, 0}, Config("CDD2000"), disc_);
    AddDrive({0, 1, 0}, Config("CD-ROM XM-3401TA", EmulatedFamily::kXm), disc_);
    ui.prefix = dir.File("song");
    // The prefix is process-wide, so clearing it keeps one test's choice out of the next.
    ReadTrackPrefix().clear();
  }
  ~TrackReaderTest() override {
    SetDeviceCreator(10, previous_);
    SetFileFlavor(FileFlavor::Sonrest);
    ReadTrackPrefix().clear();
  }
  // The audio of a track as the disc holds it.
  Bytes TrackAudio(int index, int sectors = -1) const {
    // A track runs to the next track's start, or to the lead-out for the last track, unless a
    // sector count is given.
    return ImageBytes(disc_, disc_.tracks[index].start, sectors >= 0 ? sectors : (index + 1 < int(disc_.tracks.size()) ? disc_.tracks[index + 1].start : disc_.leadOut) - disc_.tracks[index].start);
  }
  // Skips the 44-byte WAV header.
  static Bytes Audio(const Bytes& file) { return Bytes(file.begin() + 44, file.end()); }
  static std::uint32_t U32(const Bytes& b, int at) { return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t(b[at + 3]) << 24; }
  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (const auto& m : services.Messages()) out.push_back(m.text);
    return out;
  }

  plat::RecordingUserServices services;
  testing_support::TempDir dir;
  EmulatedDisc disc_;
  EmulatedCdDrive* recorder = nullptr;
  ScriptedUi ui;
  DeviceCreator previous_ = nullptr;
};

// Indexes 1 and 4 become files numbered 02 and 05.
TEST_F(TrackReaderTest, TracksTwoAndFiveBecomeTheirFiles) {
  ui.tracks = {1, 4};
  EXPECT_EQ(RunReadTrack(ui), ReadTrackResult::kDone);
  EXPECT_EQ(ui.trackCount, 6);
  EXPECT_EQ(ui.shows, (std::vector<bool>{true, false}));
  const Bytes two = ReadFileBytes(dir.File("song02.wav"));
  const Bytes five = ReadFileBytes(dir.File("song05.wav"));
  EXPECT_TRUE(Audio(two) == TrackAudio(1));
  EXPECT_TRUE(Audio(five) == TrackAudio(4));
  // Header checks: data size 120*2352 = 282240, RIFF size = file size - 8, 44100 Hz, byte rate
  // 44100*4 = 176400, 2 channels, block align 4, 16 bits.
  EXPECT_EQ(U32(two, 40), 120u * 2352);   // data size
  EXPECT_EQ(U32(two, 4), two.size() - 8);  // RIFF size
  EXPECT_EQ(U32(two, 24), 44100u);
  EXPECT_EQ(U32(two, 28), 176400u);
  EXPECT_EQ(two[22], 2);
  EXPECT_EQ(two[32], 4);
  EXPECT_EQ(two[34], 16);
  EXPECT_FALSE(std::filesystem::exists(dir.File("song01.wav")));
  ASSERT_EQ(services.Progresses().size(), 2u);
  EXPECT_EQ(services.Progresses()[0].title, "Reading track #2");
  EXPECT_EQ(services.Progresses()[1].title, "Reading track #5");
  EXPECT_EQ(services.Progresses()[1].percents.back(), 100);
  EXPECT_TRUE(services.Progresses()[1].closed);
  EXPECT_TRUE(services.Messages().empty());
  // Every device registered for the run is released by its end.
  EXPECT_EQ(RegisteredDeviceCount(), 0);
  EXPECT_TRUE(recorder->LogOf(0x28).empty());  // the recorder, not the reader, was used
  EXPECT_FALSE(recorder->LogOf(0xD8).empty());
}

TEST_F(TrackReaderTest, AbortKeepsWhatWasWrittenWithItsHeader) {
  ui.tracks = {0, 4};
  // The abort comes from the progress dialog. The partial file keeps a header whose data size
  // matches the bytes written, and track 5 is never begun.
  services.AbortProgressAfter(3);
  EXPECT_EQ(RunReadTrack(ui), ReadTrackResult::kAborted);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"User aborted operation."}));
  const Bytes one = ReadFileBytes(dir.File("song01.wav"));
  EXPECT_EQ(U32(one, 40), one.size() - 44);
  EXPECT_TRUE(Audio(one) == TrackAudio(0, 54));  // two chunks of 27 before the abort
  EXPECT_FALSE(std::filesystem::exists(dir.File("song05.wav")));
  EXPECT_EQ(RegisteredDeviceCount(), 0);
}

TEST_F(TrackReaderTest, ReadErrorStopsWithTheLibraryText) {
  // Track 2 starts at sector 150 and is read in 27-sector chunks. The fault at 180 fails the chunk
  // 177 to 203 after the chunk 150 to 176 has been stored.
  recorder->Faults().readErrorLba = disc_.tracks[1].start + 30;
  recorder->Faults().readErrors = -1;
  ui.tracks = {0, 1, 4};
  EXPECT_EQ(RunReadTrack(ui), ReadTrackResult::kFailed);
  ASSERT_EQ(services.Messages().size(), 1u);
  EXPECT_EQ(services.Messages()[0].text, "Unable to read AUDIO sectors 177 to 203 on device 0:2:0.\r\nBad medium detected.");
  EXPECT_EQ(services.Messages()[0].style & plat::MB_ICONMASK, plat::MB_ICONSTOP);
  // Track 1 is complete, track 2 holds one chunk with a matching header, and track 5 was never
  // started.
  EXPECT_TRUE(Audio(ReadFileBytes(dir.File("song01.wav"))) == TrackAudio(0));
  const Bytes two = ReadFileBytes(dir.File("song02.wav"));
  EXPECT_EQ(U32(two, 40), two.size() - 44);
  EXPECT_EQ(two.size() - 44, 27u * 2352);
  EXPECT_FALSE(std::filesystem::exists(dir.File("song05.wav")));
}

TEST_F(TrackReaderTest, NoRecorderSaysSo) {
  // With the recorder removed, no drive on the bus counts as one, so the run stops before the
  // dialog.
  bus.Remove({0, 2, 0});
  EXPECT_EQ(RunReadTrack(ui), ReadTrackResult::kNoRecorder);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"Unable to find a known CD-Recorder device on the SCSI bus!"}));
  EXPECT_EQ(ui.dialogs, 0);
  EXPECT_EQ(RegisteredDeviceCount(), 0);
  // A transport diagnostic is appended to the message after CR LF.
  bus.SetDiagnostic("No permission to open /dev/sg3.");
  services.Clear();
  RunReadTrack(ui);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"Unable to find a known CD-Recorder device on the SCSI bus!\r\nNo permission to open /dev/sg3."}));
}

TEST_F(TrackReaderTest, TransportThatCannotStartAndDiscNotReady) {
  // If the transport cannot open, the run fails with the initialisation message.
  bus.SetOpenFails(true);
  EXPECT_EQ(RunReadTrack(ui), ReadTrackResult::kFailed);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"Unable to initialize the ASPI manager."}));
  bus.SetOpenFails(false);
  services.Clear();
  // With no medium the unit-ready check fails. The reading list is still shown and hidden again,
  // and no dialog appears.
  recorder->Faults().mediumAbsent = true;
  EXPECT_EQ(RunReadTrack(ui), ReadTrackResult::kFailed);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"'TEST UNIT READY' command failed on device 0:2:0.\r\nDevice is not ready."}));
  EXPECT_EQ(ui.shows, (std::vector<bool>{true, false}));
  EXPECT_EQ(ui.dialogs, 0);
}

TEST_F(TrackReaderTest, ExistingFileIsReplacedOnlyWhenTheUserSaysYes) {
  testing_support::WriteFileBytes(dir.File("song02.wav"), Bytes{1, 2, 3});
  ui.tracks = {1, 4};
  // Answering No keeps the old song02.wav and still writes song05.wav. The second run finds two
  // existing files and answers Yes to both.
  services.ScriptAnswers({plat::IDNO});
  EXPECT_EQ(RunReadTrack(ui), ReadTrackResult::kDone);
  ASSERT_EQ(services.Messages().size(), 1u);
  EXPECT_NE(services.Messages()[0].text.find("song02.wav already exists"), std::string::npos);
  EXPECT_EQ(ReadFileBytes(dir.File("song02.wav")), (Bytes{1, 2, 3}));
  EXPECT_TRUE(std::filesystem::exists(dir.File("song05.wav")));
  services.Clear();
  services.ScriptAnswers({plat::IDYES, plat::IDYES});
  EXPECT_EQ(RunReadTrack(ui), ReadTrackResult::kDone);
  EXPECT_EQ(services.Messages().size(), 2u);
  EXPECT_TRUE(Audio(ReadFileBytes(dir.File("song02.wav"))) == TrackAudio(1));
}

TEST_F(TrackReaderTest, TwiceInARowAndCancel) {
  ui.tracks = {5};
  EXPECT_EQ(RunReadTrack(ui), ReadTrackResult::kDone);
  // The second run starts clean: the removed file is recreated and every device is released again.
  std::filesystem::remove(dir.File("song06.wav"));
  EXPECT_EQ(RunReadTrack(ui), ReadTrackResult::kDone);
  EXPECT_TRUE(Audio(ReadFileBytes(dir.File("song06.wav"))) == TrackAudio(5));
  EXPECT_EQ(RegisteredDeviceCount(), 0);
  ui.cancel = true;
  std::filesystem::remove(dir.File("song06.wav"));
  EXPECT_EQ(RunReadTrack(ui), ReadTrackResult::kCancelled);
  EXPECT_FALSE(std::filesystem::exists(dir.File("song06.wav")));
  EXPECT_TRUE(services.Messages().empty());
}

TEST_F(TrackReaderTest, FileThatCannotBeMadeStopsWithTheFileMessage) {
  // The prefix points into a folder that does not exist, so creating song01.wav fails.
  ui.prefix = dir.File("missing/folder/song");
  ui.tracks = {0, 1};
  EXPECT_EQ(RunReadTrack(ui), ReadTrackResult::kFailed);
  ASSERT_EQ(services.Messages().size(), 1u);
  EXPECT_NE(services.Messages()[0].text.find("song01.wav"), std::string::npos);
  EXPECT_TRUE(recorder->LogOf(0xD8).empty());  // nothing read for a file that does not exist
}

TEST_F(TrackReaderTest, NamesAndSectorCounts) {
  // Index i gives number i+1 in two digits, and a 300-character prefix is cut so the whole name is
  // 259 characters.
  EXPECT_EQ(TrackFileName("/music/song", 1), "/music/song02.wav");
  EXPECT_EQ(TrackFileName("t", 98), "t99.wav");
  EXPECT_EQ(TrackFileName(std::string(300, 'a'), 0).size(), 259u);
  TRACKLAYOUT t;
  t.length = 1000;
  t.counts[0] = 1;
  t.counts[1] = 2;
  t.counts[2] = 400;
  t.counts[3] = 3;
  t.counts[4] = 4;
  // 990 = 1000 - (1 + 2 + 3 + 4), since counts[2] (400) is not subtracted.
  EXPECT_EQ(TrackSectorsToRead(t), 990);
}

}  // namespace
