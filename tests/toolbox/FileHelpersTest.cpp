/*
 * Tests cover the file-name helpers, the WAV header builder, the frame reverse and clear routines,
 * preparing an output copy and merging two detection files. Each group works on files in a
 * TempDir. The fixtures add a RecordingUserServices whose Messages() show what the code reported,
 * so a refusal can be checked for exactly one message. The merge tests pass a progress function
 * that records each fraction in globals and asks to stop from its second call, so the output's
 * length shows how far a stopped merge got.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/UserServices.h"
#include "storage/CompanionFile.h"
#include "storage/DetFile.h"
#include "tests/toolbox/Signals.h"
#include "toolbox/DetFileMerge.h"
#include "toolbox/FileNames.h"
#include "toolbox/FrameBuffers.h"
#include "toolbox/OutputFiles.h"

using testing_support::Bytes;
using testing_support::ReadFileBytes;
using testing_support::TempDir;
using toolbox_test::WriteWav;

namespace {

// One input path together with what GetFileNameAndExt, MakeWavName and ReplaceExtension with
// ".RAW" must return for it.
struct NameCase {
  const char* path;
  const char* nameAndExt;
  const char* wavName;
  const char* rawName;
};

// The name's case is kept but the new extension is upper-case, so take1.wav becomes take1.WAV. A
// dot in a directory, as in v1.2 or dir.d, is not an extension, so take becomes take.WAV. The last
// separator of either kind ends the directory, and Mixed.Name.wav has only its last part replaced.
TEST(FileNamesTest, NamesKeepCaseTakeTheExtensionFromTheFileNameAndAcceptBothSeparators) {
  const NameCase cases[] = {
      {"D:\\SND\\TAKE1.WAV", "TAKE1.WAV", "D:\\SND\\TAKE1.WAV", "D:\\SND\\TAKE1.RAW"},
      {"D:\\SND\\TAKE1.RAW", "TAKE1.RAW", "D:\\SND\\TAKE1.WAV", "D:\\SND\\TAKE1.RAW"},
      {"/home/ann/Takes/take1.wav", "take1.wav", "/home/ann/Takes/take1.WAV", "/home/ann/Takes/take1.RAW"},
      {"/home/ann/v1.2/take", "take", "/home/ann/v1.2/take.WAV", "/home/ann/v1.2/take.RAW"},
      {"old\\dir.d/Mixed.Name.wav", "Mixed.Name.wav", "old\\dir.d/Mixed.Name.WAV",
       "old\\dir.d/Mixed.Name.RAW"},
      {"take", "take", "take.WAV", "take.RAW"},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(GetFileNameAndExt(c.path), c.nameAndExt);
    EXPECT_EQ(MakeWavName(c.path), c.wavName);
    EXPECT_EQ(ReplaceExtension(c.path, ".RAW"), c.rawName);
  }
  // SplitPath keeps the drive and a directory holding both separators. The extension is empty
  // because the only dot is in the directory.
  const SplitFilePath parts = SplitPath("C:\\a.b\\c");
  EXPECT_EQ(parts.drive, "C:");
  EXPECT_EQ(parts.directory, "\\a.b\\");
  EXPECT_EQ(parts.name, "c");
  EXPECT_EQ(parts.extension, "");
}

TEST(FileNamesTest, WavExtensionInAnyCaseOnly) {
  // Only a final name ending in .wav, in any case, qualifies: a.wav/b ends in b, a.wave and a.wa
  // differ, and wav has no dot.
  for (const char* yes : {"a.WAV", "a.wav", "dir/a.Wav", "d.x\\b.wAv"})
    EXPECT_TRUE(HasWavExtension(yes)) << yes;
  for (const char* no : {"a.wave", "a", "a.wav/b", "a.wa", "wav"}) EXPECT_FALSE(HasWavExtension(no)) << no;
}

// The test changes the process's working directory and sets it back at the end; EXPECT failures do
// not return early, so the restore runs. At / no second separator is added, and a long name is cut
// to its first 12 characters, losing the extension.
TEST(FileNamesTest, CurrentDirPathAddsOneSeparatorAndCutsTheNameTo12Characters) {
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path("/");
  EXPECT_EQ(MakeCurrentDirPath("RESULT.WAV"), "/RESULT.WAV");
  TempDir dir;
  std::filesystem::current_path(dir.Path());
  EXPECT_EQ(MakeCurrentDirPath("ABCDEFGHIJKLMNOP.WAV"),
            std::filesystem::current_path().string() + "/ABCDEFGHIJKL");
  std::filesystem::current_path(previous);
}

// Paths through .., doubled separators and ., a hard link and a symlink all name the same file. A
// separate file with equal bytes, another case and a missing file do not.
TEST(FileNamesTest, OutputsAreComparedWithTheirSourceByIdentityNotBySpelling) {
  TempDir dir;
  const std::string a = dir.File("a.wav");
  testing_support::WriteFileBytes(a, Bytes{1, 2, 3});
  std::filesystem::create_directory(dir.File("sub"));
  std::filesystem::create_hard_link(a, dir.File("hard.wav"));
  std::filesystem::create_symlink(a, dir.File("link.wav"));
  testing_support::WriteFileBytes(dir.File("b.wav"), Bytes{1, 2, 3});

  EXPECT_TRUE(IsSameFile(a, dir.File("sub/../a.wav")));
  EXPECT_TRUE(IsSameFile(a, dir.Path() + "//./a.wav"));
  EXPECT_TRUE(IsSameFile(a, dir.File("hard.wav")));
  EXPECT_TRUE(IsSameFile(a, dir.File("link.wav")));
  EXPECT_FALSE(IsSameFile(a, dir.File("b.wav")));
  EXPECT_FALSE(IsSameFile(a, dir.File("A.WAV")));  // another name on a case-sensitive system
  EXPECT_FALSE(IsSameFile(a, dir.File("missing.wav")));
}

// bytesPerSecond is the rate times the fourth argument (22050 × 2 = 44100), and riffSize is 36
// plus the data bytes (0 gives 36, 77 gives 113). BuildWavHeader returns the header, so Encode can
// be chained.
TEST(OutputFilesTest, WavHeaderHasEveryFieldOfTheCanonicalLayout) {
  WAVEFILEHEADER h;
  std::uint8_t bytes[44];
  BuildWavHeader(&h, 2, 44100, 4, 16, 1000)->Encode(bytes);
  const Bytes golden = {'R', 'I', 'F', 'F', 0x0C, 0x04, 0,   0,   'W', 'A',  'V',  'E', 'f', 'm',  't',
                        ' ', 16,  0,   0,   0,    1,    0,   2,   0,   0x44, 0xAC, 0,   0,   0x10, 0xB1,
                        2,   0,   4,   0,   16,   0,    'd', 'a', 't', 'a',  0xE8, 3,   0,   0};
  EXPECT_EQ(Bytes(bytes, bytes + 44), golden);

  BuildWavHeader(&h, 2, 22050, 2, 8, 0);
  EXPECT_EQ(h.bytesPerSecond, 44100u);
  EXPECT_EQ(h.riffSize, 36u);
  BuildWavHeader(&h, 1, 11025, 1, 8, 77);
  EXPECT_EQ(h.bytesPerSecond, 11025u);
  EXPECT_EQ(h.riffSize, 113u);
}

// Frames swap as whole units while the bytes inside a frame keep their order. With an odd count
// the middle frame stays put, bytes past the count are untouched, and 0 or 1 frames change
// nothing.
TEST(FrameBuffersTest, ReverseKeepsFramesWholeAndLeavesTheMiddleOne) {
  struct Case {
    bool is16Bit, isMono;
    std::uint16_t frames;
    Bytes in, out;
  };
  const Case cases[] = {
      {true, false, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {9, 10, 11, 12, 5, 6, 7, 8, 1, 2, 3, 4}},
      {false, false, 2, {1, 2, 3, 4}, {3, 4, 1, 2}},
      {true, true, 2, {1, 2, 3, 4}, {3, 4, 1, 2}},
      {false, true, 4, {1, 2, 3, 4, 9}, {4, 3, 2, 1, 9}},  // only the first 4 units
      {false, true, 1, {1, 2}, {1, 2}},
      {true, false, 0, {1, 2, 3, 4}, {1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    Bytes buffer = c.in;
    ReverseFrames(buffer.data(), c.frames, c.is16Bit, c.isMono);
    EXPECT_EQ(buffer, c.out) << c.frames << " frames";
  }
}

// Silence is 128 for 8-bit and 0 for 16-bit. Only the bytes of the given frames are written, so
// the last two keep 7.
TEST(FrameBuffersTest, ClearWritesSilenceOfTheFormat) {
  Bytes b(10, 7);
  ClearFrames(b.data(), 4, false, false);  // 8-bit stereo: 8 bytes of 128
  EXPECT_EQ(b, (Bytes{128, 128, 128, 128, 128, 128, 128, 128, 7, 7}));
  b.assign(10, 7);
  ClearFrames(b.data(), 4, true, true);  // 16-bit mono: 8 zero bytes
  EXPECT_EQ(b, (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 7, 7}));
}

class PrepareOutputCopyTest : public ::testing::Test {
 protected:
  // The source is 100 stereo 16-bit frames at 44100 Hz, opened read-only; every test compares
  // outputs against its bytes.
  PrepareOutputCopyTest() {
    sourcePath = WriteWav(dir, "44100-2-16.wav", 44100, 2, std::vector<std::int16_t>(200, 5));
    EXPECT_TRUE(source.Open(sourcePath, OF_READ));
  }
  TempDir dir;
  plat::RecordingUserServices user;
  std::string sourcePath;
  CWaveFile source;
};

TEST_F(PrepareOutputCopyTest, AMissingOutputBecomesACopyOfTheSource) {
  const std::string out = dir.File("out.wav");
  EXPECT_TRUE(PrepareOutputCopy(out, &source));
  EXPECT_EQ(ReadFileBytes(out), ReadFileBytes(sourcePath));
}

TEST_F(PrepareOutputCopyTest, AnOutputOfTheSameFormatAndLengthIsKeptAnyOtherOverwritten) {
  // An output with the same format and 100 frames is kept even though its samples differ. One
  // frame longer, or not a WAV at all, is overwritten with the source's bytes, and none of these
  // cases reports a message.
  const std::string same = WriteWav(dir, "same.wav", 44100, 2, std::vector<std::int16_t>(200, -9));
  const Bytes before = ReadFileBytes(same);
  EXPECT_TRUE(PrepareOutputCopy(same, &source));
  EXPECT_EQ(ReadFileBytes(same), before);  // nothing copied

  const std::string longer = WriteWav(dir, "longer.wav", 44100, 2, std::vector<std::int16_t>(202, -9));
  EXPECT_TRUE(PrepareOutputCopy(longer, &source));
  EXPECT_EQ(ReadFileBytes(longer), ReadFileBytes(sourcePath));

  const std::string garbage = dir.File("garbage.wav");
  testing_support::WriteFileBytes(garbage, Bytes{1, 2, 3});
  EXPECT_TRUE(PrepareOutputCopy(garbage, &source));
  EXPECT_EQ(ReadFileBytes(garbage), ReadFileBytes(sourcePath));
  EXPECT_TRUE(user.Messages().empty());
}

TEST_F(PrepareOutputCopyTest, TheSourceUnderAnotherSpellingIsRefused) {
  // The source reached through sub/.. is refused with one message, and its bytes are left as they
  // were.
  std::filesystem::create_directory(dir.File("sub"));
  const Bytes before = ReadFileBytes(sourcePath);
  EXPECT_FALSE(PrepareOutputCopy(dir.File("sub/../44100-2-16.wav"), &source));
  ASSERT_EQ(user.Messages().size(), 1u);
  EXPECT_EQ(user.Messages()[0].text,
            "The name of the output file must be different from the name of the input file.");
  EXPECT_EQ(ReadFileBytes(sourcePath), before);
}

TEST_F(PrepareOutputCopyTest, AFailedCopyAnswersFalse) {
  // A copy into a directory that does not exist returns false.
  EXPECT_FALSE(PrepareOutputCopy(dir.File("no-such-dir/out.wav"), &source));
}

}  // namespace

namespace {

class MergeDetFilesTest : public ::testing::Test {
 protected:
  // A detection file of `length` positions with the given flags set.
  std::string Make(const std::string& name, std::int32_t length,
                   const std::vector<std::pair<int, std::uint8_t>>& flags) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length), 0);
    for (auto [at, value] : flags) bytes[static_cast<std::size_t>(at)] = value;
    CDetFile f;
    EXPECT_TRUE(f.Open(dir.File(name), OF_CREATE | OF_READWRITE));
    // A zero length creates an empty file without calling Write.
    if (length > 0) {
      EXPECT_EQ(f.Write(bytes.data(), length), length);
    }
    return dir.File(name);
  }
  // Opens the file again and reads its whole length; an empty file reads nothing.
  std::vector<std::uint8_t> ReadAll(const std::string& path) {
    CDetFile f;
    EXPECT_TRUE(f.Open(path, OF_READWRITE));
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(f.GetLength()));
    if (!bytes.empty()) f.Read(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    return bytes;
  }
  TempDir dir;
  plat::RecordingUserServices user;
};

// These globals are not reset between tests, so the counts start at 0 only for the first merge
// that calls StopAtSecondBlock.
int g_mergeCalls = 0;
std::vector<double> g_mergeFractions;
// Records the fraction it is given and returns 1, asking to stop, from its second call on.
int StopAtSecondBlock(double fraction) {
  g_mergeFractions.push_back(fraction);
  return ++g_mergeCalls >= 2 ? 1 : 0;
}

// Flags combine bit by bit (4 and 1 give 5) over the shorter length, 10000. b's flag at 20000 is
// dropped, and the output's earlier 3 positions are replaced.
TEST_F(MergeDetFilesTest, FlagsOfEitherInputAreSetOverTheShorterLength) {
  const auto a = Make("a.det", 10000, {{0, 1}, {5000, 4}, {9999, 2}});
  const auto b = Make("b.det", 40000, {{5000, 1}, {7777, 8}, {20000, 8}});
  Make("out.det", 3, {{1, 9}});
  CDetFile first, second, out;
  ASSERT_TRUE(first.Open(a, OF_READWRITE));
  ASSERT_TRUE(second.Open(b, OF_READWRITE));
  ASSERT_TRUE(out.Open(dir.File("out.det"), OF_READWRITE));
  EXPECT_EQ(MergeDetFiles(&first, &second, &out, {}), 0);
  out.Close();
  std::vector<std::uint8_t> expected(10000, 0);
  expected[0] = 1;
  expected[5000] = 5;
  expected[7777] = 8;
  expected[9999] = 2;
  EXPECT_EQ(ReadAll(dir.File("out.det")), expected);
}

TEST_F(MergeDetFilesTest, AnEmptyInputLeavesTheOutputEmptyAndAStopKeepsTheBlocksDone) {
  const auto empty = Make("empty.det", 0, {});
  const auto big = Make("big.det", 40000, {{30000, 1}});
  CDetFile e, b, out;
  ASSERT_TRUE(e.Open(empty, OF_READWRITE));
  ASSERT_TRUE(b.Open(big, OF_READWRITE));
  ASSERT_TRUE(out.Open(Make("out.det", 5, {}), OF_READWRITE));
  // An empty input empties the output, which had 5 positions, and never calls the progress
  // function.
  EXPECT_EQ(MergeDetFiles(&e, &b, &out, StopAtSecondBlock), 0);
  EXPECT_EQ(out.GetLength(), 0);
  EXPECT_EQ(g_mergeCalls, 0);

  // Merging big with itself calls the function with 0.0, then after one block of 16384 positions.
  // That second call asks to stop, so the merge returns 1 with only that block written.
  EXPECT_EQ(MergeDetFiles(&b, &b, &out, StopAtSecondBlock), 1);
  EXPECT_EQ(out.GetLength(), 16384);
  EXPECT_EQ(g_mergeFractions, (std::vector<double>{0.0, 16384.0 / 40000.0}));
}

TEST_F(MergeDetFilesTest, AnOutputThatIsOneOfTheInputsIsRefused) {
  const auto a = Make("a.det", 100, {{3, 1}});
  const auto b = Make("b.det", 100, {{4, 1}});
  std::filesystem::create_directory(dir.File("sub"));
  CDetFile first, second, out;
  ASSERT_TRUE(first.Open(a, OF_READWRITE));
  ASSERT_TRUE(second.Open(b, OF_READWRITE));
  // The output opened as sub/../b.det is b under another spelling. The merge returns -1 with one
  // message, and b keeps its 100 positions.
  ASSERT_TRUE(out.Open(dir.File("sub/../b.det"), OF_READWRITE));
  EXPECT_EQ(MergeDetFiles(&first, &second, &out, {}), -1);
  ASSERT_EQ(user.Messages().size(), 1u);
  out.Close();
  second.Close();
  EXPECT_EQ(ReadAll(b).size(), 100u);
}

}  // namespace
