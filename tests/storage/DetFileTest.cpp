#include "storage/DetFile.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/ByteCodec.h"
#include "platform/UserServices.h"
#include "platform/WriteFailureWatch.h"
#include "tests/support/TestFiles.h"

using testing_support::Bytes;
using testing_support::FileSize;
using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

namespace {

constexpr unsigned kCreate = OF_CREATE | OF_READWRITE;
constexpr std::int64_t kHeader = 64;
constexpr std::int64_t kDir = 514;
constexpr std::int64_t kPage = 18480;
constexpr std::int64_t kGroup = kDir + 128 * kPage;  // 2,365,954

const std::string kBadHeader = "Couldn't read the header of the file";

std::int64_t PageAt(std::int64_t n) {
  return n * kPage + (n / 128) * kDir + 578;
}

struct RunSpec {
  std::int32_t start;
  int length;
  int value;
};

struct PageSpec {
  std::int32_t first;
  std::vector<RunSpec> runs;
};

void Put16(Bytes& b, std::int64_t at, std::int16_t v) {
  le::PutI16(&b[static_cast<std::size_t>(at)], v);
}
void Put32(Bytes& b, std::int64_t at, std::int32_t v) {
  le::PutI32(&b[static_cast<std::size_t>(at)], v);
}

// A detection file laid out by hand: header, one directory per 128 pages, the pages.
Bytes BuildFile(std::int32_t length, const std::vector<PageSpec>& pages) {
  const auto count = static_cast<std::int64_t>(pages.size());
  Bytes b(static_cast<std::size_t>(count == 0 ? kHeader : PageAt(count - 1) + kPage), 0);
  const char magic[] = "RUBODET";
  std::copy(magic, magic + 7, b.begin());
  b[7] = 1;
  Put32(b, 8, length);
  Put32(b, 12, static_cast<std::int32_t>(count));
  Put32(b, 16, 3072);
  for (std::int64_t n = 0; n < count; ++n) {
    const PageSpec& p = pages[static_cast<std::size_t>(n)];
    const std::int64_t dir = kHeader + (n / 128) * kGroup;
    Put16(b, dir, static_cast<std::int16_t>(std::min<std::int64_t>(128, count - (n / 128) * 128)));
    Put32(b, dir + 2 + (n % 128) * 4, p.first);
    const std::int64_t at = PageAt(n);
    const std::int32_t end = p.runs.empty() ? p.first : p.runs.back().start + p.runs.back().length;
    Put32(b, at, p.first);
    Put32(b, at + 4, end);
    Put32(b, at + 8, static_cast<std::int32_t>(p.runs.size()));
    for (std::size_t i = 0; i < p.runs.size(); ++i) {
      const std::int64_t slot = at + 48 + static_cast<std::int64_t>(i) * 6;
      Put32(b, slot, p.runs[i].start);
      b[static_cast<std::size_t>(slot + 4)] = static_cast<std::uint8_t>(p.runs[i].length);
      b[static_cast<std::size_t>(slot + 5)] = static_cast<std::uint8_t>(p.runs[i].value);
    }
  }
  return b;
}

// Reads a detection file's bytes independently of the class: every field straight from
// the layout, and a position looked up the way any reader of the format does: on the page
// whose directory entry is the greatest not above it, or on the page before or after.
struct DetImage {
  std::int32_t length = 0;
  std::int32_t pageCount = 0;
  std::vector<std::int32_t> dirFirst;
  std::vector<std::int16_t> groupCounts;
  std::vector<PageSpec> pages;
  std::vector<std::int32_t> pageEnds;

  explicit DetImage(const Bytes& b) {
    length = le::GetI32(&b[8]);
    pageCount = le::GetI32(&b[12]);
    for (std::int64_t n = 0; n < pageCount; ++n) {
      const std::int64_t dir = kHeader + (n / 128) * kGroup;
      if (n % 128 == 0) groupCounts.push_back(le::GetI16(&b[static_cast<std::size_t>(dir)]));
      dirFirst.push_back(le::GetI32(&b[static_cast<std::size_t>(dir + 2 + (n % 128) * 4)]));
      const std::int64_t at = PageAt(n);
      PageSpec p{le::GetI32(&b[static_cast<std::size_t>(at)]), {}};
      pageEnds.push_back(le::GetI32(&b[static_cast<std::size_t>(at + 4)]));
      const std::int32_t runs = le::GetI32(&b[static_cast<std::size_t>(at + 8)]);
      for (std::int32_t i = 0; i < runs; ++i) {
        const auto slot = static_cast<std::size_t>(at + 48 + i * 6);
        p.runs.push_back(RunSpec{le::GetI32(&b[slot]), b[slot + 4], b[slot + 5]});
      }
      pages.push_back(p);
    }
  }

  std::vector<RunSpec> AllRuns() const {
    std::vector<RunSpec> all;
    for (const PageSpec& p : pages) all.insert(all.end(), p.runs.begin(), p.runs.end());
    return all;
  }

  // The directory's entries must not decrease for this search to mean anything.
  bool DirectoryOrdered() const { return std::is_sorted(dirFirst.begin(), dirFirst.end()); }

  int ValueAt(std::int32_t x) const {
    const auto k =
        static_cast<int>(std::upper_bound(dirFirst.begin(), dirFirst.end(), x) - dirFirst.begin()) - 1;
    for (int n = std::max(0, k - 1); n <= std::min(pageCount - 1, k + 1); ++n) {
      const std::vector<RunSpec>& runs = pages[static_cast<std::size_t>(n)].runs;
      auto it = std::upper_bound(runs.begin(), runs.end(), x,
                                 [](std::int32_t p, const RunSpec& r) { return p < r.start; });
      if (it != runs.begin() && x < std::prev(it)->start + std::prev(it)->length) return std::prev(it)->value;
    }
    return 0;
  }
};

// Checks what every file the class writes must hold: sizes and counts agree, directory
// entries equal page first positions, page ends equal their last run's end, runs are sorted
// without overlaps inside the length, and every position reads as the model says through
// the directory search.
void ExpectSoundImage(const std::string& path, const Bytes& model) {
  const Bytes b = ReadFileBytes(path);
  ASSERT_GE(b.size(), 64u);
  DetImage img(b);
  ASSERT_EQ(img.length, static_cast<std::int32_t>(model.size()));
  const std::int64_t expectedSize = img.pageCount == 0 ? kHeader : PageAt(img.pageCount - 1) + kPage;
  ASSERT_EQ(static_cast<std::int64_t>(b.size()), expectedSize);
  for (std::size_t g = 0; g < img.groupCounts.size(); ++g) {
    EXPECT_EQ(img.groupCounts[g],
              std::min<std::int64_t>(128, img.pageCount - static_cast<std::int64_t>(g) * 128));
  }
  for (std::size_t n = 0; n < img.pages.size(); ++n) {
    const PageSpec& p = img.pages[n];
    EXPECT_EQ(img.dirFirst[n], p.first) << "page " << n;
    ASSERT_LE(p.runs.size(), 3072u);
    if (!p.runs.empty()) {
      EXPECT_EQ(img.pageEnds[n], p.runs.back().start + p.runs.back().length) << "page " << n;
    }
  }
  EXPECT_EQ(img.pages.empty() ? 0 : img.pages[0].first, 0);
  ASSERT_TRUE(img.DirectoryOrdered());
  const std::vector<RunSpec> all = img.AllRuns();
  for (std::size_t i = 0; i < all.size(); ++i) {
    ASSERT_GE(all[i].start, 0);
    ASSERT_LE(all[i].start + all[i].length, img.length);
    if (i + 1 < all.size()) {
      ASSERT_LE(all[i].start + all[i].length, all[i + 1].start) << "run " << i;
    }
  }
  for (std::int32_t x = 0; x < img.length; ++x) {
    ASSERT_EQ(img.ValueAt(x), model[static_cast<std::size_t>(x)]) << "position " << x;
  }
}

Bytes ReadAll(CDetFile& f) {
  Bytes out(static_cast<std::size_t>(f.GetLength()));
  f.Seek(0, 0);
  if (!out.empty()) {
    EXPECT_EQ(f.Read(out.data(), static_cast<std::int32_t>(out.size())),
              static_cast<std::int32_t>(out.size()));
  }
  return out;
}

bool WriteAt(CDetFile& f, std::int64_t at, const Bytes& data) {
  return f.Seek(at, 0) == at && f.Write(data.data(), static_cast<std::int32_t>(data.size())) ==
                                    static_cast<std::int32_t>(data.size());
}

// count bytes: runs of value 'value' of runLength, each followed by gap zeros.
Bytes Spaced(std::size_t count, int runLength, int gap, std::uint8_t value) {
  Bytes b(count, 0);
  for (std::size_t i = 0; i < count; ++i)
    b[i] = (i % static_cast<std::size_t>(runLength + gap)) < static_cast<std::size_t>(runLength) ? value : 0;
  return b;
}

// count bytes cycling through values (0 among them is a gap).
Bytes Cycle(std::size_t count, std::vector<std::uint8_t> values) {
  Bytes b(count);
  for (std::size_t i = 0; i < count; ++i) b[i] = values[i % values.size()];
  return b;
}

class DetFileTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name = "a.det") const { return dir_.File(name); }
  bool MessageShown(const std::string& text) const {
    for (const auto& m : services_.Messages()) {
      if (m.text == text) return true;
    }
    return false;
  }
  // Writes good with damage applied as the test file, forgetting earlier messages.
  Bytes WriteDamaged(Bytes bytes, const std::function<void(Bytes&)>& damage) {
    services_.Clear();
    damage(bytes);
    WriteFileBytes(Path(), bytes);
    return bytes;
  }
  std::string ReadMessage(const std::string& path) const {
    return "Error occured while reading the file " + path + ".";
  }

  TempDir dir_;
  plat::RecordingUserServices services_;
};

// ---------------------------------------------------------------------------------------
// Layout

TEST_F(DetFileTest, ANewFileIsTheHeaderAlone) {
  CDetFile f;
  ASSERT_EQ(f.Open(Path(), kCreate), 1);
  EXPECT_EQ(f.GetLength(), 0);
  EXPECT_EQ(f.GetKind(), 'I');
  EXPECT_EQ(f.GetUnitSize(), 1);
  EXPECT_EQ(ReadFileBytes(Path()), BuildFile(0, {}));
}

TEST_F(DetFileTest, WritesMatchTheLayoutByteForByte) {
  struct Case {
    const char* name;
    Bytes data;
    std::vector<RunSpec> runs;
  };
  const std::vector<Case> cases = {
      {"ten zeros keep a run at the last position", Bytes(10, 0), {{9, 1, 0}}},
      {"300 flagged split at 255", Bytes(300, 2), {{0, 255, 2}, {255, 45, 2}}},
      {"mixed values, trailing zero",
       Bytes{0, 0, 3, 3, 3, 0, 7, 8, 0, 0},
       {{2, 3, 3}, {6, 1, 7}, {7, 1, 8}, {9, 1, 0}}},
      {"ends on a flagged byte", Bytes{5, 0, 0, 6, 6}, {{0, 1, 5}, {3, 2, 6}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CDetFile f;
    ASSERT_EQ(f.Open(Path(), kCreate), 1);
    ASSERT_EQ(f.Write(c.data.data(), static_cast<std::int32_t>(c.data.size())),
              static_cast<std::int32_t>(c.data.size()));
    EXPECT_EQ(f.Close(), 1);
    EXPECT_EQ(ReadFileBytes(Path()), BuildFile(static_cast<std::int32_t>(c.data.size()), {{0, c.runs}}));
  }
}

TEST_F(DetFileTest, ReadsAHandMadeFileWhosePageRunsStartBeforeItsFirstPosition) {
  // Page 1 names 100 as its first position but holds a run from 50 on; its last run, of
  // value 0, is the file's last position, as every write leaves it.
  WriteFileBytes(Path(), BuildFile(200, {{0, {{10, 5, 2}}}, {100, {{50, 3, 4}, {120, 2, 8}, {199, 1, 0}}}}));
  CDetFile f;
  ASSERT_EQ(f.Open(Path(), OF_READWRITE), 1);
  EXPECT_EQ(f.GetLength(), 200);
  Bytes expected(200, 0);
  for (int i = 10; i < 15; ++i) expected[i] = 2;
  for (int i = 50; i < 53; ++i) expected[i] = 4;
  expected[120] = expected[121] = 8;
  EXPECT_EQ(ReadAll(f), expected);
  for (int start : {0, 12, 49, 51, 99, 100, 119, 121, 199}) {
    Bytes part(7, 0xEE);
    f.Seek(start, 0);
    const std::int32_t got = f.Read(part.data(), 7);
    ASSERT_EQ(got, std::min(7, 200 - start)) << start;
    EXPECT_EQ(Bytes(part.begin(), part.begin() + got),
              Bytes(expected.begin() + start, expected.begin() + start + got))
        << start;
    EXPECT_EQ(f.Seek(0, 1), start + got);
  }
  EXPECT_TRUE(services_.Messages().empty());
}

TEST_F(DetFileTest, AppendsFillPagesTo1536RunsAndThe129thPageOpensGroupOne) {
  // 1,536 runs every 3,072 positions. A page is full once the byte after its last run
  // has closed that run, so page k > 0 starts one position early, at 3,072 k - 1.
  const Bytes data = Cycle(129 * 3072 - 1, {1, 0});
  CDetFile f;
  ASSERT_EQ(f.Open(Path(), kCreate), 1);
  ASSERT_EQ(f.Write(data.data(), static_cast<std::int32_t>(data.size())),
            static_cast<std::int32_t>(data.size()));
  EXPECT_EQ(f.GetHeader().pageCount, 129);
  f.Close();
  const Bytes b = ReadFileBytes(Path());
  ASSERT_EQ(static_cast<std::int64_t>(b.size()), PageAt(128) + kPage);
  DetImage img(b);
  EXPECT_EQ(img.pages[0].runs.size(), 1536u);
  EXPECT_EQ(img.pages[1].first, 3071);
  // Group 1's directory: one page, whose first position is where page 128 starts.
  EXPECT_EQ(le::GetI16(&b[64 + 2365954]), 1);
  EXPECT_EQ(le::GetI32(&b[64 + 2365954 + 2]), 128 * 3072 - 1);
  EXPECT_EQ(img.pages[128].first, 128 * 3072 - 1);
  CDetFile g;
  ASSERT_EQ(g.Open(Path(), OF_READ), 1);
  EXPECT_EQ(ReadAll(g), data);
}

// ---------------------------------------------------------------------------------------
// Round trips

TEST_F(DetFileTest, PatternsReadBackWhateverTheWriteAndReadSizes) {
  struct Case {
    const char* name;
    Bytes data;
  };
  const std::vector<Case> cases = {
      {"empty", {}},
      {"all zero", Bytes(5000, 0)},
      {"all flagged", Bytes(10000, 0x02)},
      {"alternating", Cycle(10000, {0x04, 0})},
      {"dense values", Cycle(9000, {1, 2, 3})},
      {"runs crossing page boundaries", Spaced(20000, 3, 1, 0x10)},
      {"long runs and gaps", Spaced(70000, 600, 300, 0x40)},
  };
  for (const Case& c : cases) {
    for (std::size_t chunk : {std::size_t{1} << 20, std::size_t{777}, std::size_t{3}}) {
      if (chunk == 3 && c.data.size() > 10000) continue;
      SCOPED_TRACE(std::string(c.name) + " in chunks of " + std::to_string(chunk));
      CDetFile f;
      ASSERT_EQ(f.Open(Path(), kCreate), 1);
      for (std::size_t at = 0; at < c.data.size(); at += chunk) {
        const auto n = static_cast<std::int32_t>(std::min(chunk, c.data.size() - at));
        ASSERT_EQ(f.Write(c.data.data() + at, n), n);
      }
      EXPECT_EQ(f.GetLength(), static_cast<std::int64_t>(c.data.size()));
      EXPECT_EQ(ReadAll(f), c.data);
      // Reads in odd pieces, sequentially.
      f.Seek(0, 0);
      Bytes pieces;
      Bytes buf(1234);
      for (std::int32_t got; (got = f.Read(buf.data(), 1234)) > 0;)
        pieces.insert(pieces.end(), buf.begin(), buf.begin() + got);
      EXPECT_EQ(pieces, c.data);
      f.Close();
      ExpectSoundImage(Path(), c.data);
      CDetFile again;
      ASSERT_EQ(again.Open(Path(), OF_READWRITE), 1);
      EXPECT_EQ(ReadAll(again), c.data);
    }
  }
  EXPECT_TRUE(services_.Messages().empty());
}

TEST_F(DetFileTest, InPlaceWritesCutRunsAndKeepTheRemainderBehindTheRange) {
  struct Case {
    const char* name;
    std::int32_t at;
    Bytes data;
    std::vector<RunSpec> runs;  // the page afterwards
  };
  const std::vector<Case> cases = {
      {"zeros inside a run", 100, Bytes(10, 0), {{0, 100, 2}, {109, 1, 0}, {110, 145, 2}, {255, 45, 2}}},
      // The run ended exactly at the range's end: its remainder is kept with length 0.
      {"zeros to a run's end", 100, Bytes(155, 0), {{0, 100, 2}, {254, 1, 0}, {255, 0, 2}, {255, 45, 2}}},
      {"a value across two runs", 250, Bytes(10, 9), {{0, 250, 2}, {250, 10, 9}, {260, 40, 2}}},
      {"the same value again", 0, Bytes(5, 2), {{0, 5, 2}, {5, 250, 2}, {255, 45, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CDetFile f;
    ASSERT_EQ(f.Open(Path(), kCreate), 1);
    const Bytes base(300, 2);
    ASSERT_TRUE(WriteAt(f, 0, base));
    ASSERT_TRUE(WriteAt(f, c.at, c.data));
    EXPECT_EQ(f.Seek(0, 1), c.at + static_cast<std::int64_t>(c.data.size()));
    EXPECT_EQ(f.GetLength(), 300);
    Bytes model = base;
    std::copy(c.data.begin(), c.data.end(), model.begin() + c.at);
    EXPECT_EQ(ReadAll(f), model);
    f.Close();
    EXPECT_EQ(ReadFileBytes(Path()), BuildFile(300, {{0, c.runs}}));
  }
}

TEST_F(DetFileTest, AnInPlaceWriteNeedingMoreThanAPageHoldsSplitsItAndMovesLaterPagesUp) {
  // Sparse runs, so that page 0 covers 6,144 positions; three pages in all.
  const Bytes base = Spaced(1536 * 4 * 2 + 1000, 1, 3, 0x02);
  CDetFile f;
  ASSERT_EQ(f.Open(Path(), kCreate), 1);
  ASSERT_TRUE(WriteAt(f, 0, base));
  ASSERT_EQ(f.GetHeader().pageCount, 3);
  const DetImage before(ReadFileBytes(Path()));

  const Bytes dense = Cycle(4900, {0x01, 0x08});  // one run per position
  ASSERT_TRUE(WriteAt(f, 100, dense));
  Bytes model = base;
  std::copy(dense.begin(), dense.end(), model.begin() + 100);
  EXPECT_EQ(ReadAll(f), model);
  EXPECT_EQ(f.GetHeader().pageCount, 5);
  f.Close();
  ExpectSoundImage(Path(), model);
  const DetImage after(ReadFileBytes(Path()));
  EXPECT_EQ(after.pageCount, 5);
  // The pages after the split one hold what they held, two slots further on.
  EXPECT_EQ(after.pages[3].runs.size(), before.pages[1].runs.size());
  EXPECT_EQ(after.pages[4].first, before.pages[2].first);
}

TEST_F(DetFileTest, ASplitAmongTheRunsBehindTheRangeGoesOnInTheLowerHalf) {
  // One page of 3,000 runs from position 1,000 on; the write in front of them finds room
  // for 72 runs, and the split then leaves most of the runs behind the range in the lower
  // half, which is where the rest of the data must go to keep the runs in order.
  std::vector<RunSpec> runs;
  for (int k = 0; k < 3000; ++k) runs.push_back({1000 + 2 * k, 1, 1});
  WriteFileBytes(Path(), BuildFile(6999, {{0, runs}}));
  Bytes model(6999, 0);
  for (const RunSpec& r : runs) model[static_cast<std::size_t>(r.start)] = 1;
  CDetFile f;
  ASSERT_EQ(f.Open(Path(), OF_READWRITE), 1);
  const Bytes dense = Cycle(1000, {2, 4});
  ASSERT_TRUE(WriteAt(f, 0, dense));
  std::copy(dense.begin(), dense.end(), model.begin());
  EXPECT_EQ(f.GetHeader().pageCount, 2);
  EXPECT_EQ(ReadAll(f), model);
  f.Close();
  ExpectSoundImage(Path(), model);
}

TEST_F(DetFileTest, ACutRunOnAFullPageGetsRoomForItsRemainder) {
  // A full page: 3,071 single runs and one of 20 positions, written into in its middle.
  std::vector<RunSpec> runs;
  for (int k = 0; k < 3071; ++k) runs.push_back({2 * k, 1, 1});
  runs.push_back({7000, 20, 4});
  WriteFileBytes(Path(), BuildFile(7020, {{0, runs}}));
  Bytes model(7020, 0);
  for (const RunSpec& r : runs)
    std::fill_n(model.begin() + r.start, r.length, static_cast<std::uint8_t>(r.value));
  CDetFile f;
  ASSERT_EQ(f.Open(Path(), OF_READWRITE), 1);
  ASSERT_TRUE(WriteAt(f, 7005, Bytes(3, 0)));
  std::fill_n(model.begin() + 7005, 3, 0);
  EXPECT_EQ(f.GetHeader().pageCount, 2);
  EXPECT_EQ(ReadAll(f), model);
  f.Close();
  ExpectSoundImage(Path(), model);
}

TEST_F(DetFileTest, DenseDataOverSparsePagesKeepTheDirectorySearchable) {
  // Four pages of one run every 40 positions; dense data over the first two and a half.
  const Bytes base = Spaced(4 * 1536 * 40 - 39, 1, 39, 0x02);
  CDetFile f;
  ASSERT_EQ(f.Open(Path(), kCreate), 1);
  ASSERT_TRUE(WriteAt(f, 0, base));
  ASSERT_EQ(f.GetHeader().pageCount, 4);
  const Bytes dense = Cycle(130000, {0x01, 0x08});
  ASSERT_TRUE(WriteAt(f, 100, dense));
  Bytes model = base;
  std::copy(dense.begin(), dense.end(), model.begin() + 100);
  EXPECT_EQ(ReadAll(f), model);
  f.Close();
  // Positions are found through the directory, one page either side at most.
  ExpectSoundImage(Path(), model);
}

TEST_F(DetFileTest, InPlaceZerosOverSeveralPagesRemoveTheirRunsAndSpreadTheRest) {
  const Bytes base = Cycle(6 * 3072 - 1, {0x04, 0});
  CDetFile f;
  ASSERT_EQ(f.Open(Path(), kCreate), 1);
  ASSERT_TRUE(WriteAt(f, 0, base));
  ASSERT_EQ(f.GetHeader().pageCount, 6);
  const Bytes zeros(4 * 3072, 0);
  ASSERT_TRUE(WriteAt(f, 1000, zeros));
  Bytes model = base;
  std::fill(model.begin() + 1000, model.begin() + 1000 + 4 * 3072, 0);
  EXPECT_EQ(ReadAll(f), model);
  f.Close();
  ExpectSoundImage(Path(), model);
  // Only the run for the last position written remains inside the range.
  std::size_t inside = 0;
  for (const RunSpec& r : DetImage(ReadFileBytes(Path())).AllRuns()) {
    if (r.start >= 1000 && r.start < 1000 + 4 * 3072) {
      ++inside;
      EXPECT_EQ(r.start, 1000 + 4 * 3072 - 1);
      EXPECT_EQ(r.value, 0);
    }
  }
  EXPECT_EQ(inside, 1u);
}

TEST_F(DetFileTest, AWriteAcrossTheEndReplacesInPlaceAndAppendsTheRest) {
  CDetFile f;
  ASSERT_EQ(f.Open(Path(), kCreate), 1);
  const Bytes first = Cycle(5000, {3, 3, 0, 5});
  ASSERT_TRUE(WriteAt(f, 0, first));
  const Bytes second = Cycle(8000, {0, 9});
  ASSERT_TRUE(WriteAt(f, 4000, second));
  EXPECT_EQ(f.GetLength(), 12000);
  Bytes model = first;
  model.resize(12000);
  std::copy(second.begin(), second.end(), model.begin() + 4000);
  EXPECT_EQ(ReadAll(f), model);
  EXPECT_EQ(f.WriteZeros(100), 100);
  model.resize(12100, 0);
  EXPECT_EQ(ReadAll(f), model);
  f.Close();
  ExpectSoundImage(Path(), model);
}

// Random appends, in-place writes, reads and seeks against a plain byte vector; every
// checkEvery steps the file's bytes are checked as a reader of the format sees them, and a
// second object opens the file and reads it whole.
struct RandomPlan {
  std::uint32_t seed;
  int steps;
  int checkEvery;
  int largeAppend, smallAppend;              // most positions of one append
  int largeWrite, mediumWrite, smallWrite;   // most positions of one in-place write
  int longestRun;                            // most positions of a run in the long-run patterns
};

void RunRandomOperations(CDetFile& f, const std::string& path, const RandomPlan& plan) {
  std::mt19937 rng(plan.seed);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  // Patterns from one run per byte to a few long runs far apart.
  auto pattern = [&](std::size_t n) {
    Bytes b(n, 0);
    const int kind = pick(0, 5);
    const std::uint8_t v = static_cast<std::uint8_t>(1 << pick(0, 7));
    for (std::size_t i = 0; i < n;) {
      if (kind == 5) {
        b[i++] = static_cast<std::uint8_t>(pick(0, 2));
        continue;
      }
      const std::size_t len = static_cast<std::size_t>(kind == 0 ? 1 : pick(1, kind == 4 ? plan.longestRun : 6));
      const bool flagged = kind == 3 ? pick(0, 200) == 0 : pick(0, 1) == 0;
      const std::uint8_t value = kind == 1 ? static_cast<std::uint8_t>(pick(1, 3)) : v;
      for (std::size_t k = 0; k < len && i < n; ++k, ++i) b[i] = flagged ? value : 0;
    }
    return b;
  };

  Bytes model;
  ASSERT_EQ(f.Open(path, kCreate), 1);
  for (int step = 1; step <= plan.steps; ++step) {
    const int op = pick(0, 9);
    if (op <= 2) {  // append
      const Bytes data = pattern(static_cast<std::size_t>(pick(1, op == 2 ? plan.largeAppend : plan.smallAppend)));
      ASSERT_TRUE(WriteAt(f, static_cast<std::int64_t>(model.size()), data));
      model.insert(model.end(), data.begin(), data.end());
    } else if (op <= 6 && !model.empty()) {  // in place, sometimes across the end
      const auto at = static_cast<std::size_t>(pick(0, static_cast<int>(model.size()) - 1));
      const int most = op == 6 ? plan.largeWrite : op == 5 ? plan.mediumWrite : plan.smallWrite;
      const Bytes data = pattern(static_cast<std::size_t>(pick(1, most)));
      ASSERT_TRUE(WriteAt(f, static_cast<std::int64_t>(at), data)) << "step " << step;
      if (model.size() < at + data.size()) model.resize(at + data.size());
      std::copy(data.begin(), data.end(), model.begin() + static_cast<std::ptrdiff_t>(at));
    } else if (!model.empty()) {  // read a range, positioned by one of the origins
      const int len = static_cast<int>(model.size());
      const int origin = pick(0, 2);
      const int target = pick(0, len);
      const std::int64_t pos = origin == 0   ? f.Seek(target, 0)
                               : origin == 2 ? f.Seek(len - target, 2)
                                             : (f.Seek(0, 0), f.Seek(target, 1));
      ASSERT_EQ(pos, target);
      Bytes buf(static_cast<std::size_t>(pick(1, 5000)), 0xEE);
      const std::int32_t got = f.Read(buf.data(), static_cast<std::int32_t>(buf.size()));
      ASSERT_EQ(got, std::min<std::int32_t>(static_cast<std::int32_t>(buf.size()), len - target));
      ASSERT_TRUE(std::equal(buf.begin(), buf.begin() + got, model.begin() + target)) << "step " << step;
    }
    ASSERT_EQ(f.GetLength(), static_cast<std::int64_t>(model.size()));
    if (step % plan.checkEvery == 0) {
      ASSERT_EQ(ReadAll(f), model) << "step " << step;
      ExpectSoundImage(path, model);
      CDetFile other;
      ASSERT_EQ(other.Open(path, OF_READ), 1);
      ASSERT_EQ(ReadAll(other), model);
    }
  }
}

TEST_F(DetFileTest, RandomOperationsMatchAByteVector) {
  CDetFile f;
  RunRandomOperations(f, Path(), {20240611, 300, 50, 100000, 6000, 100000, 12000, 400, 400});
  EXPECT_GT(f.GetHeader().pageCount, 128);  // more than one directory group
  EXPECT_TRUE(services_.Messages().empty());
}

// Thousands of short operations on a file of a few dense pages: many cuts, splits and
// redistributions at page boundaries.
TEST_F(DetFileTest, ThousandsOfShortOperationsMatchAByteVector) {
  CDetFile f;
  RunRandomOperations(f, Path(), {7, 4000, 500, 3000, 300, 2500, 600, 40, 60});
  EXPECT_GT(f.GetHeader().pageCount, 2);
  EXPECT_TRUE(services_.Messages().empty());
}

// ---------------------------------------------------------------------------------------
// Seek, temporary files, recreate

TEST_F(DetFileTest, SeekCountsFromTheThreeOriginsAndClampsToTheFile) {
  CDetFile f;
  EXPECT_EQ(f.Seek(0, 0), -1);  // nothing open
  ASSERT_EQ(f.Open(Path(), kCreate), 1);
  ASSERT_TRUE(WriteAt(f, 0, Bytes(100, 0)));
  struct Case {
    std::int64_t start, offset;
    int origin;
    std::int64_t expected;
  };
  const Case cases[] = {
      {0, 5, 2, 95},   {0, -5, 0, 0},    {0, 500, 0, 100}, {0, 10, 0, 10}, {10, 5, 1, 15},
      {10, -50, 1, 0}, {10, 95, 1, 100}, {0, -5, 2, 100},  {0, 200, 2, 0}, {0, 0, 2, 100},
  };
  for (const Case& c : cases) {
    f.Seek(c.start, 0);
    EXPECT_EQ(f.Seek(c.offset, c.origin), c.expected) << c.start << " " << c.offset << " " << c.origin;
    EXPECT_EQ(f.Seek(0, 1), c.expected);
  }
  Bytes buf(10, 0xEE);
  f.Seek(0, 2);
  EXPECT_EQ(f.Read(buf.data(), 10), 0);
  f.Seek(1, 2);
  EXPECT_EQ(f.Read(buf.data(), 10), 1);  // the last position
  EXPECT_EQ(buf[0], 0);
}

TEST_F(DetFileTest, TemporaryFilesAreNewDetFilesAndRecreateEmptiesAFile) {
  const char* old = std::getenv("TMPDIR");
  const std::string saved = old ? old : "";
  setenv("TMPDIR", dir_.Path().c_str(), 1);
  CDetFile a, b;
  ASSERT_EQ(a.OpenTemp(), 1);
  ASSERT_EQ(b.OpenTemp(), 1);
  if (old)
    setenv("TMPDIR", saved.c_str(), 1);
  else
    unsetenv("TMPDIR");
  EXPECT_NE(a.GetFileName(), b.GetFileName());
  EXPECT_EQ(a.GetFileName().rfind(dir_.Path() + "/rubo", 0), 0u);
  EXPECT_EQ(a.GetFileName().substr(a.GetFileName().size() - 4), ".det");
  EXPECT_EQ(ReadFileBytes(a.GetFileName()), BuildFile(0, {}));

  ASSERT_TRUE(WriteAt(a, 0, Cycle(4000, {1, 0})));
  EXPECT_EQ(a.Recreate(), 1);
  EXPECT_EQ(a.GetLength(), 0);
  EXPECT_EQ(ReadFileBytes(a.GetFileName()), BuildFile(0, {}));
  const std::string name = b.GetFileName();
  EXPECT_EQ(b.CloseAndDelete(), 1);
  EXPECT_EQ(FileSize(name), -1);
}

TEST_F(DetFileTest, ResetTakesOverWhatAnotherObjectWrote) {
  CDetFile viewer, writer;
  ASSERT_EQ(viewer.Open(Path(), kCreate), 1);
  ASSERT_TRUE(WriteAt(viewer, 0, Bytes(50, 4)));
  ASSERT_EQ(writer.Open(Path(), OF_READWRITE), 1);
  ASSERT_TRUE(WriteAt(writer, 50, Cycle(5000, {0, 8})));
  ASSERT_TRUE(WriteAt(writer, 10, Bytes(5, 0)));
  EXPECT_EQ(viewer.GetLength(), 50);
  viewer.Reset();
  EXPECT_EQ(viewer.GetLength(), 5050);
  EXPECT_EQ(ReadAll(viewer), ReadAll(writer));
}

// ---------------------------------------------------------------------------------------
// Damaged files and failures

TEST_F(DetFileTest, DamagedHeadersAreRefusedAtOpen) {
  const Bytes good = BuildFile(300, {{0, {{0, 255, 2}, {255, 45, 2}}}});
  struct Case {
    const char* name;
    std::function<void(Bytes&)> damage;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"bad magic", [](Bytes& b) { b[3] = 'X'; }, "not a detection file"},
      {"bad version", [](Bytes& b) { b[7] = 2; }, "version 2: Sonrest reads version 1"},
      {"bad slot count", [](Bytes& b) { Put32(b, 16, 4096); }, "4096 run slots a page: Sonrest reads 3072"},
      {"page count beyond the file size", [](Bytes& b) { Put32(b, 12, 3); },
       "the header counts 3 pages, the file holds 1"},
      {"negative page count", [](Bytes& b) { Put32(b, 12, -1); },
       "a length of 300 positions and -1 pages do not fit together"},
      {"negative length", [](Bytes& b) { Put32(b, 8, -5); },
       "a length of -5 positions and 1 pages do not fit together"},
      {"a length without pages", [](Bytes& b) { Put32(b, 12, 0); },
       "a length of 300 positions and 0 pages do not fit together"},
      {"a length past the last run", [](Bytes& b) { Put32(b, 8, 301); },
       "a length of 301 positions, but the runs end at position 300"},
      {"a length of 0x7FFFFFFF", [](Bytes& b) { Put32(b, 8, 0x7FFFFFFF); },
       "a length of 2147483647 positions, but the runs end at position 300"},
      {"cut inside the page", [](Bytes& b) { b.erase(b.end() - 100, b.end()); },
       "the header counts 1 pages, the file holds 0"},
      {"shorter than a header", [](Bytes& b) { b.erase(b.begin() + 40, b.end()); }, "not a detection file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes bytes = WriteDamaged(good, c.damage);
    for (int show : {1, 0}) {
      g_showFileErrors = show;
      CDetFile f;
      EXPECT_EQ(f.Open(Path(), OF_READWRITE), 0);
      EXPECT_EQ(f.GetLength(), 0);
      Bytes buf(10);
      EXPECT_EQ(f.Read(buf.data(), 10), -1);
      EXPECT_EQ(f.Write(buf.data(), 10), -1);
      EXPECT_EQ(f.Seek(0, 2), -1);
    }
    g_showFileErrors = 1;
    // The message is shown whether file messages are on or not.
    ASSERT_EQ(services_.Messages().size(), 2u);
    EXPECT_EQ(services_.Messages()[0].text, kBadHeader + "\n" + Path() + ": " + c.reason);
    EXPECT_EQ(services_.Messages()[0].style, plat::MB_OK | plat::MB_ICONSTOP);
    EXPECT_EQ(ReadFileBytes(Path()), bytes);  // never written over
  }
}

TEST_F(DetFileTest, DamagedPagesAndDirectoriesAreReadErrors) {
  // Two pages: positions 0..299 on page 0, 300..599 on page 1.
  const Bytes good = BuildFile(600, {{0, {{0, 255, 2}, {255, 45, 2}}}, {300, {{300, 255, 4}, {555, 45, 4}}}});
  const std::int64_t page1 = PageAt(1);
  struct Case {
    const char* name;
    std::function<void(Bytes&)> damage;
    std::int32_t goodPositions;  // readable before the damaged part
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"run count over 3,072", [&](Bytes& b) { Put32(b, page1 + 8, 3073); }, 300, "page 1 holds 3073 runs"},
      {"negative run count", [&](Bytes& b) { Put32(b, page1 + 8, -1); }, 300, "page 1 holds -1 runs"},
      {"runs out of order", [&](Bytes& b) { Put32(b, PageAt(0) + 48 + 6, 10); }, 0,
       "page 0: runs out of order or past the length"},
      {"overlapping runs", [&](Bytes& b) { Put32(b, PageAt(0) + 48 + 6, 200); }, 0,
       "page 0: runs out of order or past the length"},
      {"run beyond the length", [&](Bytes& b) { Put32(b, page1 + 48 + 6, 590); }, 300,
       "page 1: runs out of order or past the length"},
      {"negative run start", [&](Bytes& b) { Put32(b, PageAt(0) + 48, -4); }, 0,
       "page 0: runs out of order or past the length"},
      {"a run slot zeroed at a page's start", [&](Bytes& b) { std::fill_n(b.begin() + page1 + 48, 6, 0); }, 0,
       "page 1 overlaps page 0"},
      {"a run overlapping the previous page", [&](Bytes& b) { Put32(b, page1 + 48, 290); }, 0,
       "page 1 overlaps page 0"},
      {"directory counting too few pages", [&](Bytes& b) { Put16(b, 64, 1); }, 0,
       "the directory of group 0 counts 1 pages"},
      {"directory counting over 128 pages", [&](Bytes& b) { Put16(b, 64, 300); }, 0,
       "the directory of group 0 counts 300 pages"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes bytes = WriteDamaged(good, c.damage);
    CDetFile f;
    ASSERT_EQ(f.Open(Path(), OF_READWRITE), 1);
    Bytes buf(600, 0xEE);
    const std::int32_t got = f.Read(buf.data(), 600);
    EXPECT_LE(got, c.goodPositions);
    EXPECT_GE(got, 0);
    EXPECT_EQ(f.Seek(0, 1), got);
    ASSERT_EQ(services_.Messages().size(), 1u);
    EXPECT_EQ(services_.Messages()[0].text, ReadMessage(Path()) + "\n" + Path() + ": " + c.reason);
    EXPECT_TRUE(f.IsDamaged());
    EXPECT_EQ(f.GetDamage(), c.reason);
    // Every write is refused from then on, also into a part that reads well, and leaves
    // the file as it was; the refusal says why, once.
    for (std::int64_t at : {590, 10, 600}) {
      EXPECT_EQ(f.Seek(at, 0), at);
      EXPECT_EQ(f.Write(buf.data(), 20), -1);
    }
    EXPECT_EQ(f.GetLength(), 600);
    ASSERT_EQ(services_.Messages().size(), 2u);
    EXPECT_EQ(services_.Messages()[1].text, "Error occured while writing the file " + Path() + ".\n" + Path() +
                                                ": damaged (" + c.reason +
                                                "): not written over until it is opened again");
    f.Close();
    EXPECT_EQ(ReadFileBytes(Path()), bytes);
  }
}

// A write that comes before any read of the damaged page still checks the pages it
// changes and their neighbours first, and stores nothing.
TEST_F(DetFileTest, AWriteNextToAPageThatBreaksTheOrderIsRefusedBeforeAnythingIsStored) {
  const Bytes good = BuildFile(600, {{0, {{0, 255, 2}, {255, 45, 2}}}, {300, {{300, 255, 4}, {555, 45, 4}}}});
  const Bytes bytes = WriteDamaged(good, [](Bytes& b) { Put32(b, PageAt(1) + 48, 290); });
  CDetFile f;
  ASSERT_EQ(f.Open(Path(), OF_READWRITE), 1);
  Bytes data(300, 8);
  f.Seek(0, 0);
  EXPECT_EQ(f.Write(data.data(), 300), -1);
  EXPECT_TRUE(f.IsDamaged());
  f.Close();
  EXPECT_EQ(ReadFileBytes(Path()), bytes);
  // Opened again, the file is judged afresh: for reading, nothing is found until a page is
  // read; for writing, the look over the page boundaries finds the damage at once.
  CDetFile again;
  ASSERT_EQ(again.Open(Path(), OF_READ), 1);
  EXPECT_FALSE(again.IsDamaged());
  CDetFile writing;
  ASSERT_EQ(writing.Open(Path(), OF_READWRITE), 1);
  EXPECT_TRUE(writing.IsDamaged());
}

// Damage that a look over the directories and the page boundaries finds refuses writes
// from the open on: a write into a sound page, made before the damaged page was read,
// stores nothing either.
TEST_F(DetFileTest, OpeningForWritingFindsDamagedCountsAndBoundariesAtOnce) {
  const Bytes good = BuildFile(600, {{0, {{0, 255, 2}, {255, 45, 2}}}, {300, {{300, 255, 4}, {555, 45, 4}}}});
  struct Case {
    const char* name;
    std::function<void(Bytes&)> damage;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"run count over 3,072", [](Bytes& b) { Put32(b, PageAt(1) + 8, 3073); }, "page 1 holds 3073 runs"},
      {"a last run past the length", [](Bytes& b) { Put32(b, PageAt(1) + 48 + 6, 590); },
       "page 1: runs out of order or past the length"},
      {"pages out of order", [](Bytes& b) { Put32(b, PageAt(1) + 48, 10); }, "page 1 overlaps page 0"},
      {"directory counting too few pages", [](Bytes& b) { Put16(b, 64, 1); },
       "the directory of group 0 counts 1 pages"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    services_.Clear();
    const Bytes bytes = WriteDamaged(good, c.damage);
    CDetFile f;
    ASSERT_EQ(f.Open(Path(), OF_READWRITE), 1);
    EXPECT_TRUE(f.IsDamaged());
    EXPECT_EQ(f.GetDamage(), c.reason);
    ASSERT_EQ(services_.Messages().size(), 1u);
    EXPECT_EQ(services_.Messages()[0].text, ReadMessage(Path()) + "\n" + Path() + ": " + c.reason);
    f.Seek(10, 0);
    EXPECT_EQ(f.Write(Bytes(20, 16).data(), 20), -1);
    f.Close();
    EXPECT_EQ(ReadFileBytes(Path()), bytes);
    // Read only, the file opens without a word until the damaged part is read.
    services_.Clear();
    CDetFile reading;
    ASSERT_EQ(reading.Open(Path(), OF_READ), 1);
    EXPECT_FALSE(reading.IsDamaged());
    EXPECT_TRUE(services_.Messages().empty());
  }
  // A sound file opened for writing has nothing to report.
  WriteFileBytes(Path(), good);
  CDetFile f;
  ASSERT_EQ(f.Open(Path(), OF_READWRITE), 1);
  EXPECT_FALSE(f.IsDamaged());
  EXPECT_TRUE(services_.Messages().empty());
}

// Six pages; a dense write near the start needs more runs than page 0 holds, so it splits
// page 0 and moves every later page up. Damage inside the last page, away from its first
// and last run, is found when the file is opened for writing: the write is refused and the
// file keeps its bytes. When the file was damaged after the open, the split finds it before
// it moves any page. Into the sound file the same write splits and reads back right.
TEST_F(DetFileTest, DamageInsideAFarPageRefusesAWriteThatWouldMoveIt) {
  const Bytes base = Spaced(1536 * 4 * 5 + 1000, 1, 3, 0x02);  // one run every 4 positions
  {
    CDetFile f;
    ASSERT_EQ(f.Open(Path(), kCreate), 1);
    ASSERT_TRUE(WriteAt(f, 0, base));
    ASSERT_EQ(f.GetHeader().pageCount, 6);
  }
  const Bytes good = ReadFileBytes(Path());
  const std::int64_t run100 = PageAt(5) + 48 + 100 * 6;  // of 250 runs on the last page
  const Bytes dense = Cycle(4900, {0x01, 0x08});         // one run per position
  const std::string reason = "page 5: runs out of order or past the length";
  struct Case {
    const char* name;
    std::function<void(Bytes&)> damage;
  };
  const std::vector<Case> cases = {
      {"a run moved back onto the one before it",
       [&](Bytes& b) { Put32(b, run100, le::GetI32(&b[run100 - 6])); }},
      {"a run moved past the length", [&](Bytes& b) { Put32(b, run100, 1 << 20); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes bytes = WriteDamaged(good, c.damage);
    CDetFile f;
    ASSERT_EQ(f.Open(Path(), OF_READWRITE), 1);
    EXPECT_TRUE(f.IsDamaged());
    EXPECT_EQ(f.GetDamage(), reason);
    ASSERT_EQ(services_.Messages().size(), 1u);
    EXPECT_EQ(services_.Messages()[0].text, ReadMessage(Path()) + "\n" + Path() + ": " + reason);
    f.Seek(100, 0);
    EXPECT_EQ(f.Write(dense.data(), static_cast<std::int32_t>(dense.size())), -1);
    f.Close();
    EXPECT_EQ(ReadFileBytes(Path()), bytes);
  }
  {
    SCOPED_TRACE("damaged after the open");
    services_.Clear();
    WriteFileBytes(Path(), good);
    CDetFile f;
    ASSERT_EQ(f.Open(Path(), OF_READWRITE), 1);
    ASSERT_FALSE(f.IsDamaged());
    Bytes bytes = good;
    cases[0].damage(bytes);
    WriteFileBytes(Path(), bytes);  // same size, rewritten in place: the open handle sees it
    f.Seek(100, 0);
    EXPECT_EQ(f.Write(dense.data(), static_cast<std::int32_t>(dense.size())), -1);
    EXPECT_EQ(f.GetDamage(), reason);
    f.Close();
    // Page 0 took what fitted before the split was needed; no page moved, none stands twice,
    // and the header and every other page are as they were.
    const Bytes now = ReadFileBytes(Path());
    ASSERT_EQ(now.size(), bytes.size());
    EXPECT_EQ(DetImage(now).pageCount, 6);
    EXPECT_TRUE(std::equal(now.begin(), now.begin() + PageAt(0), bytes.begin()));
    EXPECT_TRUE(std::equal(now.begin() + PageAt(1), now.end(), bytes.begin() + PageAt(1)));
  }
  services_.Clear();
  WriteFileBytes(Path(), good);
  Bytes model = base;
  std::copy(dense.begin(), dense.end(), model.begin() + 100);
  {
    CDetFile f;
    ASSERT_EQ(f.Open(Path(), OF_READWRITE), 1);
    ASSERT_TRUE(WriteAt(f, 100, dense));
    EXPECT_GT(f.GetHeader().pageCount, 6);
    EXPECT_EQ(ReadAll(f), model);
    EXPECT_FALSE(f.IsDamaged());
  }
  EXPECT_TRUE(services_.Messages().empty());
  ExpectSoundImage(Path(), model);
}

// Runs may begin before their page's first position as long as the order across pages
// holds: such a file loads, reads and takes writes.
TEST_F(DetFileTest, RunsBeforeTheirPagesFirstPositionInOrderLoadAndTakeWrites) {
  WriteFileBytes(Path(), BuildFile(600, {{0, {{0, 255, 2}, {255, 15, 2}}}, {300, {{280, 255, 4}, {555, 45, 4}}}}));
  Bytes model(600, 0);
  std::fill_n(model.begin(), 270, 2);
  std::fill_n(model.begin() + 280, 255, 4);
  std::fill_n(model.begin() + 555, 45, 4);
  CDetFile f;
  ASSERT_EQ(f.Open(Path(), OF_READWRITE), 1);
  EXPECT_EQ(ReadAll(f), model);
  ASSERT_TRUE(WriteAt(f, 260, Bytes(30, 16)));
  std::fill_n(model.begin() + 260, 30, 16);
  EXPECT_EQ(ReadAll(f), model);
  EXPECT_FALSE(f.IsDamaged());
  EXPECT_TRUE(services_.Messages().empty());
  f.Close();
  ExpectSoundImage(Path(), model);
}

TEST_F(DetFileTest, NoWriteGoesBeyondTheLargestStoredPosition) {
  const std::int32_t most = std::numeric_limits<std::int32_t>::max();
  WriteFileBytes(Path(), BuildFile(most, {{0, {{most - 1, 1, 2}}}}));
  CDetFile f;
  ASSERT_EQ(f.Open(Path(), OF_READWRITE), 1);
  EXPECT_EQ(f.Seek(0, 2), most);
  Bytes data(10, 1);
  EXPECT_EQ(f.Write(data.data(), 10), -1);
  EXPECT_TRUE(MessageShown("Error occured while writing the file " + Path() + "."));
  EXPECT_EQ(f.Seek(4, 2), most - 4);
  EXPECT_EQ(f.Write(data.data(), 10), 4);  // the part up to the limit
  EXPECT_EQ(f.GetLength(), most);
  EXPECT_EQ(f.Read(data.data(), 10), 0);
  f.Seek(6, 2);
  EXPECT_EQ(f.Read(data.data(), 10), 6);
  EXPECT_EQ(data, (Bytes{0, 0, 1, 1, 1, 1, 1, 1, 1, 1}));
}

TEST_F(DetFileTest, AFailedPageStoreIsNotAnsweredAsWritten) {
  CDetFile f;
  ASSERT_EQ(f.Open(Path(), kCreate), 1);
  ASSERT_TRUE(WriteAt(f, 0, Cycle(5000, {1, 0})));
  f.Close();
  const Bytes before = ReadFileBytes(Path());

  // Read-only: both an in-place write and an append fail with the write message.
  CDetFile ro;
  ASSERT_EQ(ro.Open(Path(), OF_READ), 1);
  Bytes data(100, 7);
  ro.Seek(10, 0);
  EXPECT_EQ(ro.Write(data.data(), 100), -1);
  EXPECT_EQ(ro.Seek(0, 1), 10);
  EXPECT_TRUE(MessageShown("Error occured while writing the file " + Path() + "."));
  EXPECT_EQ(ReadFileBytes(Path()), before);

  // A disk that fills part-way through a page.
  services_.Clear();
  CDetFile rw;
  ASSERT_EQ(rw.Open(Path(), OF_READWRITE), 1);
  rw.Seek(0, 2);
  struct sigaction ignore {
  }, previous{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &previous);
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit limit = saved;
  limit.rlim_cur = static_cast<rlim_t>(before.size() + 1000);
  setrlimit(RLIMIT_FSIZE, &limit);
  const Bytes more = Cycle(20000, {2, 0});
  const std::int32_t put = rw.Write(more.data(), static_cast<std::int32_t>(more.size()));
  setrlimit(RLIMIT_FSIZE, &saved);
  sigaction(SIGXFSZ, &previous, nullptr);
  EXPECT_EQ(put, -1);
  EXPECT_TRUE(MessageShown("Error occured while writing the file " + Path() + "."));
  // What was stored before the disk filled reads back; the header says how much.
  rw.Close();
  CDetFile again;
  ASSERT_EQ(again.Open(Path(), OF_READ), 1);
  Bytes model = Cycle(5000, {1, 0});
  model.insert(model.end(), more.begin(), more.end());
  model.resize(static_cast<std::size_t>(again.GetLength()));
  EXPECT_GT(model.size(), 5000u);
  EXPECT_EQ(ReadAll(again), model);
}

// How far the writes reach, for an edit in place that stopped part way: a write that failed
// before anything of it reached the file (its page lies past a file-size limit, the directory
// it writes again stays as it stood) reaches no position; one that stored its pages, or a part
// of them, reaches the end of what it was asked to write.
TEST_F(DetFileTest, AWriteReachesThePositionsItWasAskedToWriteOnlyOnceSomethingOfItIsStored) {
  {
    CDetFile f;
    ASSERT_EQ(f.Open(Path(), kCreate), 1);
    const Bytes initial = Cycle(100000, {1, 0, 4});
    ASSERT_EQ(f.Write(initial.data(), 100000), 100000);
    ASSERT_GT(f.GetHeader().pageCount, 3);
  }
  CDetFile f;
  ASSERT_EQ(f.Open(Path(), OF_READWRITE), 1);
  EXPECT_EQ(f.GetWriteReach(), -1);
  // The limit where the last page starts: every position of that page lies past it.
  const std::uint64_t limit = DETHEADER::kSize + DETDIRECTORY::kSize +
                              static_cast<std::uint64_t>(f.GetHeader().pageCount - 1) * DETPAGE::kSize;
  const Bytes twos(100, 2);
  std::int32_t past;
  std::int64_t reachPast;
  std::int32_t before;
  {
    plat::WriteFailureWatch watch;
    testing_support::FileSizeLimit full(limit);
    f.Seek(99800, 0);
    past = f.Write(twos.data(), 100);
    reachPast = f.GetWriteReach();
  }
  EXPECT_EQ(past, -1);
  EXPECT_EQ(reachPast, -1);
  CDetFile again;
  ASSERT_EQ(again.Open(Path(), OF_READWRITE), 1);
  again.ForgetWriteReach();
  again.Seek(1000, 0);
  before = again.Write(twos.data(), 100);
  EXPECT_EQ(before, 100);
  EXPECT_EQ(again.GetWriteReach(), 1100);
  again.Seek(500, 0);
  ASSERT_EQ(again.Write(twos.data(), 10), 10);
  EXPECT_EQ(again.GetWriteReach(), 1100);
}

}  // namespace
