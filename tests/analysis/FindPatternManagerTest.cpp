// The pattern library "sonrest.pat" and the Find Pattern values of the setup record.
#include <gtest/gtest.h>

#include "analysis/FindPatternManager.h"
#include "platform/UserServices.h"
#include "tests/support/TestFiles.h"

namespace {

using testing_support::FieldBytes;

// Builds n samples that start at from and rise by 7 each, for example Ramp(3, -100) gives -100,
// -93, -86; at the lengths used here the largest value is 3 + 7 × 499 = 3496, well inside the
// 16-bit range.
std::vector<std::int16_t> Ramp(int n, int from) {
  std::vector<std::int16_t> v(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) v[i] = static_cast<std::int16_t>(from + 7 * i);
  return v;
}

// AddPattern returns each new pattern's index in order of addition. The expected bytes are built
// field by field, so any change to the file layout must be mirrored here.
TEST(FindPatternManager, ThreePatternsGoldenBytesAndRoundTrip) {
  plat::RecordingUserServices services;
  CFindPatternManager library;
  const auto a = Ramp(50, -100), b = Ramp(500, 3), c = Ramp(60, 9);
  ASSERT_EQ(library.AddPattern("Click", a.data(), 50), 0);
  ASSERT_EQ(library.AddPattern("thump", b.data(), 500), 1);
  ASSERT_EQ(library.AddPattern("C", c.data(), 60), 2);
  FieldBytes golden;
  golden.I16(3).I16(0xFFFF).I16(1).I16(19).Raw({'C', 'F', 'i', 'n', 'd', 'P', 'a', 't', 't', 'e', 'r', 'n', 'P', 'a',
                                                't', 't', 'e', 'r', 'n'});
  // Each pattern record is a 32-bit sample count, a one-byte name length, the name's characters
  // and then the samples as 16-bit values.
  golden.I32(50).U8(5).Raw({'C', 'l', 'i', 'c', 'k'});
  for (auto v : a) golden.I16(v);
  golden.I16(0x8001).I32(500).U8(5).Raw({'t', 'h', 'u', 'm', 'p'});
  for (auto v : b) golden.I16(v);
  golden.I16(0x8001).I32(60).U8(1).U8('C');
  for (auto v : c) golden.I16(v);
  const auto bytes = library.Encode();
  EXPECT_EQ(bytes, golden.bytes());

  testing_support::TempDir dir;
  const std::string path = CFindPatternManager::PathIn(dir.Path());
  // The library was filled by AddPattern, so SaveIfChanged writes the file; Load then has to give
  // back the same names and samples.
  ASSERT_TRUE(library.SaveIfChanged(path));
  CFindPatternManager again;
  ASSERT_TRUE(again.Load(path));
  ASSERT_EQ(again.GetCount(), 3);
  EXPECT_EQ(again.Get(1).name, "thump");
  EXPECT_EQ(again.Get(1).samples, b);
  EXPECT_EQ(again.Get(2).samples, c);
  // Adding, saving and loading valid patterns must show no message at all.
  EXPECT_TRUE(services.Messages().empty());
}

TEST(FindPatternManager, DuplicateNamesIgnoringCaseAreRefusedRenameAllowsThem) {
  plat::RecordingUserServices services;
  CFindPatternManager library;
  const auto a = Ramp(80, 1);
  ASSERT_EQ(library.AddPattern("click", a.data(), 80), 0);
  ASSERT_EQ(library.AddPattern("pop", a.data(), 80), 1);
  // Names are compared without regard to case, so "Click" clashes with "click". The refusal
  // returns -1 and shows exactly one message.
  EXPECT_EQ(library.AddPattern("Click", a.data(), 80), -1);
  ASSERT_EQ(services.Messages().size(), 1u);
  EXPECT_EQ(services.Messages()[0].text, "The pattern with this name already exists.");
  // Rename does not make that check, so after this two patterns share the name "click".
  EXPECT_TRUE(library.Rename(1, "click"));
  EXPECT_EQ(library.Get(1).name, "click");
  // 49 and 501 lie just outside the accepted length range of 50 to 500 samples.
  EXPECT_EQ(library.AddPattern("x", a.data(), 49), -1);
  EXPECT_EQ(library.AddPattern("y", a.data(), 501), -1);
  EXPECT_TRUE(library.Remove(0));
  EXPECT_FALSE(library.Remove(5));
  EXPECT_EQ(library.GetCount(), 1);
}

TEST(FindPatternManager, DamagedLibrariesAreRefusedAndNotWrittenOverUntilChanged) {
  CFindPatternManager source;
  plat::RecordingUserServices services;
  const auto a = Ramp(100, 5);
  source.AddPattern("one", a.data(), 100);
  const auto good = source.Encode();
  // Rewrites the first pattern's sample count, which directly follows the header, as a
  // little-endian 32-bit value; for example, 65,536 becomes the bytes 00 00 01 00.
  auto withCount = [&](std::uint32_t n) {
    auto b = good;
    const std::size_t at = 2 + 2 + 2 + 2 + 19;  // count, tag, schema, name length, name
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(n >> (8 * i));
    return b;
  };
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
  };
  auto truncated = good;
  truncated.resize(good.size() - 1);
  auto trailing = good;
  trailing.push_back(0);
  auto counted = good;
  counted[0] = 200;  // 200 patterns in the bytes of one
  const Case cases[] = {{"49 samples", withCount(49)},
                        {"501 samples", withCount(501)},
                        {"65,536 samples", withCount(65536)},
                        {"truncated", truncated},
                        {"bytes after the last pattern", trailing},
                        {"a count the file cannot hold", counted},
                        {"another class", [&] {
                           auto b = good;
                           // Offset 8 is the first character of the class name (after four 2-byte
                           // fields), so the name no longer matches.
                           b[8] = 'X';
                           return b;
                         }()}};
  testing_support::TempDir dir;
  const std::string path = CFindPatternManager::PathIn(dir.Path());
  // Each damaged case must fail to load, leave the library empty and flagged as damaged, and show
  // one message that contains "is damaged".
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    services.Clear();
    testing_support::WriteFileBytes(path, c.bytes);
    CFindPatternManager library;
    EXPECT_FALSE(library.Load(path));
    EXPECT_TRUE(library.IsDamaged());
    EXPECT_EQ(library.GetCount(), 0);
    ASSERT_EQ(services.Messages().size(), 1u);
    EXPECT_NE(services.Messages()[0].text.find("is damaged"), std::string::npos);
    // Closing the dialog without a change leaves the file as it was.
    EXPECT_TRUE(library.SaveIfChanged(path));
    // The damaged bytes must still be on disk exactly as they were written.
    EXPECT_EQ(testing_support::ReadFileBytes(path), c.bytes);
    // A change makes the library the user's: then it is written.
    library.AddPattern("new", a.data(), 100);
    EXPECT_TRUE(library.SaveIfChanged(path));
    CFindPatternManager again;
    EXPECT_TRUE(again.Load(path));
    EXPECT_EQ(again.GetCount(), 1);
  }
  // A file that does not exist is not damage: Load succeeds on an empty library and shows no
  // message.
  CFindPatternManager missing;
  services.Clear();
  EXPECT_TRUE(missing.Load(dir.File("none.pat")));
  EXPECT_TRUE(services.Messages().empty());
}

TEST(FindPatternManager, SetupValuesOutsideTheirRangeTakeTheDefaults) {
  FindPatternState state;
  // Values inside their ranges come back unchanged from CaptureFindPatternSetup.
  ApplyFindPatternSetup({0, 4, 2, 3}, state);
  EXPECT_EQ(CaptureFindPatternSetup(state), (std::array<int, 4>{0, 4, 2, 3}));
  // Each value out of range is replaced by its own default. Here -1, 5 and 1,000,000 each become
  // 2, and -7 becomes -1.
  ApplyFindPatternSetup({-1, 5, 1000000, -7}, state);
  EXPECT_EQ(CaptureFindPatternSetup(state), (std::array<int, 4>{2, 2, 2, -1}));
}

}  // namespace
