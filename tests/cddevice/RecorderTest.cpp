// The recorder base (retried writes, blank sectors, sector preparation, estimates), the session
// table, the session and format-disc families' commands, and whole discs written by the write
// driver on each family's emulated recorder and read back.

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <random>

#include "CdTestSupport.h"
#include "burnlet/cddevice/DiscWriter.h"
#include "burnlet/cddevice/FormatDiscRecorder.h"
#include "burnlet/cddevice/SectorCoding.h"
#include "burnlet/cddevice/SessionTable.h"
#include "burnlet/cddevice/WriteSessionRecorder.h"
#include "platform/EmulatedCdRecorder.h"

namespace {

using namespace cdtest;
using plat::EmulatedCdRecorder;
using plat::EmulatedRecorderFamily;

// A recorder whose writes answer from a script and are recorded, for the shared operations.
class CScriptedRecorder : public CCdRecorder {
 public:
  explicit CScriptedRecorder(const DEVICEDESC& d) : CCdRecorder(d, 2352, 1, 1, 0, 0, 1, 0) {}
  int CloseSession(std::uint8_t, bool) override { return 1; }
  int WriteToc() override { return 1; }
  int Blank(bool) override { return kErrIllegalRequest; }
  int GetNextWritableAddress(std::uint8_t, int* a) override { return *a = 0, 1; }
  int BeginTrack(TRACKLAYOUT*) override { return 1; }
  int SetWriteMode(std::uint8_t, std::uint16_t) override { return 1; }
  int SetWriteParameters(std::uint8_t, std::uint8_t, bool) override { return 1; }
  int BeginDisc(WRITEJOB*) override { return 1; }
  int EndDisc(bool) override { return 1; }
  int EndTrack() override { return 1; }
  int WriteSectors(void* buffer, std::uint16_t blockSize, std::uint16_t count, int) override {
    writes.push_back({count, Bytes(static_cast<std::uint8_t*>(buffer), static_cast<std::uint8_t*>(buffer) + blockSize * count)});
    if (answers.empty()) return 1;
    const int a = answers.front();
    answers.pop_front();
    return a;
  }
  struct Write {
    int count;
    Bytes data;
  };
  std::vector<Write> writes;
  std::deque<int> answers;
};

std::vector<PROGRESSMSG> g_events;
int g_answer21 = 1;
int RecordEvent(PROGRESSMSG* m) {
  g_events.push_back(*m);
  return m->event == kEventBlankWritten ? g_answer21 : 1;
}

class RecorderBaseTest : public CdWorld {
 protected:
  RecorderBaseTest() {
    g_events.clear();
    g_answer21 = 1;
  }
  DEVICEDESC desc;
  CScriptedRecorder recorder{desc};
};

TEST_F(RecorderBaseTest, WriteRetriesFiveTimesWithPausesThenReportsWrite) {
  recorder.SetNextWriteAddress(10);
  recorder.answers = {-26, -26, 1};
  Bytes data(2352 * 2, 7);
  EXPECT_EQ(recorder.WriteWithRetry(data.data(), 2352, 2, 10, true), 1);
  EXPECT_EQ(recorder.writes.size(), 3u);
  EXPECT_EQ(sleeps, (std::vector<int>{100, 100}));
  EXPECT_EQ(recorder.NextWriteAddress(), 12);

  sleeps.clear();
  recorder.answers = {-26, -26, -26, -26, -34};
  EXPECT_EQ(recorder.WriteWithRetry(data.data(), 2352, 2, 12, false), -34);
  EXPECT_EQ(sleeps.size(), 5u);
  EXPECT_EQ(recorder.NextWriteAddress(), 12);
  recorder.answers = {-26, -26, -26, -26, -26};
  try {
    recorder.WriteWithRetry(data.data(), 2352, 2, 12, true);
    FAIL();
  } catch (const MSGVEC& m) {
    EXPECT_EQ(m.code, -104);
    EXPECT_EQ(m.innerCode, -26);
    EXPECT_NE(RenderMsgVec(m).find("'WRITE' command failed"), std::string::npos);
  }
}

TEST_F(RecorderBaseTest, BlankSectorsRunInBuffersWithTheirEvents) {
  SetProgressFunction(RecordEvent);
  recorder.SetNextWriteAddress(-150);
  recorder.WriteBlankSectors(kAreaLeadOut, 0, 2352, 0, true);
  EXPECT_TRUE(recorder.writes.empty());
  ASSERT_EQ(g_events.size(), 2u);
  EXPECT_EQ(g_events[0].event, 20);
  EXPECT_EQ(g_events[1].event, 22);

  g_events.clear();
  recorder.WriteBlankSectors(kAreaLeadIn, 1, 2352, 28, true);
  ASSERT_EQ(recorder.writes.size(), 2u);
  EXPECT_EQ(recorder.writes[0].count, 27);
  EXPECT_EQ(recorder.writes[1].count, 1);
  EXPECT_EQ(recorder.NextWriteAddress(), -150 + 28);
  ASSERT_EQ(g_events.size(), 4u);
  EXPECT_EQ(g_events[1].event, 21);
  EXPECT_EQ(g_events[1].args[1], 27);
  // Lead-in mode-1 sectors with their addresses, minute + 0xA0, scrambled by the default
  // preparation; descrambled they carry valid EDC.
  Bytes first(recorder.writes[0].data.begin() + 2352, recorder.writes[0].data.begin() + 2 * 2352);
  TransformSector(first.data(), false, false, true);
  EXPECT_EQ(Bytes(first.begin() + 12, first.begin() + 16), (Bytes{0xA0, 0x00, 0x01, 0x01}));
  std::uint32_t edc;
  std::memcpy(&edc, first.data() + 2064, 4);
  EXPECT_EQ(edc, ComputeSectorEdc(first.data()));

  // Block sizes that would make no progress, an area out of range and a refusal are thrown.
  for (std::uint16_t size : {0, 1, 65001, 2340}) {
    try {
      recorder.WriteBlankSectors(kAreaPreGap, 0, size, 5, false);
      FAIL() << size;
    } catch (const MSGVEC& m) {
      EXPECT_EQ(m.code, -101);
    }
  }
  EXPECT_THROW(recorder.WriteBlankSectors(4, 0, 2352, 5, false), MSGVEC);
  g_answer21 = 0;
  try {
    recorder.WriteBlankSectors(kAreaGap, 0, 2352, 60, true);
    FAIL();
  } catch (const MSGVEC& m) {
    EXPECT_EQ(m.code, cdlib::kAborted);
  }
}

TEST_F(RecorderBaseTest, OnlyRawDataSectorsAreScrambled) {
  Bytes audio(2352 * 2);
  std::mt19937 rng(4);
  for (auto& b : audio) b = static_cast<std::uint8_t>(rng());
  const std::uint8_t sync[12] = {0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0};
  std::memcpy(audio.data(), sync, 12);
  audio[12] = 0xFE;  // no BCD address follows: audio that only looks like a sync
  Bytes copy = audio;
  recorder.PrepareSectors(copy.data(), 2352, 2);
  EXPECT_EQ(copy, audio);

  Bytes data(2352 * 2);
  BuildRawSector(data.data(), kSectorMode1, 0, nullptr, nullptr, false, false, false);
  BuildRawSector(data.data() + 2352, kSectorMode1, 1, nullptr, nullptr, false, false, false);
  Bytes scrambled = data;
  recorder.PrepareSectors(scrambled.data(), 2352, 2);
  TransformSector(data.data(), false, false, true);
  TransformSector(data.data() + 2352, false, false, true);
  EXPECT_EQ(scrambled, data);
  Bytes user(2048 * 2, 0);
  recorder.PrepareSectors(user.data(), 2048, 2);
  EXPECT_EQ(user, Bytes(2048 * 2, 0));
}

TEST(RecorderEstimateTest, MinutesAndSpeedFactors) {
  EXPECT_EQ(WriteTimeEstimateMinutes(333000, 1), 40);
  EXPECT_EQ(WriteTimeEstimateMinutes(333000, 0), 79);
  EXPECT_EQ(WriteTimeEstimateMinutes(300000, 1), 36);
  EXPECT_EQ(WriteTimeEstimateMinutes(0, 0), 5);
  EXPECT_EQ(SpeedFactorOfCode(2), 4);
  EXPECT_EQ(SpeedFactorOfCode(3), 6);
}

// ---- layouts ---------------------------------------------------------------------------------

std::vector<AUDIOTRACKSOURCE> ToneTracks(const std::vector<std::uint32_t>& sectors, std::vector<Bytes>* data,
                                         std::uint32_t gap = 0) {
  std::vector<AUDIOTRACKSOURCE> out;
  data->clear();
  for (std::size_t i = 0; i < sectors.size(); ++i) {
    Bytes bytes(sectors[i] * 2352 - 100);  // the last sector is padded
    std::mt19937 rng(static_cast<unsigned>(i + 1));
    for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
    data->push_back(std::move(bytes));
  }
  for (std::size_t i = 0; i < sectors.size(); ++i) {
    AUDIOTRACKSOURCE s;
    s.bytes = static_cast<std::uint32_t>((*data)[i].size());
    s.preGapSectors = gap;
    auto offset = std::make_shared<std::size_t>(0);
    const Bytes* d = &(*data)[i];
    s.read = [d, offset](std::uint8_t* buffer, std::uint32_t n) {
      std::memcpy(buffer, d->data() + *offset, n);
      *offset += n;
      return true;
    };
    out.push_back(std::move(s));
  }
  return out;
}

TEST(SessionTableTest, BlocksFollowTheIndexPoints) {
  std::vector<Bytes> data;
  auto layout = std::make_unique<WRITELAYOUT>();
  ASSERT_EQ(BuildAudioWriteLayout(ToneTracks({400, 300}, &data), layout.get()), 1);
  std::uint8_t table[kSessionTableBytes];
  int length = 0;
  ASSERT_EQ(BuildSessionTable(*layout, table, kSessionTableBytes, &length), 1);
  EXPECT_EQ(length, 40);
  EXPECT_EQ(cdlib::GetBe16(table), 20u);
  EXPECT_EQ(cdlib::GetBe32(table + 12), 0u);
  EXPECT_EQ(cdlib::GetBe32(table + 16), 400u);
  EXPECT_EQ(cdlib::GetBe16(table + 20), 20u);
  EXPECT_EQ(cdlib::GetBe32(table + 32), 400u);
  EXPECT_EQ(cdlib::GetBe32(table + 36), 700u);

  // A gap before track 2: track 1's block ends at the gap, track 2's starts at its index 1.
  ASSERT_EQ(BuildAudioWriteLayout(ToneTracks({400, 300}, &data, 150), layout.get()), 1);
  ASSERT_EQ(BuildSessionTable(*layout, table, kSessionTableBytes, &length), 1);
  EXPECT_EQ(cdlib::GetBe32(table + 16), 400u);
  EXPECT_EQ(cdlib::GetBe32(table + 20 + 12), 550u);
  // ISRC bytes.
  layout->disc.tracks[0].control = kControlIsrcValid;
  std::memcpy(layout->disc.tracks[0].isrc, "USABC9912345", 12);
  ASSERT_EQ(BuildSessionTable(*layout, table, kSessionTableBytes, &length), 1);
  EXPECT_EQ(table[2], 0x80);
  EXPECT_EQ(Bytes(table + 3, table + 12), (Bytes{'U' - 0x30, 'S' - 0x30, 'A' - 0x30, 'B' - 0x30, 'C' - 0x30, 0x99, 0x12,
                                                 0x34, 0x50}));
  // Too small a table or more tracks than the layout holds: refused.
  EXPECT_EQ(BuildSessionTable(*layout, table, 30, &length), -101);
  layout->disc.trackCount = 1;
  EXPECT_EQ(BuildSessionTable(*layout, table, kSessionTableBytes, &length), -101);
}

TEST(DiscTableTest, TracksPreGapsAndHeader) {
  std::vector<Bytes> data;
  auto layout = std::make_unique<WRITELAYOUT>();
  ASSERT_EQ(BuildAudioWriteLayout(ToneTracks({400, 300}, &data), layout.get()), 1);
  // Two audio tracks without a gap between them (track 1's pre-gap as index 0 aside).
  std::vector<std::uint8_t> table(kDiscTableEntries * 32);
  EXPECT_EQ(BuildDiscTable(*layout, false, table.data()), 128);
  EXPECT_EQ(table[1], 0);
  EXPECT_EQ(table[32 + 1], 0x04);
  EXPECT_EQ(cdlib::GetBe32(table.data() + 32 + 5), 400u);
  EXPECT_EQ(cdlib::GetBe16(table.data() + 32 + 9), 150u);
  EXPECT_EQ(cdlib::GetBe16(table.data() + 32 + 11), 150u);
  EXPECT_EQ(cdlib::GetBe16(table.data() + 64 + 9), 0u);
  EXPECT_EQ(table[96], 0xAA);
  EXPECT_EQ(cdlib::GetBe16(table.data() + 96 + 3), 6750u);
  // Multisession with an MCN on a data disc.
  layout->disc.flags = 1;
  std::memcpy(layout->disc.mcn, "1234567890123", 13);
  layout->disc.tracks[0].writeType = kWriteMode1;
  layout->disc.tracks[0].control = kControlData;
  EXPECT_EQ(BuildDiscTable(*layout, true, table.data()), 128);
  EXPECT_EQ(table[1], 0x88 + 2);
  EXPECT_EQ(table[32 + 1], 1);
  EXPECT_EQ(table[4], 0x12);
  EXPECT_EQ(table[10], 0x30);
  layout->disc.tracks[1].writeType = 7;
  EXPECT_EQ(BuildDiscTable(*layout, false, table.data()), -101);
}

// ---- the session families' commands ---------------------------------------------------------

class SessionFamilyTest : public CdWorld {
 protected:
  EmulatedCdRecorder& AddRecorder(const char* product, EmulatedRecorderFamily family, EmulatedDisc disc = {}) {
    return bus.Add(plat::ScsiAddress{0, 2, 0}, plat::MakeEmulatedRecorder(product, family, std::move(disc)));
  }
  static Bytes PageOf(const EmulatedCdDrive::Command& c) { return Bytes(c.dataOut.begin() + 4, c.dataOut.end()); }
};

TEST_F(SessionFamilyTest, SpeedPagesByModel) {
  struct Case {
    const char* product;
    int speedIndex;
    bool write;
    Bytes page;  // page bytes 0..
  };
  const Case cases[] = {
      {"CDD2000", 1, false, {0x23, 6, 2, 0, 0, 0, 0, 0}},
      {"CDD2000", 2, false, {0x23, 6, 0, 0, 0, 0, 0, 0}},
      {"CDD2600", 1, false, {0x23, 6, 0, 0, 2, 0, 0, 0}},
      {"CDD2000", 0, true, {0x23, 6, 1, 1, 0, 0, 0, 0}},
      {"CD-WO DW-S114X", 1, true, {0x23, 6, 2, 1, 0, 0, 0, 0}},
      {"RO-1420C", 1, true, {0x31, 2, 0, 0x21}},
      {"CDD521/10", 0, true, {0x23, 6, 1, 1, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    auto& emu = AddRecorder(c.product, EmulatedRecorderFamily::kSession);
    auto* rec = ScanFor<CCdRecorder>(kMaskRecorder);
    ASSERT_NE(rec, nullptr) << c.product;
    emu.ClearLog();
    EXPECT_EQ(c.write ? rec->SetWriteParameters(0, static_cast<std::uint8_t>(c.speedIndex), true)
                      : rec->SetReadSpeed(static_cast<std::uint8_t>(c.speedIndex)),
              1)
        << c.product;
    ASSERT_EQ(emu.LogOf(0x15).size(), 1u);
    EXPECT_EQ(PageOf(emu.LogOf(0x15)[0]), c.page) << c.product << " " << c.speedIndex;
    DeleteAllDevices();
  }
}

TEST_F(SessionFamilyTest, SessionPreparationSwapsAudioAndScramblesData) {
  auto& emu = AddRecorder("CDD2000", EmulatedRecorderFamily::kSession);
  (void)emu;
  auto* rec = ScanFor<CCDD2000Drive>(kMaskRecorder);
  ASSERT_NE(rec, nullptr);
  Bytes audio(2352);
  for (std::size_t i = 0; i < audio.size(); ++i) audio[i] = static_cast<std::uint8_t>(i);
  Bytes a = audio;
  rec->PrepareSectors(a.data(), 2352, 1);
  EXPECT_EQ(a[0], audio[1]);
  EXPECT_EQ(a[1], audio[0]);
  Bytes raw(2352);
  BuildRawSector(raw.data(), kSectorMode1, 0, nullptr, nullptr, false, false, false);
  Bytes r = raw;
  rec->PrepareSectors(r.data(), 2352, 1);
  TransformSector(raw.data(), true, false, true);
  EXPECT_EQ(r, raw);
}

// ---- whole discs on the emulated recorders ----------------------------------------------------

class RecordingUi : public IDiscWriterUi {
 public:
  bool Progress(std::uint32_t written, std::uint32_t all) override {
    if (written < last) wentBack = true;
    last = written;
    total = all;
    return abortAt == 0 || written < abortAt;
  }
  std::uint32_t last = 0, total = 0, abortAt = 0;
  bool wentBack = false;
};

// Whether a request is the one that sets up a track on a family's drive (its BeginTrack's
// command), given the recorder's log so far.
using TrackSetUp = bool (*)(const plat::ScsiRequest& r, const EmulatedCdRecorder& emu);
bool SetTrackE6(const plat::ScsiRequest& r, const EmulatedCdRecorder&) {
  return r.cdb[0] == 0xE6;
}
// 0xE6 without a track number is WRITE TRACK, which BeginDisc sends to start recording.
bool SetTrackE6WithTrack(const plat::ScsiRequest& r, const EmulatedCdRecorder&) {
  return r.cdb[0] == 0xE6 && r.cdb[5] != 0;
}
bool SetTrackF5(const plat::ScsiRequest& r, const EmulatedCdRecorder&) {
  return r.cdb[0] == 0xF5;
}
// The disc-at-once BeginTrack passes over its SET TRACK's answer (the table describes the
// tracks); the track query before it counts.
bool TrackQueryE9(const plat::ScsiRequest& r, const EmulatedCdRecorder&) {
  return r.cdb[0] == 0xE9;
}
bool TrackPage22(const plat::ScsiRequest& r, const EmulatedCdRecorder&) {
  return r.cdb[0] == 0x15 && r.buffer && r.length > 4 &&
         (static_cast<const std::uint8_t*>(r.buffer)[4] & 0x3F) == 0x22;
}
// The cue-sheet families set a track up in the write parameters page every step edits: the
// first edit after the disc's description is BeginTrack's.
bool PageEditAfterCueSheet(const plat::ScsiRequest& r, const EmulatedCdRecorder& emu) {
  return r.cdb[0] == 0x15 && !emu.LogOf(0x5D).empty();
}
bool PageEditAfterSessionTable(const plat::ScsiRequest& r, const EmulatedCdRecorder& emu) {
  return r.cdb[0] == 0x15 && !emu.LogOf(0xED).empty();
}

struct FamilyCase {
  const char* product;
  std::uint8_t classCode;
  EmulatedRecorderFamily family;
  const char* writeCommand;  // the failure an underrun ends with
  std::uint8_t closeOpcode;  // the command CloseSession sends; 0: the family has no closing slot
  TrackSetUp trackSetUp;     // null: the family sets up no track of its own
};
const FamilyCase kFamilies[] = {
    {"CDD2000", 10, EmulatedRecorderFamily::kSession, "WRITE", 0xE9, SetTrackE6},
    {"CDD2600", 11, EmulatedRecorderFamily::kSession, "WRITE", 0xE9, SetTrackE6},
    {"CD-WO DW-S114X", 13, EmulatedRecorderFamily::kSession, "WRITE", 0xE9, SetTrackE6},
    {"RO-1420C", 15, EmulatedRecorderFamily::kSession, "WRITE", 0xE9, SetTrackE6},
    {"CDD521/10", 8, EmulatedRecorderFamily::kRawSession, "WRITE", 0xE9, SetTrackE6},
    {"PCD225", 9, EmulatedRecorderFamily::kRawSession, "WRITE", 0xE9, SetTrackE6},
    {"KHSW/OB-01", 5, EmulatedRecorderFamily::kFormatDisc, "WRITE", 0xE9, SetTrackE6},
    {"CDD3600", 12, EmulatedRecorderFamily::kCueSheet, "WRITE", 0x5B, PageEditAfterCueSheet},
    {"CDR200c", 24, EmulatedRecorderFamily::kCueSheet, "WRITE", 0x5B, PageEditAfterCueSheet},
    {"CDR400c", 25, EmulatedRecorderFamily::kCueSheet, "WRITE", 0x5B, PageEditAfterCueSheet},
    {"CD-R   CW-7501", 7, EmulatedRecorderFamily::kDiscAtOnce, "WRITE", 0xE3, TrackQueryE9},
    {"CDR100", 22, EmulatedRecorderFamily::kWriteToc, "WRITE", 0xE9, SetTrackE6WithTrack},
    {"CDR102", 23, EmulatedRecorderFamily::kWriteToc, "WRITE", 0xE9, SetTrackE6WithTrack},
    // Disc at once only: the drive closes the disc after the last sector of its table.
    {"CDW-900E", 17, EmulatedRecorderFamily::kWriteStart, "WRITE", 0, nullptr},
    {"CD-R   CDU920S", 18, EmulatedRecorderFamily::kWriteStart, "WRITE", 0xF1, SetTrackF5},
    {"CD-R   CDU924S", 19, EmulatedRecorderFamily::kWriteStart, "WRITE", 0xF1, SetTrackF5},
    {"CDS630E", 20, EmulatedRecorderFamily::kWriteStart, "WRITE", 0xF1, SetTrackF5},
    {"MP6200S", 16, EmulatedRecorderFamily::kMp6200, "WRITE", 0x5B, PageEditAfterSessionTable},
    // Its write command throws at once, without the five tries.
    {"RO1060C", 14, EmulatedRecorderFamily::kWriteTrack, "WRITE TRACK", 0xE9, TrackPage22},
    // BeginDisc describes every track: no BeginTrack on a whole disc.
    {"XR-W2001", 2, EmulatedRecorderFamily::kSubcode, "WRITE", 0xE3, nullptr},
    {"XR-W2010", 3, EmulatedRecorderFamily::kSubcode, "WRITE", 0xE3, nullptr},
    {"R2626", 4, EmulatedRecorderFamily::kSubcode, "WRITE", 0xE3, nullptr},
    {"CD-R50S-000", 21, EmulatedRecorderFamily::kSubcode, "WRITE", 0xE3, nullptr},
};

void PrintTo(const FamilyCase& f, std::ostream* os) {
  *os << f.product;
}

class WholeDiscTest : public SessionFamilyTest, public testing::WithParamInterface<FamilyCase> {};

TEST_P(WholeDiscTest, AudioDiscIsWrittenAndReadsBackByteForByte) {
  const FamilyCase& f = GetParam();
  auto& emu = AddRecorder(f.product, f.family);
  auto* rec = ScanFor<CCdRecorder>(kMaskRecorder);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->ClassCode(), f.classCode);
  std::vector<Bytes> data;
  const auto tracks = ToneTracks({320, 300}, &data, 75);
  RecordingUi ui;
  DISCWRITEOPTIONS options;
  options.speedIndex = 1;
  const DISCWRITEOUTCOME outcome = WriteAudioDisc(*rec, tracks, options, ui);
  ASSERT_EQ(outcome.result, DiscWriteResult::kDone) << RenderMsgVec(outcome.failure);
  EXPECT_EQ(ui.last, ui.total);
  EXPECT_TRUE(emu.Burn().finished);
  EXPECT_TRUE(sleeps.empty());
  EXPECT_TRUE(emu.Burn().closed);
  const bool hostLeadIn = f.family == EmulatedRecorderFamily::kSession || f.family == EmulatedRecorderFamily::kRawSession ||
                          f.family == EmulatedRecorderFamily::kMp6200;
  EXPECT_EQ(emu.Burn().leadInWritten, hostLeadIn ? 40 : 0);
  EXPECT_EQ(emu.Burn().leadOutWritten, hostLeadIn ? 30 : 0);
  // Progress counts the host-written lead-in and lead-out with the tracks, and never goes back.
  auto planned = std::make_unique<WRITELAYOUT>();
  ASSERT_EQ(BuildAudioWriteLayout(tracks, planned.get(), rec->FixedPreGapSectors()), 1);
  EXPECT_EQ(ui.total, static_cast<std::uint32_t>(planned->disc.leadOut + 150 + (hostLeadIn ? 70 : 0)));
  EXPECT_FALSE(ui.wentBack);
  if (f.family == EmulatedRecorderFamily::kSubcode) {
    // One run from the first pre-gap: BeginTrack's own pre-gap writes never happen, and only
    // the write that ends the disc goes without the 0x80 flag.
    const auto writes = emu.LogOf(0x2A);
    ASSERT_FALSE(writes.empty());
    EXPECT_EQ(cdlib::GetBe32(writes.front().cdb.data() + 2), static_cast<std::uint32_t>(-150));
    for (std::size_t i = 0; i < writes.size(); ++i) EXPECT_EQ(writes[i].cdb[9], i + 1 == writes.size() ? 0 : 0x80) << i;
    // The pause flag marks the pre-gaps and the last two seconds before the lead-out (the
    // emulator refuses the disc otherwise).
    const auto& regions = emu.Regions();
    ASSERT_FALSE(regions.empty());
    EXPECT_EQ(regions.back().start + regions.back().count, emu.Burn().leadOut);
    EXPECT_EQ(regions.back().count, 150);
    EXPECT_TRUE(regions.back().pause);
    EXPECT_EQ(regions.back().index, 1);
    for (const auto& r : regions) EXPECT_EQ(r.pause, r.index == 0 || &r == &regions.back()) << r.start;
  }
  // Read back through the library as Read track does.
  DISCLAYOUT layout;
  rec->ReadDiscLayout(&layout, false, false);
  ASSERT_EQ(layout.trackCount, 2);
  EXPECT_EQ(layout.tracks[0].start, 0);
  // Track at once: the drive gives every track a two-second pre-gap, so the driver does.
  const int gap = f.family == EmulatedRecorderFamily::kWriteTrack ? 150 : 75;
  EXPECT_EQ(layout.tracks[1].start, 320 + gap);
  EXPECT_EQ(layout.leadOut, 320 + gap + 300);

  for (int t = 0; t < 2; ++t) {
    const int sectors = t == 0 ? 320 : 300;
    Bytes back(static_cast<std::size_t>(sectors) * 2352);
    rec->StartAudioRead(layout.tracks[t].start, 2352, true);
    for (int at = 0; at < sectors; at += 20) {
      const int n = std::min(20, sectors - at);
      ASSERT_EQ(rec->ReadAudio(back.data() + static_cast<std::size_t>(at) * 2352, 2352, static_cast<std::uint16_t>(n),
                               layout.tracks[t].start + at, false, true),
                1);
    }
    rec->StopAudioRead(true);
    Bytes expected = data[static_cast<std::size_t>(t)];
    expected.resize(back.size(), 0);
    EXPECT_TRUE(back == expected) << "track " << t + 1;
  }
  // The second track's pre-gap holds the silence the driver sent.
  Bytes gapSector(2352, 0xFF);
  rec->StartAudioRead(320 + gap - 1, 2352, true);
  ASSERT_EQ(rec->ReadAudio(gapSector.data(), 2352, 1, 320 + gap - 1, false, true), 1);
  rec->StopAudioRead(true);
  EXPECT_TRUE(gapSector == Bytes(2352, 0));
}

TEST_P(WholeDiscTest, SimulateKeepsNothingAndAnUnderrunStopsWithWrite) {
  const FamilyCase& f = GetParam();
  EmulatedDisc old = EmulatedDisc::Audio({500});
  auto& emu = AddRecorder(f.product, f.family, old);
  auto* rec = ScanFor<CCdRecorder>(kMaskRecorder);
  ASSERT_NE(rec, nullptr);
  std::vector<Bytes> data;
  const auto tracks = ToneTracks({320}, &data);
  RecordingUi ui;
  DISCWRITEOPTIONS options;
  options.simulate = true;
  ASSERT_EQ(WriteAudioDisc(*rec, tracks, options, ui).result, DiscWriteResult::kDone);
  EXPECT_TRUE(emu.TestWrite());
  EXPECT_TRUE(emu.Burn().sectors.empty());
  EXPECT_EQ(emu.Disc().leadOut, 500);  // the disc in the drive is as it was

  options.simulate = false;
  emu.WriteFaults().underrunAfterWrites = 3;
  const DISCWRITEOUTCOME outcome = WriteAudioDisc(*rec, ToneTracks({320}, &data), options, ui);
  ASSERT_EQ(outcome.result, DiscWriteResult::kFailed);
  EXPECT_NE(RenderMsgVec(outcome.failure).find(std::string("'") + f.writeCommand + "' command failed"), std::string::npos)
      << RenderMsgVec(outcome.failure);
  EXPECT_EQ(sleeps.size(), std::string(f.writeCommand) == "WRITE" ? 5u : 0u);
  EXPECT_FALSE(emu.Burn().finished);
}

// An emulated recorder behind a filter that refuses the requests a test names, as a drive
// refuses a command it will not take (ILLEGAL REQUEST, invalid field in the CDB).
class CRefusingRecorder : public plat::EmulatedScsiDevice {
 public:
  CRefusingRecorder(std::unique_ptr<EmulatedCdRecorder> recorder, TrackSetUp refuse)
      : recorder_(std::move(recorder)), refuse_(refuse) {}
  plat::ScsiReply Handle(const plat::ScsiRequest& r) override {
    if (!refuse_(r, *recorder_)) return recorder_->Handle(r);
    ++refused;
    return plat::EmulatedSenseReply(plat::EmulatedSenseFormat::kFixed, 5, 0x24);
  }
  const EmulatedCdRecorder& Recorder() const { return *recorder_; }
  int refused = 0;

 private:
  std::unique_ptr<EmulatedCdRecorder> recorder_;
  TrackSetUp refuse_;
};

// A family answers -28 for a slot it lacks, and a drive's ILLEGAL REQUEST maps to -28 too. A
// refused closing command, or a refused command that sets a track up, fails the run naming
// the slot: the disc is never reported written while it is left open or half described.
TEST_P(WholeDiscTest, ARefusedCloseOrTrackSetUpFailsNamingTheSlot) {
  const FamilyCase& f = GetParam();
  if (f.closeOpcode == 0 && !f.trackSetUp)
    GTEST_SKIP() << "lacks both slots; the whole disc is written without them";
  std::vector<Bytes> data;
  RecordingUi ui;
  const auto expectFailure = [](const DISCWRITEOUTCOME& outcome, const std::string& slot) {
    EXPECT_EQ(outcome.result, DiscWriteResult::kFailed);
    EXPECT_EQ(outcome.failure.innerCode, kErrIllegalRequest);
    EXPECT_NE(RenderMsgVec(outcome.failure).find("'" + slot + "' command failed"), std::string::npos)
        << RenderMsgVec(outcome.failure);
  };
  if (f.closeOpcode != 0) {
    auto& emu = AddRecorder(f.product, f.family);
    emu.Faults().illegalOpcodes = {f.closeOpcode};
    auto* rec = ScanFor<CCdRecorder>(kMaskRecorder);
    ASSERT_NE(rec, nullptr);
    expectFailure(WriteAudioDisc(*rec, ToneTracks({320, 300}, &data, 75), {}, ui), "CLOSE SESSION");
    EXPECT_EQ(emu.LogOf(f.closeOpcode).size(), 1u);
    EXPECT_FALSE(emu.Burn().closed);
    DeleteAllDevices();
  }
  if (f.trackSetUp) {
    auto& refusing = bus.Add(
        plat::ScsiAddress{0, 2, 0},
        std::make_unique<CRefusingRecorder>(plat::MakeEmulatedRecorder(f.product, f.family), f.trackSetUp));
    auto* rec = ScanFor<CCdRecorder>(kMaskRecorder);
    ASSERT_NE(rec, nullptr);
    expectFailure(WriteAudioDisc(*rec, ToneTracks({320, 300}, &data, 75), {}, ui), "BEGIN TRACK");
    EXPECT_EQ(refusing.refused, 1);
    EXPECT_TRUE(refusing.Recorder().Burn().sectors.empty());
    EXPECT_FALSE(refusing.Recorder().Burn().closed);
  }
}

// A test write records nothing, so a drive that refuses to close after one leaves no disc
// open: the simulation ends as done. A close that fails in any other way fails it.
TEST_P(WholeDiscTest, AfterATestWriteOnlyARefusedCloseEndsAsDone) {
  const FamilyCase& f = GetParam();
  if (f.closeOpcode == 0) GTEST_SKIP() << "no closing slot";
  auto& emu = AddRecorder(f.product, f.family, EmulatedDisc::Audio({500}));
  emu.Faults().illegalOpcodes = {f.closeOpcode};
  auto* rec = ScanFor<CCdRecorder>(kMaskRecorder);
  ASSERT_NE(rec, nullptr);
  std::vector<Bytes> data;
  RecordingUi ui;
  DISCWRITEOPTIONS options;
  options.simulate = true;
  const DISCWRITEOUTCOME refused = WriteAudioDisc(*rec, ToneTracks({320}, &data), options, ui);
  EXPECT_EQ(refused.result, DiscWriteResult::kDone) << RenderMsgVec(refused.failure);
  EXPECT_EQ(emu.LogOf(f.closeOpcode).size(), 1u);
  EXPECT_EQ(emu.Disc().leadOut, 500);

  emu.Faults().illegalSenseKey = 3;  // a medium error
  const DISCWRITEOUTCOME failed = WriteAudioDisc(*rec, ToneTracks({320}, &data), options, ui);
  EXPECT_EQ(failed.result, DiscWriteResult::kFailed);
  EXPECT_NE(RenderMsgVec(failed.failure).find("'CLOSE SESSION' command failed"), std::string::npos)
      << RenderMsgVec(failed.failure);
  EXPECT_EQ(emu.Disc().leadOut, 500);
}

// A sector write the drive answers with good status but fewer bytes taken than sent is a
// failed write: it is tried again as any failed write is, and the run ends in the failure.
TEST_P(WholeDiscTest, AWriteTakenShortIsRetriedAndFails) {
  const FamilyCase& f = GetParam();
  auto& emu = AddRecorder(f.product, f.family);
  emu.WriteFaults().shortWriteBytes = 2352;
  auto* rec = ScanFor<CCdRecorder>(kMaskRecorder);
  ASSERT_NE(rec, nullptr);
  std::vector<Bytes> data;
  RecordingUi ui;
  const DISCWRITEOUTCOME outcome = WriteAudioDisc(*rec, ToneTracks({320}, &data), {}, ui);
  ASSERT_EQ(outcome.result, DiscWriteResult::kFailed);
  EXPECT_EQ(outcome.failure.innerCode, -17);
  EXPECT_NE(RenderMsgVec(outcome.failure).find(std::string("'") + f.writeCommand + "' command failed"),
            std::string::npos)
      << RenderMsgVec(outcome.failure);
  EXPECT_EQ(sleeps, std::string(f.writeCommand) == "WRITE" ? std::vector<int>(5, 100) : std::vector<int>{});
  EXPECT_FALSE(emu.Burn().finished);
  EXPECT_FALSE(emu.Burn().closed);
}

INSTANTIATE_TEST_SUITE_P(Families, WholeDiscTest, testing::ValuesIn(kFamilies),
                         [](const testing::TestParamInfo<FamilyCase>& p) {
                           return std::string("Class") + std::to_string(p.param.classCode);
                         });

TEST_F(SessionFamilyTest, WriteStartFailuresWithoutSenseOrInDescriptorFormatAreNotWritten) {
  // A write that times out brings no sense: it is tried again, so the disc holds every sector.
  auto& emu = AddRecorder("CD-R   CDU920S", EmulatedRecorderFamily::kWriteStart);
  auto* rec = ScanFor<CCdRecorder>(kMaskRecorder);
  ASSERT_NE(rec, nullptr);
  std::vector<Bytes> data;
  RecordingUi ui;
  DISCWRITEOPTIONS options;
  emu.WriteFaults().failWithoutSense = true;
  DISCWRITEOUTCOME outcome = WriteAudioDisc(*rec, ToneTracks({320}, &data), options, ui);
  ASSERT_EQ(outcome.result, DiscWriteResult::kDone) << RenderMsgVec(outcome.failure);
  EXPECT_EQ(sleeps, std::vector<int>{100});
  ASSERT_TRUE(emu.Burn().finished);
  Bytes track;
  for (int lba = 0; lba < 320; ++lba)
    track.insert(track.end(), emu.Burn().sectors.at(lba).begin(), emu.Burn().sectors.at(lba).end());
  data[0].resize(track.size(), 0);
  EXPECT_TRUE(track == data[0]);

  // End of medium as volume overflow in descriptor format: the writing stops with WRITE.
  DeleteAllDevices();
  auto& full = AddRecorder("CD-R   CDU920S", EmulatedRecorderFamily::kWriteStart);
  full.Faults().senseFormat = plat::EmulatedSenseFormat::kDescriptor;
  full.WriteFaults().endOfMediumLba = 100;
  rec = ScanFor<CCdRecorder>(kMaskRecorder);
  ASSERT_NE(rec, nullptr);
  sleeps.clear();
  outcome = WriteAudioDisc(*rec, ToneTracks({320}, &data), options, ui);
  ASSERT_EQ(outcome.result, DiscWriteResult::kFailed);
  EXPECT_NE(RenderMsgVec(outcome.failure).find("'WRITE' command failed"), std::string::npos) << RenderMsgVec(outcome.failure);
  EXPECT_EQ(sleeps.size(), 5u);
  EXPECT_FALSE(full.Burn().finished);
}

TEST_F(SessionFamilyTest, CueSheetBlankEmptiesTheDiscForTheNextOne) {
  for (const char* product : {"CDD3600", "CDR200c"}) {
    auto& emu = AddRecorder(product, EmulatedRecorderFamily::kCueSheet);
    auto* rec = ScanFor<CCdRecorder>(kMaskRecorder);
    ASSERT_NE(rec, nullptr) << product;
    std::vector<Bytes> data;
    RecordingUi ui;
    ASSERT_EQ(WriteAudioDisc(*rec, ToneTracks({300}, &data), {}, ui).result, DiscWriteResult::kDone);
    ASSERT_EQ(emu.Disc().tracks.size(), 1u);
    emu.ClearLog();
    ASSERT_EQ(rec->Blank(false), 1) << product;
    ASSERT_EQ(rec->Blank(true), 1) << product;
    const auto blanks = emu.LogOf(0xA1);
    ASSERT_EQ(blanks.size(), 2u);
    EXPECT_EQ(blanks[0].cdb, (Bytes{0xA1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(blanks[1].cdb, (Bytes{0xA1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(emu.Disc().tracks.empty());
    DISCLAYOUT layout;
    EXPECT_ANY_THROW(rec->ReadDiscLayout(&layout, false, false));
    // The blanked disc takes a new recording.
    ASSERT_EQ(WriteAudioDisc(*rec, ToneTracks({400, 300}, &data), {}, ui).result, DiscWriteResult::kDone);
    rec->ReadDiscLayout(&layout, false, false);
    EXPECT_EQ(layout.trackCount, 2);
    // A write-protected disc is not erased.
    emu.WriteFaults().writeProtected = true;
    EXPECT_NE(rec->Blank(true), 1);
    EXPECT_EQ(emu.Disc().tracks.size(), 2u);
    DeleteAllDevices();
  }
}

TEST_F(SessionFamilyTest, FormatDiscNeverStartsWithoutItsTable) {
  auto& emu = AddRecorder("KHSW/OB-01", EmulatedRecorderFamily::kFormatDisc);
  auto* rec = ScanFor<CCdRecorder>(kMaskRecorder);
  ASSERT_NE(rec, nullptr);
  std::vector<Bytes> data;
  auto layout = std::make_unique<WRITELAYOUT>();
  ASSERT_EQ(BuildAudioWriteLayout(ToneTracks({300, 300}, &data), layout.get()), 1);
  layout->disc.tracks[1].writeType = 6;
  WRITEJOB job;
  job.layout = layout.get();
  emu.ClearLog();
  EXPECT_EQ(rec->BeginDisc(&job), -101);
  EXPECT_TRUE(emu.LogOf(0xEF).empty());
  EXPECT_TRUE(emu.LogOf(0xF0).empty());
  std::vector<std::uint8_t> table(kDiscTableEntries * 32);
  layout->disc.tracks[1].writeType = 0;
  layout->disc.trackCount = 100;
  EXPECT_EQ(BuildDiscTable(*layout, false, table.data()), -101);
}

TEST_F(SessionFamilyTest, ModeOneTrackThroughTheSlotsPassesTheOracles) {
  auto& emu = AddRecorder("CDD521/10", EmulatedRecorderFamily::kRawSession);
  auto* rec = ScanFor<CCdRecorder>(kMaskRecorder);
  ASSERT_NE(rec, nullptr);
  auto layout = std::make_unique<WRITELAYOUT>();
  std::vector<Bytes> data;
  ASSERT_EQ(BuildAudioWriteLayout(ToneTracks({300}, &data), layout.get()), 1);
  TRACKLAYOUT& track = layout->disc.tracks[0];
  track.writeType = kWriteMode1;
  track.control = kControlData;
  WRITEJOB job;
  job.layout = layout.get();
  ASSERT_EQ(rec->SetWriteParameters(kWriteMode1, 0, false), 1);
  ASSERT_EQ(rec->BeginDisc(&job), 1);
  ASSERT_EQ(rec->BeginTrack(&track), 1);
  // The pre-gap as zero mode-1 sectors, then the track's sectors, each at its address.
  Bytes buffer(2352 * 10);
  std::mt19937 rng(9);
  for (int at = -150; at < 300; at += 10) {
    for (int i = 0; i < 10; ++i) {
      Bytes user(2048);
      for (auto& b : user) b = static_cast<std::uint8_t>(rng());
      BuildRawSector(buffer.data() + i * 2352, kSectorMode1, at + i, nullptr, at < 0 ? nullptr : user.data(), false,
                     false, false);
    }
    ASSERT_EQ(rec->WriteWithRetry(buffer.data(), 2352, 10, rec->NextWriteAddress(), true), 1);
  }
  ASSERT_EQ(rec->EndTrack(), 1);
  ASSERT_EQ(rec->EndDisc(false), 1);
  ASSERT_EQ(rec->CloseSession(kWriteMode1, false), 1);
  ASSERT_TRUE(emu.Burn().finished);
  // Stored descrambled; raw reads come scrambled and the library descrambles them.
  for (int lba : {-150, 0, 123, 299}) {
    const Bytes& s = emu.Burn().sectors.at(lba);
    std::uint32_t edc;
    std::memcpy(&edc, s.data() + 2064, 4);
    EXPECT_EQ(edc, ComputeSectorEdc(s.data())) << lba;
    Bytes again = s;
    ComputeSectorEcc(again.data(), false);
    EXPECT_EQ(again, s) << lba;
  }
  Bytes raw(2352);
  ASSERT_EQ(rec->ReadRawSector(raw.data(), 123, true), 1);
  EXPECT_EQ(raw, emu.Burn().sectors.at(123));
}

}  // namespace
