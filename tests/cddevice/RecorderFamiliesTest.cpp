// The tables and commands of the write-start, disc-at-once, cue-sheet, write-TOC and subcode
// recorder families, byte for byte, against a scripted device that logs every command.

#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "CdTestSupport.h"
#include "burnlet/cddevice/CueSheetRecorder.h"
#include "burnlet/cddevice/DiscWriter.h"
#include "burnlet/cddevice/SubcodeRecorder.h"
#include "burnlet/cddevice/WriteDaoRecorder.h"
#include "burnlet/cddevice/WriteStartRecorder.h"
#include "burnlet/cddevice/WriteTocRecorder.h"

namespace {

using namespace cdtest;

// Answers every command: data-in from replies (by opcode, or by opcode and mode page), zeros
// otherwise; failures on demand (per opcode, the next n commands, with a sense key and code).
class CScriptedDevice : public plat::EmulatedScsiDevice {
 public:
  struct Logged {
    Bytes cdb, data;
  };
  plat::ScsiReply Handle(const plat::ScsiRequest& r) override {
    Logged l;
    l.cdb.assign(r.cdb, r.cdb + r.cdbLength);
    if (r.direction == plat::ScsiDirection::kOut && r.buffer)
      l.data.assign(static_cast<const std::uint8_t*>(r.buffer), static_cast<const std::uint8_t*>(r.buffer) + r.length);
    log.push_back(l);
    plat::ScsiReply reply;
    const std::uint8_t op = r.cdb[0];
    if (op == 0x12) {  // INQUIRY
      Bytes inq(36, ' ');
      inq[0] = 5;
      inq[4] = 31;
      std::memcpy(inq.data() + 8, "SCRIPTED", 8);
      std::memcpy(inq.data() + 16, product.data(), product.size());
      std::memcpy(inq.data() + 32, revision.data(), revision.size());
      std::memcpy(r.buffer, inq.data(), std::min<std::uint32_t>(36, r.length));
      reply.status = plat::kScsiCompleted;
      reply.transferred = std::min<std::uint32_t>(36, r.length);
      return reply;
    }
    if (auto f = failures.find(op); f != failures.end() && f->second.count != 0) {
      if (f->second.count > 0) --f->second.count;
      switch (f->second.without) {
        case Without::kNothing:
          return plat::EmulatedSenseReply(f->second.format, f->second.key, f->second.asc, 0, f->second.endOfMedium);
        case Without::kSense:  // the target was busy: no sense comes
          reply.status = plat::kScsiError;
          reply.targetStatus = plat::kTargetBusy;
          return reply;
        case Without::kAnswer:  // the request never completed
          return reply;
      }
    }
    reply.status = plat::kScsiCompleted;
    if (r.direction == plat::ScsiDirection::kIn && r.buffer) {
      std::memset(r.buffer, 0, r.length);
      const int key = op == 0x1A ? 0x1A00 + (r.cdb[2] & 0x3F) : op;
      if (auto it = replies.find(key); it != replies.end())
        std::memcpy(r.buffer, it->second.data(), std::min<std::size_t>(r.length, it->second.size()));
    }
    reply.transferred = r.length;
    return reply;
  }
  std::vector<Logged> Of(std::uint8_t op) const {
    std::vector<Logged> out;
    for (const Logged& l : log)
      if (l.cdb[0] == op) out.push_back(l);
    return out;
  }
  enum class Without { kNothing, kSense, kAnswer };
  struct Failure {
    int count = -1;  // -1 always
    std::uint8_t key = 3, asc = 0;
    plat::EmulatedSenseFormat format = plat::EmulatedSenseFormat::kFixed;
    bool endOfMedium = false;
    Without without = Without::kNothing;
  };
  std::string product, revision = "1.00";
  std::map<int, Bytes> replies;  // opcode, or 0x1A00 + page for MODE SENSE
  std::map<std::uint8_t, Failure> failures;
  std::vector<Logged> log;
};

// A mode-sense reply: header, 8-byte block descriptor, then the page.
Bytes SenseReply(std::uint8_t page, std::uint8_t pageLength, std::initializer_list<std::pair<int, std::uint8_t>> bytes = {}) {
  Bytes r(12 + 2 + pageLength, 0);
  r[0] = static_cast<std::uint8_t>(r.size() - 1);
  r[3] = 8;
  r[12] = page;
  r[13] = pageLength;
  for (auto [at, v] : bytes) r[12 + at] = v;
  return r;
}

class FamiliesTest : public CdWorld {
 protected:
  template <class T>
  T* Scan(const char* product, const char* revision = "1.00") {
    auto device = std::make_unique<CScriptedDevice>();
    device->product = product;
    device->revision = revision;
    dev = device.get();
    bus.Add(plat::ScsiAddress{0, 6, 0}, std::move(device));
    auto* r = ScanFor<T>(kMaskRecorder);
    EXPECT_NE(r, nullptr) << product;
    dev->log.clear();
    return r;
  }
  // A layout of audio (or other) tracks of 300 sectors, the first with its 2-second pre-gap.
  static std::unique_ptr<WRITELAYOUT> Layout(int tracks, std::uint8_t writeType = kWriteAudio, std::uint16_t block = 2352,
                                             std::uint32_t gap = 0) {
    std::vector<AUDIOTRACKSOURCE> sources(static_cast<std::size_t>(tracks));
    for (auto& s : sources) {
      s.bytes = 300 * 2352;
      s.preGapSectors = gap;
    }
    auto layout = std::make_unique<WRITELAYOUT>();
    EXPECT_EQ(BuildAudioWriteLayout(sources, layout.get()), 1);
    for (int i = 0; i < tracks; ++i) {
      layout->disc.tracks[i].writeType = writeType;
      layout->disc.tracks[i].blockSize = block;
      if (writeType != kWriteAudio) layout->disc.tracks[i].control = kControlData;
    }
    return layout;
  }
  static void AddCodes(WRITELAYOUT& l) {
    l.disc.flags = 1;
    std::memcpy(l.disc.mcn, "0123456789012", 13);
    for (int i = 0; i < l.disc.trackCount; ++i) {
      l.disc.tracks[i].control |= kControlIsrcValid;
      std::memcpy(l.disc.tracks[i].isrc, "DEXYZ9900012", 12);
    }
  }
  static Bytes Entry(const std::uint8_t* table, int i) { return Bytes(table + 8 * i, table + 8 * i + 8); }
  CScriptedDevice* dev = nullptr;
};

// ---- table limits ------------------------------------------------------------------------------

TEST_F(FamiliesTest, TablesRefuseLayoutsBeyondTheirSize) {
  // One track with 999 index points and the lead-out: with the lead-in entry, 1,001 entries.
  auto layout = Layout(1);
  const INDEXPOINT leadOut = layout->points[2];
  for (int i = 2; i < 999; ++i) layout->points[i] = layout->points[1];
  layout->points[999] = leadOut;
  layout->pointCount = 1000;
  std::vector<std::uint8_t> t(8000);
  EXPECT_EQ(BuildWriteStartTable(*layout, false, t.data()), -101);
  EXPECT_EQ(BuildDiscAtOnceTable(*layout, t.data()), -101);
  EXPECT_EQ(BuildCueSheet(*layout, false, t.data()), -101);
  EXPECT_EQ(BuildWriteTocTable(*layout, t.data()), -101);
  // 998 points fit all four.
  layout->points[998] = leadOut;
  layout->pointCount = 999;
  EXPECT_EQ(BuildWriteStartTable(*layout, false, t.data()), 8000);
  EXPECT_EQ(BuildCueSheet(*layout, false, t.data()), 8000);
  // Points naming a second track that the layout does not hold.
  auto two = Layout(2);
  two->disc.trackCount = 1;
  EXPECT_EQ(BuildDiscAtOnceTable(*two, t.data()), -101);
  EXPECT_EQ(BuildWriteTocTable(*two, t.data()), -101);
}

// ---- write-start -------------------------------------------------------------------------------

TEST_F(FamiliesTest, WriteStartTableLeadInFormsAndCodesOnlyOnClass17) {
  std::vector<std::uint8_t> t(8000);
  auto xa = Layout(1, kWriteXa, 2336);
  ASSERT_EQ(BuildWriteStartTable(*xa, false, t.data()), 4 * 8);
  EXPECT_EQ(Entry(t.data(), 0), (Bytes{0x41, 0, 0, 0x20, 0, 0, 0x20, 0}));
  EXPECT_EQ(Entry(t.data(), 1), (Bytes{0x41, 0x01, 0x00, 0x24, 0, 0x00, 0x00, 0x00}));
  EXPECT_EQ(Entry(t.data(), 2), (Bytes{0x41, 0x01, 0x01, 0x24, 0, 0x00, 0x02, 0x00}));
  EXPECT_EQ(Entry(t.data(), 3), (Bytes{0x41, 0xAA, 0x01, 0x20, 0, 0x00, 0x06, 0x00}));
  auto cdi = Layout(1, kWriteCdi, 2352);
  BuildWriteStartTable(*cdi, false, t.data());
  EXPECT_EQ(t[3], 0x20);
  EXPECT_EQ(t[6], 0x10);
  EXPECT_EQ(t[8 + 3], 0x14);

  auto audio = Layout(2, kWriteAudio, 2448);
  AddCodes(*audio);
  ASSERT_EQ(BuildWriteStartTable(*audio, true, t.data()), (1 + 3 + 1 + 1 + 4) * 8);
  EXPECT_EQ(t[8 + 3], 0xC1);
  EXPECT_EQ(Entry(t.data(), 5), (Bytes{0x02, 0x01, 0x23, 0x45, 0x67, 0x89, 0x01, 0x20}));
  EXPECT_EQ(Entry(t.data(), 6), (Bytes{0x03, 0x01, 0, 'D', 'E', 'X', 'Y', 'Z'}));
  EXPECT_EQ(Entry(t.data(), 7), (Bytes{0x03, 0x01, 0, 0, 0x99, 0x00, 0x01, 0x20}));
  EXPECT_EQ(BuildWriteStartTable(*audio, false, t.data()), 5 * 8);

  // Class 17 sends the codes and its flag; class 18 neither.
  auto* w900 = Scan<CCDW900EDrive>("CDW-900E");
  dev->replies[0x1A22] = SenseReply(0x22, 30);
  WRITEJOB job;
  job.layout = audio.get();
  ASSERT_EQ(w900->BeginDisc(&job), 1);
  ASSERT_EQ(dev->Of(0xE0).size(), 1u);
  EXPECT_EQ(dev->Of(0xE0)[0].cdb[1], 0x10);
  EXPECT_EQ(dev->Of(0xE0)[0].data.size(), 10u * 8);
  DeleteAllDevices();
  auto* cdu = Scan<CCDU920SDrive>("CD-R   CDU920S");
  dev->replies[0x1A22] = SenseReply(0x22, 30, {{2, 7}});
  job.layout = audio.get();
  ASSERT_EQ(cdu->BeginDisc(&job), 1);
  EXPECT_EQ(dev->Of(0xE0)[0].cdb[1], 0x00);
  EXPECT_EQ(dev->Of(0xE0)[0].data.size(), 5u * 8);
  // The reset cleared page 0x22 byte 2.
  EXPECT_EQ(dev->Of(0x15)[0].data[4 + 2], 0);
  EXPECT_EQ(cdu->NextWriteAddress(), -150);
}

TEST_F(FamiliesTest, WriteStartQuirksAndARefusedTableSendsNothing) {
  auto* cdu = Scan<CCDU924SDrive>("CD-R   CDU924S");
  dev->replies[0x1A22] = SenseReply(0x22, 30);
  auto layout = Layout(2);
  layout->disc.tracks[1].writeType = 9;
  WRITEJOB job;
  job.layout = layout.get();
  EXPECT_EQ(cdu->BeginDisc(&job), -101);
  EXPECT_TRUE(dev->Of(0xE0).empty());
  // Unit attention 0x80 on a write and 0xD4 on closing count as success.
  Bytes data(2352, 0);
  dev->failures[0xE1] = {1, 6, 0x80};
  EXPECT_EQ(cdu->WriteSectors(data.data(), 2352, 1, 0), 1);
  EXPECT_EQ(dev->Of(0xE1)[0].cdb, (Bytes{0xE1, 0x00, 0x09, 0x30, 0, 0, 0, 0, 0, 0}));
  dev->failures[0xE1] = {1, 6, 0x29};
  EXPECT_EQ(cdu->WriteSectors(data.data(), 2352, 1, 0), -29);
  dev->failures[0xF1] = {1, 6, 0xD4};
  EXPECT_EQ(cdu->CloseSession(0, true), 1);
  EXPECT_EQ(dev->Of(0xF1)[0].cdb[8], 1);
  // The next writable address: page 0x22 copied with byte 18 = byte 5, then page 0x23.
  dev->replies[0x1A22] = SenseReply(0x22, 30, {{5, 0x33}});
  dev->replies[0x1A23] = SenseReply(0x23, 34, {{7, 1}, {12, 0}, {13, 0}, {14, 0x12}, {15, 0x34}});
  int address = -1;
  dev->log.clear();
  EXPECT_EQ(cdu->GetNextWritableAddress(0, &address), 1);
  EXPECT_EQ(address, 0x1234);
  EXPECT_EQ(dev->Of(0x15)[0].data[4 + 18], 0x33);
}

TEST_F(FamiliesTest, WriteStartPassesOnlyFailuresWhoseSenseSaysSo) {
  // A failed write counts as written only when the drive's sense, read in the format it came
  // in, is key 0 or the 0x80 attention; a failure without sense never does, whatever an
  // earlier request left behind.
  using Format = plat::EmulatedSenseFormat;
  using Without = CScriptedDevice::Without;
  struct Case {
    const char* what;
    CScriptedDevice::Failure failure;
    bool passes;
  };
  const Case cases[] = {
      {"fixed 6/0x80", {1, 6, 0x80}, true},
      {"descriptor 6/0x80", {1, 6, 0x80, Format::kDescriptor}, true},
      {"fixed key 0, end of medium", {1, 0, 0x00, Format::kFixed, true}, true},
      {"descriptor key 0, end of medium", {1, 0, 0x00, Format::kDescriptor, true}, true},
      {"fixed 6/0x29", {1, 6, 0x29}, false},
      // Read at fixed offsets, byte 2 (the code 0x00) would be taken for key 0.
      {"descriptor volume overflow", {1, 0x0D, 0x00, Format::kDescriptor, true}, false},
      {"descriptor medium error 0x10", {1, 3, 0x10, Format::kDescriptor}, false},
      {"sense too short to read", {1, 0, 0x00, Format::kTooShort}, false},
      {"busy, no sense", {1, 0, 0, Format::kFixed, false, Without::kSense}, false},
      {"no answer", {1, 0, 0, Format::kFixed, false, Without::kAnswer}, false},
  };
  auto* cdu = Scan<CCDU920SDrive>("CD-R   CDU920S");
  Bytes data(2352, 0);
  for (const Case& c : cases) {
    // Every case follows a write the drive noted with 6/0x80, so stale sense would pass it.
    dev->failures[0xE1] = {1, 6, 0x80};
    ASSERT_EQ(cdu->WriteSectors(data.data(), 2352, 1, 0), 1);
    dev->failures[0xE1] = c.failure;
    const int result = cdu->WriteSectors(data.data(), 2352, 1, 0);
    EXPECT_EQ(result == 1, c.passes) << c.what << ": " << result;
  }
  // Closing passes on its 6/0xD4 in either format, never on a failure without sense.
  dev->failures[0xF1] = {1, 6, 0xD4, Format::kDescriptor};
  EXPECT_EQ(cdu->CloseSession(0, false), 1);
  dev->failures[0xF1] = {1, 6, 0xD4};
  EXPECT_EQ(cdu->CloseSession(0, false), 1);
  dev->failures[0xF1] = {1, 0, 0, Format::kFixed, false, Without::kSense};
  EXPECT_NE(cdu->CloseSession(0, false), 1);
}

// ---- disc at once ------------------------------------------------------------------------------

TEST_F(FamiliesTest, DiscAtOnceTableAndTrackNumbersFromTheDrive) {
  std::vector<std::uint8_t> t(8000);
  auto audio = Layout(1, kWriteAudio, 2448);
  AddCodes(*audio);
  ASSERT_EQ(BuildDiscAtOnceTable(*audio, t.data()), (2 + 1 + 2 + 2 + 1) * 8);
  EXPECT_EQ(Entry(t.data(), 0), (Bytes{0x02, '0', '1', '2', '3', '4', '5', '6'}));
  EXPECT_EQ(Entry(t.data(), 1), (Bytes{0x02, '7', '8', '9', '0', '1', '2', 0}));
  EXPECT_EQ(Entry(t.data(), 2), (Bytes{0x01, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Entry(t.data(), 3), (Bytes{0x03, 0x01, 'D', 'E', 'X', 'Y', 'Z', '9'}));
  EXPECT_EQ(t[5 * 8 + 3], 0x20);
  EXPECT_EQ(Entry(t.data(), 7), (Bytes{0x01, 0xAA, 0x01, 0x00, 0, 0x00, 0x06, 0x00}));
  auto xa = Layout(1, kWriteXa, 2336);
  BuildDiscAtOnceTable(*xa, t.data());
  EXPECT_EQ(t[3], 8);
  EXPECT_EQ(t[8 + 3], 3);

  auto* cw = Scan<CCW7501Drive>("CD-R   CW-7501");
  WRITEJOB job;
  auto mode1 = Layout(1, kWriteMode1, 2048);
  job.layout = mode1.get();
  ASSERT_EQ(cw->BeginDisc(&job), 1);
  EXPECT_EQ(dev->Of(0xE6)[0].cdb[2], 0x00);
  EXPECT_EQ(dev->Of(0xE6)[0].data[3], 2);
  EXPECT_EQ(dev->Of(0xE6)[0].data[8 + 3], 2);
  // BeginTrack takes the track number from the drive even when SET TRACK fails.
  dev->replies[0xE9] = Bytes{0, 0, 0, 7};
  dev->failures[0xE2] = {1, 5, 0x24};
  TRACKLAYOUT& track = mode1->disc.tracks[0];
  EXPECT_EQ(cw->BeginTrack(&track), 1);
  EXPECT_EQ(track.number, 7);
  EXPECT_EQ(dev->Of(0xE2)[0].cdb, (Bytes{0xE2, 0, 2, 0x40, 7, 1, 0, 0, 0, 0x40}));
  // A table the builder refuses is never sent.
  mode1->disc.tracks[0].writeType = 5;
  dev->log.clear();
  EXPECT_EQ(cw->BeginDisc(&job), -101);
  EXPECT_TRUE(dev->Of(0xE6).empty());
}

// ---- cue sheet ---------------------------------------------------------------------------------

TEST_F(FamiliesTest, CueSheetFormsAndTheDriveMadePreGap) {
  std::vector<std::uint8_t> t(8000);
  auto data = Layout(1, kWriteMode1, 2048);
  ASSERT_EQ(BuildCueSheet(*data, true, t.data()), 4 * 8);
  EXPECT_EQ(Entry(t.data(), 0), (Bytes{0x41, 0, 0, 0x14, 0, 0, 0, 0}));
  EXPECT_EQ(Entry(t.data(), 1), (Bytes{0x41, 1, 0, 0x14, 0, 0, 0, 0}));
  EXPECT_EQ(Entry(t.data(), 2), (Bytes{0x41, 1, 1, 0x10, 0, 0, 2, 0}));
  EXPECT_EQ(Entry(t.data(), 3), (Bytes{0x41, 0xAA, 1, 0x14, 0, 0, 6, 0}));
  BuildCueSheet(*data, false, t.data());
  EXPECT_EQ(t[8 + 3], 0x10);
  auto audio = Layout(1, kWriteAudio, 2448);
  BuildCueSheet(*audio, true, t.data());
  EXPECT_EQ(t[8 + 3], 0xC0);  // an audio first track keeps its host form

  // Revision "1.0a" of class 25 has the drive make the pre-gap; another revision does not.
  for (const char* revision : {"1.0a", "1.0b"}) {
    auto* cdr = Scan<CCDR400Drive>("CDR400c", revision);
    dev->replies[0x1A05] = SenseReply(0x05, 50);
    WRITEJOB job;
    job.layout = data.get();
    ASSERT_EQ(cdr->BeginDisc(&job), 1);
    ASSERT_EQ(dev->Of(0x5D).size(), 1u);
    EXPECT_EQ(dev->Of(0x5D)[0].data[8 + 3], std::string(revision) == "1.0a" ? 0x14 : 0x10);
    EXPECT_EQ(dev->Of(0x5D)[0].cdb[8], 32);
    DeleteAllDevices();
  }
}

TEST_F(FamiliesTest, CueSheetPageIsEditedOnlyWhereItIs) {
  auto* cdr = Scan<CCDR200Drive>("CDR200c");
  dev->replies[0x1A05] = SenseReply(0x05, 50, {{3, 0x07}});
  auto audio = Layout(1, kWriteAudio, 2448);
  ASSERT_EQ(cdr->BeginTrack(&audio->disc.tracks[0]), 1);
  const Bytes page = dev->Of(0x15)[0].data;
  EXPECT_EQ(page.size(), 56u);
  EXPECT_EQ(page[4 + 2] & 0x0F, 1);
  EXPECT_EQ(page[4 + 4] & 0x0F, 3);
  ASSERT_EQ(cdr->SetWriteType(1, 0), 1);
  EXPECT_EQ(dev->Of(0x15).back().data[4 + 2] & 0x0F, 2);
  EXPECT_EQ(dev->Of(0x15).back().data[4 + 3] & 0x0F, 4);  // track mode 7 becomes 4
  EXPECT_THROW(cdr->SetWriteType(5, 0), MSGVEC);
  // A reply that is not page 0x05 behind a block descriptor is never edited and sent back.
  for (const Bytes& bad : {SenseReply(0x2A, 50), SenseReply(0x05, 4), SenseReply(0x05, 60)}) {
    dev->replies[0x1A05] = bad;
    dev->log.clear();
    EXPECT_EQ(cdr->SetWriteType(1, 0), -101);
    EXPECT_TRUE(dev->Of(0x15).empty());
  }
}

TEST_F(FamiliesTest, Mp6200sSessionsAreItsOwn) {
  auto* mp = Scan<CMP6200SDrive>("MP6200S");
  mp->SetSessionClosed(true);
  EXPECT_EQ(mp->CloseSession(0, false), 1);
  EXPECT_TRUE(dev->log.empty());
  // Two recorders of the class keep their own session lengths.
  DEVICEDESC d;
  CMP6200SDrive other(d);
  dev->replies[0xEE] = Bytes{0, 10, 0, 5};
  auto layout = Layout(2);
  WRITEJOB job;
  job.layout = layout.get();
  ASSERT_EQ(mp->BeginDisc(&job), 1);
  EXPECT_EQ(mp->Session().leadInLength, 10);
  EXPECT_EQ(other.Session().leadInLength, 0);
  EXPECT_EQ(dev->Of(0xED)[0].data.size(), 40u);
  EXPECT_EQ(dev->Of(0x2A).size(), 1u);  // ten lead-in sectors in one write
}

// ---- write TOC ---------------------------------------------------------------------------------

TEST_F(FamiliesTest, WriteTocTableAddsIndexZeroEntries) {
  std::vector<std::uint8_t> t(8000);
  auto layout = Layout(2, kWriteXa, 2336, 0);
  ASSERT_EQ(BuildWriteTocTable(*layout, t.data()), (1 + 2 + 2 + 1) * 8);
  EXPECT_EQ(Entry(t.data(), 0), (Bytes{0x41, 0, 0, 5, 0, 0, 0, 0}));
  EXPECT_EQ(Entry(t.data(), 1), (Bytes{0x41, 1, 0, 5, 3, 0, 0, 0}));  // track 1 starts with its index 0
  EXPECT_EQ(Entry(t.data(), 2), (Bytes{0x41, 1, 1, 5, 3, 0, 2, 0}));
  EXPECT_EQ(Entry(t.data(), 3), (Bytes{0x41, 2, 0, 5, 3, 0, 6, 0}));  // track 2 begins at index 1
  EXPECT_EQ(Entry(t.data(), 4), (Bytes{0x41, 2, 1, 5, 3, 0, 6, 0}));
  EXPECT_EQ(Entry(t.data(), 5), (Bytes{0x41, 0xAA, 1, 5, 0, 0, 0x10, 0}));
}

// The catalogue number and a track's ISRC are the same two entries in each table that
// carries them, after the lead-in's place; a table without room for both refuses the pair.
TEST_F(FamiliesTest, CatalogueNumberAndIsrcEntriesInEachTable) {
  auto audio = Layout(1, kWriteAudio, 2448);
  AddCodes(*audio);
  const struct {
    const char* table;
    int (*build)(const WRITELAYOUT&, std::uint8_t*);
  } tables[] = {{"disc-at-once", [](const WRITELAYOUT& l, std::uint8_t* t) { return BuildDiscAtOnceTable(l, t); }},
                {"cue sheet", [](const WRITELAYOUT& l, std::uint8_t* t) { return BuildCueSheet(l, false, t); }},
                {"write-toc", [](const WRITELAYOUT& l, std::uint8_t* t) { return BuildWriteTocTable(l, t); }}};
  for (const auto& table : tables) {
    std::vector<std::uint8_t> t(8000);
    ASSERT_GT(table.build(*audio, t.data()), 5 * 8) << table.table;
    EXPECT_EQ(Entry(t.data(), 0), (Bytes{0x02, '0', '1', '2', '3', '4', '5', '6'})) << table.table;
    EXPECT_EQ(Entry(t.data(), 1), (Bytes{0x02, '7', '8', '9', '0', '1', '2', 0})) << table.table;
    EXPECT_EQ(Entry(t.data(), 3), (Bytes{0x03, 0x01, 'D', 'E', 'X', 'Y', 'Z', '9'})) << table.table;
    EXPECT_EQ(Entry(t.data(), 4), (Bytes{0x03, 0x01, '9', '0', '0', '0', '1', '2'})) << table.table;
  }
  std::uint8_t small[3 * 8];
  CEntryTable entries(small, 3);
  EXPECT_TRUE(entries.AddCatalogNumber("0123456789012"));
  EXPECT_FALSE(entries.AddIsrc(0x03, 1, "DEXYZ9900012"));
  EXPECT_TRUE(entries.Overflowed());
}

TEST_F(FamiliesTest, WriteTocWaitsBoundedAndRefusesWithoutATable) {
  auto* cdr = Scan<CCDR100Drive>("CDR100");
  auto layout = Layout(1);
  layout->disc.tracks[0].writeType = 4;
  WRITEJOB job;
  job.layout = layout.get();
  EXPECT_EQ(cdr->BeginDisc(&job), -101);
  EXPECT_TRUE(dev->Of(0xEA).empty());
  EXPECT_TRUE(dev->Of(0xE6).empty());  // recording never starts without a table
  // A drive that stays busy: the write gives up after a bounded wait.
  dev->failures[0x2A] = {-1, 9, 0};
  Bytes data(2352, 0);
  EXPECT_EQ(cdr->WriteSectors(data.data(), 2352, 1, 0), -31);
  EXPECT_EQ(sleeps.size(), static_cast<std::size_t>(CWriteTocRecorder::kBusyRetryMs / 100));
  // The end of the recording: 61 pauses of 5 s while the drive answers "aborted"; still
  // recording after that is no success.
  sleeps.clear();
  dev->failures[0x00] = {-1, 11, 0};
  EXPECT_EQ(cdr->EndDisc(false), -32);
  EXPECT_EQ(std::count(sleeps.begin(), sleeps.end(), 5000), 61);
  sleeps.clear();
  dev->failures.erase(0x00);
  EXPECT_EQ(cdr->EndDisc(false), 1);
  EXPECT_TRUE(sleeps.empty());
}

// ---- subcode -----------------------------------------------------------------------------------

// Class 21 hands its Q subchannel over in the XM order and repacks it into the standard
// order; the other subcode recorders leave the block as it came.
TEST_F(FamiliesTest, OnlyClass21RepacksTheQSubchannel) {
  const std::uint8_t q[10] = {0x01, 0x01, 0x05, 0x01, 0x00, 0x02, 0x10, 0x03, 0x04, 0x05};
  const Bytes asRead(q, q + 10);
  const Bytes repacked = {0x11, 0x05, 0x01, 0x00, 0x02, 0x10, 0x00, 0x03, 0x04, 0x05};
  const auto fixed = [&](CCdDrive* drive) {
    std::vector<std::uint8_t> block(2368, 0);
    std::memcpy(block.data() + 2352, q, 10);
    if (drive) drive->FixAudioBuffer(block.data(), 2368, 1);
    DeleteAllDevices();
    return Bytes(block.begin() + 2352, block.begin() + 2362);
  };
  EXPECT_EQ(fixed(Scan<CCDR50SDrive>("CD-R50S-000")), repacked);
  EXPECT_EQ(fixed(Scan<CXRW2001Drive>("XR-W2001")), asRead);
}

TEST_F(FamiliesTest, SubcodeLeadInListWriteModeCacheAndTheEndFlag) {
  auto* xr = Scan<CXRW2001Drive>("XR-W2001");
  auto layout = Layout(2);
  WRITEJOB job;
  job.layout = layout.get();
  ASSERT_EQ(xr->BeginDisc(&job), 1);
  const auto lists = dev->Of(0xC2);
  ASSERT_FALSE(lists.empty());
  EXPECT_EQ(lists.back().data.size(), 28u);  // 2 tracks and 3 POINT entries
  EXPECT_EQ(Bytes(lists.back().data.begin() + 3, lists.back().data.begin() + 8), (Bytes{0x01, 0x01, 0x00, 0x02, 0x00}));
  EXPECT_EQ(xr->TrackEndAddress(), 599);
  // The same write mode twice sends one block descriptor; BeginTrack resets the cache.
  dev->log.clear();
  EXPECT_EQ(xr->SetWriteMode(kWriteAudio, 2352), 1);
  EXPECT_EQ(xr->SetWriteMode(kWriteAudio, 2352), 1);
  EXPECT_EQ(dev->Of(0x15).size(), 1u);
  EXPECT_EQ(xr->SetWriteMode(7, 2352), -101);
  // Writes carry 0x80 but the one that ends the track.
  Bytes data(2352 * 27, 0);
  xr->SetNextWriteAddress(599 - 53);
  dev->log.clear();
  ASSERT_EQ(xr->WriteWithRetry(data.data(), 2352, 27, 0, true), 1);
  ASSERT_EQ(xr->WriteWithRetry(data.data(), 2352, 27, 0, true), 1);
  EXPECT_EQ(dev->Of(0x2A)[0].cdb[9], 0x80);
  EXPECT_EQ(dev->Of(0x2A)[1].cdb[9], 0x00);
  // More index-1 points than the lead-in list holds: refused before anything is sent.
  auto many = Layout(1);
  const INDEXPOINT leadOut = many->points[2];
  for (int i = 0; i < 100; ++i) many->points[2 + i] = many->points[1];
  many->points[102] = leadOut;
  many->pointCount = 103;
  dev->log.clear();
  job.layout = many.get();
  EXPECT_EQ(xr->BeginDisc(&job), -101);
  EXPECT_TRUE(dev->Of(0xC2).empty());
  EXPECT_TRUE(dev->Of(0xE4).empty());
}

TEST_F(FamiliesTest, SubcodeSingleTrackPathMarksItsGapWritesAndClosesTheTrack) {
  // Track at once: BeginTrack asks for the next writable address A (class 21 only), marks the
  // pre-gap (A - 150, 150) with the pause flag and the track (A, length + 2) without it, and
  // writes the pre-gap's last 145 sectors; the track's own writes follow, the one ending it
  // without 0x80; WriteToc sends the one-track lead-in list with the lead-out at the next
  // write address + 2, then WRITE PMA; CloseSession says whether the disc stays open.
  struct Case {
    const char* product;
    int address;       // A
    bool asksDrive;    // 0xE6 is sent
  };
  for (const Case c : {Case{"CD-R50S-000", 1000, true}, Case{"XR-W2001", 0, false}}) {
    auto* rec = Scan<CSubcodeRecorder>(c.product);
    ASSERT_NE(rec, nullptr);
    Bytes next(4);
    cdlib::PutBe32(next.data(), static_cast<std::uint32_t>(c.address - 150));
    dev->replies[0xE6] = next;
    auto layout = Layout(1);
    TRACKLAYOUT& track = layout->disc.tracks[0];
    ASSERT_EQ(rec->BeginTrack(&track), 1) << c.product;
    const int a = c.address;
    EXPECT_EQ(dev->Of(0x15).front().data[12], 0x22);
    EXPECT_EQ(dev->Of(0x15).front().data[12 + 4], 0);
    ASSERT_EQ(dev->Of(0xE6).size(), c.asksDrive ? 1u : 0u);
    if (c.asksDrive) {
      EXPECT_EQ(dev->Of(0xE6)[0].cdb, (Bytes{0xE6, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0}));
    }
    EXPECT_EQ(dev->Of(0xEC).size(), 1u);
    EXPECT_EQ(dev->Of(0xE4).size(), 1u);
    const auto ranges = dev->Of(0xB3);
    const auto qs = dev->Of(0xC2);
    ASSERT_EQ(ranges.size(), 2u);
    ASSERT_EQ(qs.size(), 2u);
    EXPECT_EQ(cdlib::GetBe32(ranges[0].cdb.data() + 2), static_cast<std::uint32_t>(a - 150));
    EXPECT_EQ(cdlib::GetBe32(ranges[0].cdb.data() + 6), 150u);
    EXPECT_EQ(qs[0].data, (Bytes{1, 0x01, 0x01, 0x00}));
    EXPECT_EQ(cdlib::GetBe32(ranges[1].cdb.data() + 2), static_cast<std::uint32_t>(a));
    EXPECT_EQ(cdlib::GetBe32(ranges[1].cdb.data() + 6), 302u);
    EXPECT_EQ(qs[1].data, (Bytes{0, 0x01, 0x01, 0x01}));
    // The block descriptor for audio, then 145 blank sectors in runs of 27 from A - 145.
    EXPECT_EQ(dev->Of(0x15).back().data[4], 4);
    EXPECT_EQ(cdlib::GetBe16(dev->Of(0x15).back().data.data() + 10), 2352u);
    const auto gap = dev->Of(0x2A);
    ASSERT_EQ(gap.size(), 6u);
    EXPECT_EQ(cdlib::GetBe32(gap[0].cdb.data() + 2), static_cast<std::uint32_t>(a - 145));
    EXPECT_EQ(cdlib::GetBe16(gap.back().cdb.data() + 7), 10u);
    for (const auto& w : gap) EXPECT_EQ(w.cdb[9], 0x80);
    EXPECT_EQ(rec->NextWriteAddress(), a);
    EXPECT_EQ(rec->TrackEndAddress(), a + 299);

    dev->log.clear();
    Bytes data(2352 * 27, 0);
    for (int at = 0; at < 300; at += 27) {
      const auto n = static_cast<std::uint16_t>(std::min(27, 300 - at));
      ASSERT_EQ(rec->WriteWithRetry(data.data(), 2352, n, 0, true), 1);
    }
    const auto writes = dev->Of(0x2A);
    ASSERT_EQ(writes.size(), 12u);
    for (std::size_t i = 0; i < writes.size(); ++i) EXPECT_EQ(writes[i].cdb[9], i + 1 == writes.size() ? 0 : 0x80) << i;
    EXPECT_EQ(cdlib::GetBe32(writes.back().cdb.data() + 2), static_cast<std::uint32_t>(a + 297));
    ASSERT_EQ(rec->EndTrack(), 1);

    dev->log.clear();
    ASSERT_EQ(rec->WriteToc(), 1);
    ASSERT_EQ(dev->log.size(), 3u);
    EXPECT_EQ(dev->log[0].cdb, (Bytes{0xE4, 0, 0, 0, 0, 0x80, 0, 0, 0, 0, 0, 0}));
    std::uint8_t leadOut[3];
    LbaToMsf(a + 302, leadOut);
    EXPECT_EQ(dev->log[1].cdb[0], 0xC2);
    EXPECT_EQ(dev->log[1].data, (Bytes{0, 0, 0, 0x41, 0x01, 0x00, 0x02, 0x00, 0x41, 0xA0, 0x01, 0, 0, 0x41, 0xA1, 0x01, 0, 0, 0x41,
                                       0xA2, ToBcd(leadOut[0]), ToBcd(leadOut[1]), ToBcd(leadOut[2])}));
    EXPECT_EQ(dev->log[2].cdb, (Bytes{0xE1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

    dev->log.clear();
    ASSERT_EQ(rec->CloseSession(kWriteAudio, false), 1);
    ASSERT_EQ(rec->CloseSession(kWriteAudio, true), 1);
    ASSERT_EQ(dev->Of(0xE3).size(), 2u);
    EXPECT_EQ(dev->Of(0xE3)[0].cdb, (Bytes{0xE3, 0, 0, 0, 0, 0x80, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(dev->Of(0xE3)[1].cdb[5], 0);
    DeleteAllDevices();
  }
}

}  // namespace
