/*
 * Checks ExtractAudio of CGenericCdDrive and CXM3401Drive against emulated drives. It covers how a
 * run is split into reads, how overlapping reads find a drifted start, trimming of trailing
 * silence, subcode block sizes, aborts, read errors, retries and byte swapping. Sink collects what
 * the audio callback hands over. Record logs progress events and answers events 7 and 40 from
 * globals that each test resets. Reads decodes the start and count of every logged read command.
 */
#include <cstring>

#include "CdTestSupport.h"
#include "burnlet/cddevice/GenericCdDrive.h"
#include "burnlet/cddevice/XmReader.h"

namespace {

using namespace cdtest;

// What the audio callback received.
struct Sink {
  Bytes data;
  std::vector<int> runs;  // sectors per call
  // Appends blockSize * sectors bytes and records the sector count of each call.
  static int Take(void* user, std::uint8_t* d, std::uint16_t blockSize, std::uint16_t sectors) {
    auto& s = *static_cast<Sink*>(user);
    s.data.insert(s.data.end(), d, d + static_cast<std::size_t>(blockSize) * sectors);
    s.runs.push_back(sectors);
    return 1;
  }
};

// Record gets only the message, so its log and answers live in globals.
std::vector<PROGRESSMSG> g_events;
int g_answerEvent7 = 1;     // answer to event 7
int g_retriesGranted = 0;   // event 40 answered 0 (retry) this many times
int Record(PROGRESSMSG* m) {
  g_events.push_back(*m);
  if (m->event == 7) return g_answerEvent7;
  // Event 40 is answered 0 while granted retries remain, and 1 after that.
  if (m->event == 40 && g_retriesGranted > 0) {
    --g_retriesGranted;
    return 0;
  }
  return 1;
}

class ExtractTest : public CdWorld {
 protected:
  ExtractTest() {
    g_events.clear();
    g_answerEvent7 = 1;
    g_retriesGranted = 0;
  }
  EmulatedCdDrive& Put(EmulatedDisc disc, EmulatedFamily family = EmulatedFamily::kGeneric) {
    return AddDrive({0, 1, 0}, Config("X", family), std::move(disc));
  }
  std::vector<int> Events() const {
    std::vector<int> e;
    for (const PROGRESSMSG& m : g_events) e.push_back(m.event);
    return e;
  }
  // Start LBAs and counts of the audio reads in the log.
  static std::vector<std::pair<int, int>> Reads(const EmulatedCdDrive& d, std::uint8_t opcode = 0xD8) {
    std::vector<std::pair<int, int>> out;
    for (const auto& c : d.LogOf(opcode))
      out.push_back({int(cdlib::GetBe32(c.cdb.data() + 2)), int(opcode == 0x28 ? cdlib::GetBe16(c.cdb.data() + 7)
                                                                               : cdlib::GetBe32(c.cdb.data() + 6))});
    return out;
  }
};

TEST_F(ExtractTest, CountsZeroTwentySevenAndTwentyEightWithoutJitter) {
  EmulatedCdDrive& drive = Put(EmulatedDisc::Audio({5000}));
  auto d = Make<CGenericCdDrive>({0, 1, 0});
  SetProgressFunction(Record);
  struct Case {
    int count;
    std::vector<std::pair<int, int>> reads;
    std::vector<int> runs;
  };
  // Without jitter a read covers at most 27 sectors, so 28 sectors become 27 at 100 plus 1 at 127.
  // Zero sectors give no read and no callback, yet events 6 and 8 still come.
  const Case cases[] = {{0, {}, {}}, {27, {{100, 27}}, {27}}, {28, {{100, 27}, {127, 1}}, {27, 1}}};
  for (const Case& c : cases) {
    drive.ClearLog();
    g_events.clear();
    Sink sink;
    // The fourth argument is 1 here, the setting the test name calls without jitter.
    d->ExtractAudio(2352, 100, c.count, 1, Sink::Take, &sink, false, true);
    EXPECT_EQ(Reads(drive), c.reads) << c.count;
    EXPECT_EQ(sink.runs, c.runs) << c.count;
    EXPECT_EQ(sink.data, ImageBytes(drive.Disc(), 100, c.count)) << c.count;
    std::vector<int> expected = {6};
    expected.insert(expected.end(), c.runs.size(), 7);
    expected.push_back(8);
    EXPECT_EQ(Events(), expected);
  }
  // The first event, 6, carries the start LBA, 100.
  EXPECT_EQ(g_events.front().args[0], 100);
}

TEST_F(ExtractTest, JitterOnExactDriveOverlapsThreeSectors) {
  EmulatedCdDrive& drive = Put(EmulatedDisc::Audio({5000}));
  auto d = Make<CGenericCdDrive>({0, 1, 0});
  SetProgressFunction(Record);
  Sink sink;
  // With 2 the reads overlap: the second starts at 1024, three sectors before the first one's end
  // at 1027, and the output still equals the image.
  d->ExtractAudio(2352, 1000, 60, 2, Sink::Take, &sink, false, true);
  const auto reads = Reads(drive);
  ASSERT_GE(reads.size(), 2u);
  EXPECT_EQ(reads[0], (std::pair<int, int>{1000, 27}));
  EXPECT_EQ(reads[1].first, 1024);
  EXPECT_EQ(sink.runs[0], 27);
  EXPECT_EQ(sink.data, ImageBytes(drive.Disc(), 1000, 60));
  // The second chunk's event carries its start, 1027, and a 0 in args[3], where a found shift is
  // reported below.
  EXPECT_EQ(g_events[2].args[0], 1027);  // the second chunk starts after the first
  EXPECT_EQ(g_events[2].args[3], 0);
}

TEST_F(ExtractTest, OneFrameShiftIsFoundAndReported) {
  EmulatedCdDrive& drive = Put(EmulatedDisc::Audio({5000}));
  drive.Faults().driftFrames = {-1};  // the second read comes one frame early
  auto d = Make<CGenericCdDrive>({0, 1, 0});
  SetProgressFunction(Record);
  Sink sink;
  d->ExtractAudio(2352, 0, 54, 2, Sink::Take, &sink, false, true);
  ASSERT_GE(sink.runs.size(), 2u);
  EXPECT_EQ(sink.runs[1], 23);  // 27 read, 3 of overlap and one more sector short
  EXPECT_EQ(g_events[2].event, 7);
  // After a one-frame shift, the event's args[2] and args[3] both read 1.
  EXPECT_EQ(g_events[2].args[2], 1);
  EXPECT_EQ(g_events[2].args[3], 1);
  const Bytes image = ImageBytes(drive.Disc(), 0, 54);
  ASSERT_EQ(sink.data.size(), image.size());
  std::size_t firstDiff = 0;
  while (firstDiff < image.size() && image[firstDiff] == sink.data[firstDiff]) ++firstDiff;
  EXPECT_EQ(firstDiff, image.size()) << "runs " << ::testing::PrintToString(sink.runs);
}

TEST_F(ExtractTest, TrailingSilenceIsCutAndReadAgain) {
  // Sectors 24 to 26 are silent and end the first 27-sector read; that run is cut to 24 sectors,
  // and the next read starts three sectors earlier, at 21.
  auto fn = [](int lba, std::uint8_t* out) {
    if (lba >= 24 && lba <= 26)
      std::memset(out, 0, 2352);
    else
      plat::EmulatedNoiseSector(lba, out);
  };
  EmulatedCdDrive& drive = Put(EmulatedDisc::Audio({5000}, fn));
  auto d = Make<CGenericCdDrive>({0, 1, 0});
  Sink sink;
  d->ExtractAudio(2352, 0, 40, 2, Sink::Take, &sink, false, false);
  EXPECT_EQ(sink.runs[0], 24);
  EXPECT_EQ(Reads(drive)[1].first, 21);
  EXPECT_EQ(sink.data, ImageBytes(drive.Disc(), 0, 40));
}

TEST_F(ExtractTest, SubcodeBlocksReadTwentySixWithoutJitter) {
  EmulatedCdDrive& drive = Put(EmulatedDisc::Audio({5000}));
  drive.Faults().driftMaxFrames = 100;
  auto d = Make<CGenericCdDrive>({0, 1, 0});
  Sink sink;
  d->ExtractAudio(2448, 10, 30, 2, Sink::Take, &sink, false, false);
  // 2448-byte blocks are read at most 26 sectors at a time with no overlap, even with drift up to
  // 100 frames: 10 + 26 = 36, then the last 4.
  EXPECT_EQ(Reads(drive), (std::vector<std::pair<int, int>>{{10, 26}, {36, 4}}));
  EXPECT_EQ(drive.LogOf(0xD8)[0].cdb[10], 2);
  EXPECT_EQ(sink.data.size(), 30u * 2448);
  // A 2368-byte block size with a fourth argument of 0 throws -101.
  ExpectThrows([&] { d->ExtractAudio(2368, 10, 30, 0, Sink::Take, &sink, false, false); }, -101);
}

TEST_F(ExtractTest, AbortThrowsTwoAndLeavesAudioMode) {
  EmulatedCdDrive& drive = Put(EmulatedDisc::Audio({5000}), EmulatedFamily::kXm);
  auto d = Make<CXM3401Drive>({0, 1, 0});
  SetProgressFunction(Record);
  g_answerEvent7 = 0;
  Sink sink;
  // Answering event 7 with 0 after the first chunk aborts with code 2; the XM drive is left at
  // density 0x83 and block length 2048.
  ExpectThrows([&] { d->ExtractAudio(2352, 0, 100, 0, Sink::Take, &sink, false, true); }, 2);
  EXPECT_EQ(sink.runs.size(), 1u);
  EXPECT_EQ(drive.Density(), 0x83);
  EXPECT_EQ(drive.BlockLength(), 2048u);
}

TEST_F(ExtractTest, ReadErrorIsReportedWithItsSectorsAfterRetriesRunOut) {
  EmulatedCdDrive& drive = Put(EmulatedDisc::Audio({5000}), EmulatedFamily::kXm);
  // readErrors of -1 makes LBA 40 fail on every read; the record names the chunk that holds it, 27
  // to 53, with inner code -26.
  drive.Faults().readErrorLba = 40;
  drive.Faults().readErrors = -1;
  auto d = Make<CXM3401Drive>({0, 1, 0});
  Sink sink;
  const MSGVEC r = ExpectThrows([&] { d->ExtractAudio(2352, 0, 100, 1, Sink::Take, &sink, false, false); }, -105);
  EXPECT_EQ(r.args[0], 27);
  EXPECT_EQ(r.args[1], 53);
  EXPECT_EQ(r.innerCode, -26);
  EXPECT_EQ(drive.Density(), 0x83);  // back in data mode after the failure
}

// Two errors at LBA 5 and two granted retries: each retry is preceded by a TEST UNIT READY, and
// the data still matches.
TEST_F(ExtractTest, RetryGrantedByTheProgressFunctionReadsAgain) {
  EmulatedCdDrive& drive = Put(EmulatedDisc::Audio({5000}));
  drive.Faults().readErrorLba = 5;
  drive.Faults().readErrors = 2;
  auto d = Make<CGenericCdDrive>({0, 1, 0});
  SetProgressFunction(Record);
  g_retriesGranted = 2;
  Sink sink;
  d->ExtractAudio(2352, 0, 27, 1, Sink::Take, &sink, false, false);
  EXPECT_EQ(sink.data, ImageBytes(drive.Disc(), 0, 27));
  EXPECT_EQ(Events(), (std::vector<int>{40, 40}));
  EXPECT_EQ(drive.LogOf(0x00).size(), 2u);  // TEST UNIT READY before each retry
}

TEST_F(ExtractTest, ByteSwapExchangesEveryWord) {
  EmulatedCdDrive& drive = Put(EmulatedDisc::Audio({5000}));
  auto d = Make<CGenericCdDrive>({0, 1, 0});
  Sink sink;
  d->ExtractAudio(2352, 3, 2, 1, Sink::Take, &sink, true, false);
  Bytes expected = ImageBytes(drive.Disc(), 3, 2);
  // The expected image is swapped with the same helper, so every 16-bit word must come out
  // exchanged.
  SwapBytes16(expected.data(), static_cast<std::uint32_t>(expected.size()));
  EXPECT_EQ(sink.data, expected);
}

// The oracle: drifting reads give the image back byte for byte, whatever the content.
struct OracleCase {
  const char* name;
  plat::EmulatedSectorFn content;
  int start, count;
};

TEST_F(ExtractTest, DriftingReadsGiveTheImageBack) {
  const OracleCase cases[] = {
      {"noise", nullptr, 0, 1000},
      {"441 Hz tone", plat::EmulatedToneSectors(441.0), 150, 777},
      {"steady level", [](int, std::uint8_t* out) { std::memset(out, 0x21, 2352); }, 0, 300},
      {"short run", nullptr, 500, 31},
  };
  for (const OracleCase& c : cases) {
    for (std::uint32_t seed : {1u, 7u, 99u}) {
      // The drive is added again for each seed so that faults and the log start afresh.
      bus.Remove({0, 1, 0});
      EmulatedCdDrive& drive = Put(EmulatedDisc::Audio({3000}, c.content));
      // 2 * 588 - 1 = 1175 frames, just under two sectors of 588 four-byte frames (2352 / 4).
      drive.Faults().driftMaxFrames = 2 * 588 - 1;
      drive.Faults().driftSeed = seed;
      auto d = Make<CGenericCdDrive>({0, 1, 0});
      Sink sink;
      d->ExtractAudio(2352, c.start, c.count, 2, Sink::Take, &sink, false, false);
      // Comparing as a bool keeps a failure from printing the whole buffers.
      EXPECT_EQ(sink.data == ImageBytes(drive.Disc(), c.start, c.count), true) << c.name << " seed " << seed;
    }
  }
}

// When the reference matches everywhere, the answer is the nominal place: two sectors in (4704
// bytes) by default, or the 100 bytes given.
TEST(ReferenceSearch, TakesTheMatchNearestTheNominalPlace) {
  Bytes data(5 * 2352, 0x11);  // a steady level: the reference matches everywhere
  std::vector<std::uint32_t> ref(588, 0x11111111u);
  const std::uint8_t* p = FindReferenceSector(ref.data(), data.data(), 5);
  EXPECT_EQ(p - data.data(), 4704);
  EXPECT_EQ(FindReferenceSector(ref.data(), data.data(), 5, 100) - data.data(), 100);
  // The last whole sector's place is no candidate.
  Bytes two(2 * 2352, 0);
  std::memset(two.data() + 2352, 0x11, 2352);
  // The only match is at 2352, the last whole sector's place, so the answer is null.
  EXPECT_EQ(FindReferenceSector(ref.data(), two.data(), 2), nullptr);
  EXPECT_TRUE(IsZeroSector(reinterpret_cast<const std::uint32_t*>(two.data())));
  EXPECT_TRUE(SectorsEqual(ref.data(), reinterpret_cast<const std::uint32_t*>(data.data())));
}

}  // namespace
