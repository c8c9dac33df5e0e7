/*
 * Exercises the three copy routines (CopyFileRange, CopyFileRangeWithFormat with CopyWaveRange,
 * and CopyFileWithProgress) against real files in a temporary directory. Instrumented file classes
 * count calls, cut reads short or fail them, and widen the unit size, so each test can check how
 * the copy steps through its range and how it reacts to bad input. A RecordingUserServices
 * constructed before each copy collects the messages, wait cursor and progress dialogs that the
 * tests then inspect. FileSizeLimit and a truncating progress decorator stand in for a full disk
 * and a source that shrinks under the copy.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include "platform/UserServices.h"
#include "storage/FileServices.h"
#include "tests/support/TestFiles.h"

using namespace testing_support;
using plat::RecordingUserServices;

namespace {

// Returns the n bytes of b starting at from; the caller keeps from + n within b.
Bytes Slice(const Bytes& b, std::size_t from, std::size_t n) {
  return Bytes(b.begin() + static_cast<std::ptrdiff_t>(from),
               b.begin() + static_cast<std::ptrdiff_t>(from + n));
}

// A plain file that counts its reads and writes, notes the largest read, and can make its
// n-th read deliver one unit less than asked or fail.
class CountingFile : public CBufferedFile {
 public:
  // The counter goes up before the checks, so shortOnRead and failOnRead are 1-based and a value
  // of 0 never matches. A failed read returns -1 without touching the underlying file, so its
  // position does not move.
  std::int32_t Read(void* buffer, std::int32_t count) override {
    ++reads;
    largestRead = std::max(largestRead, count);
    if (reads == failOnRead) return -1;
    return CBufferedFile::Read(buffer, reads == shortOnRead ? count - 1 : count);
  }
  std::int32_t Write(const void* buffer, std::int32_t count) override {
    ++writes;
    return CBufferedFile::Write(buffer, count);
  }
  int reads = 0;
  int writes = 0;
  // For WideUnitFile this holds bytes, because that class calls down with units * kUnit.
  std::int32_t largestRead = 0;  // [units]
  int shortOnRead = 0;           // 0 never
  int failOnRead = 0;            // 0 never
};

// A file of 8-byte units, wider than any soundfile frame.
class WideUnitFile : public CountingFile {
 public:
  static constexpr int kUnit = 8;
  // Units become bytes on the way down and back. A trailing partial unit is dropped by the integer
  // division, so a short byte read shows up as fewer units.
  std::int32_t Read(void* buffer, std::int32_t units) override {
    const std::int32_t got = CountingFile::Read(buffer, units * kUnit);
    return got < 0 ? got : got / kUnit;
  }
  std::int32_t Write(const void* buffer, std::int32_t units) override {
    const std::int32_t put = CountingFile::Write(buffer, units * kUnit);
    return put < 0 ? put : put / kUnit;
  }
  std::int64_t Seek(std::int64_t unit, int origin) override {
    const std::int64_t at = CBufferedFile::Seek(unit * kUnit, origin);
    return at < 0 ? at : at / kUnit;
  }
  int GetUnitSize() const override { return kUnit; }
};

// A source file holding data and an empty destination, both open.
template <class File>
struct FilePair {
  // The && stops before dst is created if src fails to open, and opened is true only when both are
  // open.
  explicit FilePair(const Bytes& data) {
    WriteFileBytes(dir.File("src.bin"), data);
    opened =
        src.Open(dir.File("src.bin"), OF_READ) && dst.Open(dir.File("dst.bin"), OF_CREATE | OF_READWRITE);
  }
  // Closing both files first flushes the destination, so the bytes read back are what the copy
  // wrote.
  Bytes Result() {
    src.Close();
    dst.Close();
    return ReadFileBytes(dir.File("dst.bin"));
  }
  // Declared before the files so it is built first and destroyed last.
  TempDir dir;  // outlives the files
  File src, dst;
  bool opened = false;
};

// Matches only a message whose whole text equals text.
bool HasMessage(const RecordingUserServices& rec, const std::string& text) {
  return std::any_of(rec.Messages().begin(), rec.Messages().end(),
                     [&](const auto& m) { return m.text == text; });
}

}  // namespace

// The 7 and 3 are the source and destination offsets. For a count of 30000 the steps are 14336,
// 14336 and 1328, giving three reads and three writes, while counts of 0 and below copy nothing.
TEST(CopyFileRange, CopiesInStepsOfAtMost14336UnitsWithTheLastClipped) {
  struct Case {
    std::int64_t count;
    int steps;
  } cases[] = {{0, 0}, {-5, 0}, {1, 1}, {14336, 1}, {14337, 2}, {28672, 2}, {30000, 3}};
  for (const Case& c : cases) {
    const Bytes data = Pattern(40000);
    FilePair<CountingFile> f(data);
    ASSERT_TRUE(f.opened);
    EXPECT_EQ(CopyFileRange(&f.src, &f.dst, 7, c.count, 3), 0) << c.count;
    EXPECT_EQ(f.src.reads, c.steps) << c.count;
    EXPECT_EQ(f.dst.writes, c.steps) << c.count;
    const Bytes out = f.Result();
    if (c.count > 0) {
      // Bytes 0 to 2 of the destination precede the write offset and are not compared.
      ASSERT_EQ(out.size(), static_cast<std::size_t>(3 + c.count)) << c.count;
      EXPECT_EQ(Slice(out, 3, c.count), Slice(data, 7, c.count)) << c.count;
    }
  }
}

// The source holds 20000 bytes. A count of 25000 reads 14336, then asks for 10664 and gets 5664.
// With a count of 20000, short read 1 returns 14335 of 14336 and short read 2 returns 5663 of
// 5664.
TEST(CopyFileRange, AShortOrFailedReadFailsTheCopy) {
  struct Case {
    const char* what;
    std::int64_t count;
    int shortOnRead;
    int failOnRead;
  } cases[] = {
      {"source ends before the range", 25000, 0, 0},
      {"first read short", 20000, 1, 0},
      {"second read short", 20000, 2, 0},
      {"second read fails", 20000, 0, 2},
  };
  for (const Case& c : cases) {
    RecordingUserServices rec;
    FilePair<CountingFile> f(Pattern(20000));
    ASSERT_TRUE(f.opened);
    f.src.shortOnRead = c.shortOnRead;
    f.src.failOnRead = c.failOnRead;
    EXPECT_EQ(CopyFileRange(&f.src, &f.dst, 0, c.count, 0), 1) << c.what;
  }
}

TEST(CopyFileRange, ReportsAReadThatEndsEarlyWithTheSourceName) {
  RecordingUserServices rec;
  FilePair<CBufferedFile> f(Pattern(100));
  ASSERT_TRUE(f.opened);
  // Only 50 bytes lie past offset 50, so the read of 100 ends early.
  EXPECT_EQ(CopyFileRange(&f.src, &f.dst, 50, 100, 0), 1);
  EXPECT_TRUE(HasMessage(rec, "Error occured while reading the file " + f.dir.File("src.bin") + "."));
}

// 14337 units at 8 bytes is 114696 bytes, which needs two steps. The check is that no single read
// asks the underlying file for more than the 61440-byte buffer.
TEST(CopyFileRange, UnitsWiderThanFourBytesStillFitTheBuffer) {
  const std::int64_t units = 14337;
  const Bytes data = Pattern(static_cast<std::size_t>(units * WideUnitFile::kUnit));
  FilePair<WideUnitFile> f(data);
  ASSERT_TRUE(f.opened);
  EXPECT_EQ(CopyFileRange(&f.src, &f.dst, 0, units, 0), 0);
  EXPECT_LE(f.src.largestRead, 61440);  // bytes asked of the file beneath, at most the buffer
  EXPECT_EQ(f.Result(), data);
}

TEST(CopyFileRange, AShortWriteReportsAFullDisk) {
  RecordingUserServices rec;
  FilePair<CBufferedFile> f(Pattern(30000));
  ASSERT_TRUE(f.opened);
  int result;
  {
    // The limit is scoped to the copy, so the destination cannot grow past 20000 bytes only while
    // CopyFileRange runs.
    FileSizeLimit limit(20000);
    result = CopyFileRange(&f.src, &f.dst, 0, 30000, 0);
  }
  EXPECT_EQ(result, 1);
  EXPECT_TRUE(HasMessage(rec, "Error while writing to a file - disk full."));
}

TEST(CopyFileRangeWithFormat, SoundfilesOfEveryFormatCopyByteForByte) {
  struct Case {
    int channels;
    int bits;
  } cases[] = {{1, 8}, {2, 8}, {1, 16}, {2, 16}};
  for (const Case& c : cases) {
    TempDir dir;
    const std::int64_t frames = 20000;  // two steps
    // For example, 2 channels at 16 bits give 20000 * 2 * 16 / 8 = 80000 sample bytes.
    const Bytes samples = Pattern(static_cast<std::size_t>(frames * c.channels * c.bits / 8));
    const Bytes wav = WavBuilder().Format(c.channels, c.bits, 32000).Data(samples).Build();
    WriteFileBytes(dir.File("src.wav"), wav);
    CWaveFile src, dst;
    ASSERT_TRUE(src.Open(dir.File("src.wav"), OF_READ));
    ASSERT_TRUE(dst.Open(dir.File("dst.wav"), OF_CREATE | OF_READWRITE));

    EXPECT_EQ(CopyFileRangeWithFormat(&src, &dst, 0, frames, 0), 0) << c.channels << "x" << c.bits;
    src.Close();
    dst.Close();
    // The whole file, header included, must match the source.
    EXPECT_EQ(ReadFileBytes(dir.File("dst.wav")), wav) << c.channels << "x" << c.bits;
  }
}

TEST(CopyFileRangeWithFormat, ACountOf0MovesAHeaderOnlyThroughCopyWaveRange) {
  TempDir dir;
  const Bytes samples = Pattern(4000);
  WriteFileBytes(dir.File("src.wav"), WavBuilder().Format(2, 16, 44100).Data(samples).Build());
  CWaveFile src;
  ASSERT_TRUE(src.Open(dir.File("src.wav"), OF_READ));

  // A count of 0 between soundfiles leaves the destination's own (default) format.
  CWaveFile wave;
  ASSERT_TRUE(wave.Open(dir.File("empty.wav"), OF_CREATE | OF_READWRITE));
  EXPECT_EQ(CopyFileRangeWithFormat(&src, &wave, 0, 0, 0), 0);
  WAVEFILEHEADER header;
  ASSERT_TRUE(wave.GetHeader(&header));
  // One channel at 22050 Hz is what a newly created CWaveFile holds here, not the source's 2
  // channels at 44100 Hz.
  EXPECT_EQ(header.channels, 1);
  EXPECT_EQ(header.sampleRate, 22050u);
  wave.Close();

  // CopyWaveRange gives an empty destination the source's format even for a count of 0.
  ASSERT_TRUE(wave.Open(dir.File("empty.wav"), OF_READWRITE));
  EXPECT_EQ(CopyWaveRange(&src, &wave, 0, 0, 0), 0);
  wave.Close();
  // The file is reopened so that the header is read back from disk rather than from the object's
  // memory.
  ASSERT_TRUE(wave.Open(dir.File("empty.wav"), OF_READ));
  ASSERT_TRUE(wave.GetHeader(&header));
  EXPECT_EQ(header.channels, 2);
  EXPECT_EQ(header.sampleRate, 44100u);
  wave.Close();
}

TEST(CopyFileWithProgress, ShowsProgressAbove50000Bytes) {
  struct Case {
    std::size_t size;
    bool progress;
  } cases[] = {{0, false}, {50000, false}, {50001, true}, {3 * 61440 + 1, true}};
  for (const Case& c : cases) {
    RecordingUserServices rec;
    TempDir dir;
    const Bytes data = Pattern(c.size);
    WriteFileBytes(dir.File("src.bin"), data);
    EXPECT_EQ(CopyFileWithProgress(dir.File("src.bin"), dir.File("dst.bin")), 0) << c.size;
    EXPECT_EQ(ReadFileBytes(dir.File("dst.bin")), data) << c.size;
    EXPECT_FALSE(rec.WaitCursorOn());
    ASSERT_EQ(rec.Progresses().size(), c.progress ? 1u : 0u) << c.size;
    if (!c.progress) continue;
    const auto& p = rec.Progresses()[0];
    EXPECT_EQ(p.title, "Copying file");
    EXPECT_FALSE(p.abortEnabled);
    EXPECT_TRUE(p.closed);
    ASSERT_FALSE(p.percents.empty());
    EXPECT_EQ(p.percents.back(), 100) << c.size;
    // The percents may repeat but must never go down.
    EXPECT_TRUE(std::is_sorted(p.percents.begin(), p.percents.end()));
  }
}

TEST(CopyFileWithProgress, AnAbortAnswers1ButTheCopyRunsToItsEnd) {
  RecordingUserServices rec;
  // The recorder is set to report an abort from the progress dialog, which the copy answers with 1
  // while still copying every byte.
  rec.AbortProgressAfter(1);
  TempDir dir;
  const Bytes data = Pattern(200000);
  WriteFileBytes(dir.File("src.bin"), data);
  EXPECT_EQ(CopyFileWithProgress(dir.File("src.bin"), dir.File("dst.bin")), 1);
  EXPECT_EQ(ReadFileBytes(dir.File("dst.bin")), data);
}

TEST(CopyFileWithProgress, AMissingSourceLeavesTheDestinationAlone) {
  RecordingUserServices rec;
  TempDir dir;
  WriteFileBytes(dir.File("dst.bin"), Pattern(10));
  EXPECT_EQ(CopyFileWithProgress(dir.File("missing.bin"), dir.File("dst.bin")), 1);
  // The destination keeps its old ten bytes because the copy gives up before opening it.
  EXPECT_EQ(ReadFileBytes(dir.File("dst.bin")), Pattern(10));
  EXPECT_TRUE(HasMessage(rec, "Couldn't open a file " + dir.File("missing.bin") + "."));
}

TEST(CopyFileWithProgress, AShortWriteDeletesTheDestination) {
  RecordingUserServices rec;
  TempDir dir;
  WriteFileBytes(dir.File("src.bin"), Pattern(200000));
  int result;
  {
    // The 100000-byte cap makes the write of the 200000-byte source come up short partway through.
    FileSizeLimit limit(100000);
    result = CopyFileWithProgress(dir.File("src.bin"), dir.File("dst.bin"));
  }
  EXPECT_EQ(result, 1);
  EXPECT_TRUE(HasMessage(rec, "There is not enough disk space to create the temporary file."));
  // A size of -1 means the destination file no longer exists.
  EXPECT_EQ(FileSize(dir.File("dst.bin")), -1);
  EXPECT_FALSE(rec.WaitCursorOn());
  ASSERT_EQ(rec.Progresses().size(), 1u);
  EXPECT_TRUE(rec.Progresses()[0].closed);
}

namespace {

// Cuts the source file short when the first chunk is reported, as another program
// truncating it mid-copy would.
class TruncatingServices : public RecordingUserServices {
 public:
  explicit TruncatingServices(std::string path) : path_(std::move(path)) {}
  // Wraps the recorder's own progress object, so the percents, title, abort flag and close are
  // still recorded while each SetPercent also shrinks the file.
  std::unique_ptr<plat::IProgress> CreateProgress(const std::string& title) override {
    class ShrinkingProgress : public plat::IProgress {
     public:
      ShrinkingProgress(std::unique_ptr<plat::IProgress> inner, std::string path)
          : inner_(std::move(inner)), path_(std::move(path)) {}
      int SetPercent(int percent) override {
        // The cut to 70000 bytes runs on every SetPercent call, and repeat calls leave the size at
        // 70000. A failing truncate marks the test as failed without stopping it.
        if (truncate(path_.c_str(), 70000) != 0) ADD_FAILURE() << "truncate";
        return inner_->SetPercent(percent);
      }
      void SetTitle(const std::string& title) override { inner_->SetTitle(title); }
      void EnableAbort(bool enable) override { inner_->EnableAbort(enable); }
      void Close() override { inner_->Close(); }

     private:
      std::unique_ptr<plat::IProgress> inner_;
      std::string path_;
    };
    return std::make_unique<ShrinkingProgress>(RecordingUserServices::CreateProgress(title), path_);
  }

 private:
  std::string path_;
};

}  // namespace

TEST(CopyFileWithProgress, ASourceThatShrinksMidCopyFailsAndDeletesTheDestination) {
  TempDir dir;
  WriteFileBytes(dir.File("src.bin"), Pattern(200000));
  // The recorder is constructed after the source file is written, and its path points at that
  // source.
  TruncatingServices rec(dir.File("src.bin"));
  // The source shrinks from 200000 to 70000 bytes after the first progress report, so a later read
  // ends early and the copy returns 1.
  EXPECT_EQ(CopyFileWithProgress(dir.File("src.bin"), dir.File("dst.bin")), 1);
  EXPECT_EQ(FileSize(dir.File("dst.bin")), -1);
  EXPECT_TRUE(HasMessage(rec, "Error occured while reading the file " + dir.File("src.bin") + "."));
}
