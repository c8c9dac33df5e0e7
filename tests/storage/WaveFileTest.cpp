#include "storage/WaveFile.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/ByteCodec.h"
#include "platform/UserServices.h"
#include "storage/DetFile.h"
#include "tests/support/TestFiles.h"

using testing_support::Bytes;
using testing_support::FileSize;
using testing_support::ReadFileBytes;
using testing_support::Samples16;
using testing_support::TempDir;
using testing_support::WavBuilder;
using testing_support::WriteFileBytes;

namespace {

constexpr const char* kBadHeader = "Couldn't read the header of the file";

class WaveFileTest : public ::testing::Test {
 protected:
  void TearDown() override {
    g_showFileErrors = 1;
    SetFileFlavor(FileFlavor::Sonrest);
  }
  std::string Write(const std::string& name, const Bytes& bytes) {
    const std::string path = dir.File(name);
    WriteFileBytes(path, bytes);
    return path;
  }
  std::vector<std::int16_t> ReadAll(CWaveFile& w) {
    WAVEFILEHEADER h;
    w.GetHeader(&h);
    std::vector<std::int16_t> out(static_cast<std::size_t>(w.GetLengthFrames()) * h.channels + 8);
    w.SeekFrame(0, 0);
    const std::int32_t got = w.ReadFrames(out.data(), static_cast<std::int32_t>(w.GetLengthFrames()) + 4);
    out.resize(static_cast<std::size_t>(std::max(0, got)) * h.channels);
    return out;
  }
  TempDir dir;
  plat::RecordingUserServices user;
};

std::vector<std::int16_t> Ramp(int n, int step = 1) {
  std::vector<std::int16_t> v(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) v[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(i * step);
  return v;
}

// The parts one after the other.
Bytes Join(const std::vector<Bytes>& parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Bytes with the high bit set: never a chunk tag, so no run of them reads as a chunk head.
Bytes NoHeadBytes(std::size_t n) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(0x80 | (i & 0x3f));
  return b;
}

// A chunk head declaring size, then that many zero bytes and, when asked, the pad byte.
Bytes ChunkBytes(const char* tag, std::uint32_t size, bool pad = false) {
  Bytes b(8 + size + (pad ? 1 : 0), 0);
  le::Writer(b.data(), 8).Text(tag, 4).U32(size);
  return b;
}

}  // namespace

TEST_F(WaveFileTest, ACreatedFileHasTheCanonicalHeaderAndItsSizesFollowTheFrames) {
  const std::string path = dir.File("44100-2-16.wav");
  CWaveFile w;
  ASSERT_EQ(w.Open(path, OF_CREATE | OF_READWRITE), 1);
  Bytes placeholder = ReadFileBytes(path);
  ASSERT_EQ(placeholder.size(), 44u);
  EXPECT_EQ(le::GetU32(placeholder.data() + 4), 36u);
  EXPECT_EQ(le::GetU32(placeholder.data() + 40), 0u);

  WAVEFILEHEADER h;
  h.channels = 2;
  h.sampleRate = 44100;
  h.blockAlign = 4;
  h.bytesPerSecond = 176400;
  w.SetHeader(h);
  const std::vector<std::int16_t> frames = {1, -1, 256, -256, 32767, -32768};
  ASSERT_EQ(w.WriteFrames(frames.data(), 3), 3);
  ASSERT_EQ(w.WriteHeader(), 44);
  EXPECT_EQ(w.GetPosition(), 56);  // the position after the frames is kept
  w.Close();

  const Bytes golden = {'R', 'I', 'F', 'F', 48, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                        16, 0, 0, 0, 1, 0, 2, 0, 0x44, 0xAC, 0, 0, 0x10, 0xB1, 2, 0,
                        4, 0, 16, 0, 'd', 'a', 't', 'a', 12, 0, 0, 0,
                        1, 0, 0xFF, 0xFF, 0, 1, 0, 0xFF, 0xFF, 0x7F, 0, 0x80};
  EXPECT_EQ(ReadFileBytes(path), golden);

  CWaveFile r;
  ASSERT_EQ(r.Open(path, OF_READ), 1);
  EXPECT_EQ(r.GetLengthFrames(), 3);
  EXPECT_EQ(ReadAll(r), frames);
  EXPECT_TRUE(user.Messages().empty());
}

TEST_F(WaveFileTest, ChunkLayoutsOfOtherProgramsOpen) {
  const Bytes data = Samples16(Ramp(10, 100));  // 10 mono frames
  struct Case {
    const char* name;
    Bytes file;
    std::int64_t dataOffset;
    std::int64_t frames;
  } cases[] = {
      {"canonical", WavBuilder().Format(1, 16, 8000).Data(data).Build(), 44, 10},
      {"fmt of 18 bytes", WavBuilder().Format(1, 16, 8000, 18).Data(data).Build(), 46, 10},
      {"LIST between fmt and data", WavBuilder().Format(1, 16, 8000).Chunk("LIST", Bytes(26, 'x')).Data(data).Build(), 78, 10},
      {"odd chunk with its pad byte", WavBuilder().Format(1, 16, 8000).Chunk("junk", Bytes(3, 7)).Data(data).Build(), 56, 10},
      {"chunk before fmt", WavBuilder().Chunk("bext", Bytes(5, 1)).Format(1, 16, 8000).Data(data).Build(), 58, 10},
      {"stale sizes of an unfinished file", WavBuilder().Format(1, 16, 8000).Data(data, 0).Build(), 44, 10},
      {"declared size past the end", WavBuilder().Format(1, 16, 8000).Data(data, 1000).Build(), 44, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CWaveFile w;
    ASSERT_EQ(w.Open(Write("in.wav", c.file), OF_READ), 1);
    EXPECT_EQ(w.GetDataOffset(), c.dataOffset);
    EXPECT_EQ(w.GetLengthFrames(), c.frames);
    EXPECT_EQ(ReadAll(w), Ramp(10, 100));
  }
  EXPECT_TRUE(user.Messages().empty());
}

TEST_F(WaveFileTest, DataFollowedByMetadataEndAtTheirDeclaredSize) {
  const Bytes list = {'I', 'N', 'A', 'M', 4, 0, 0, 0, 'a', 'b', 'c', 0};
  const std::string path =
      Write("tail.wav", WavBuilder().Format(1, 16, 8000).Data(Samples16(Ramp(6))).Chunk("LIST", list).Build());
  const Bytes before = ReadFileBytes(path);
  CWaveFile w;
  ASSERT_EQ(w.Open(path, OF_READWRITE), 1);
  EXPECT_EQ(w.GetLengthFrames(), 6);
  EXPECT_EQ(ReadAll(w), Ramp(6));
  w.SeekFrame(0, 2);  // the end of the data, not of the file
  EXPECT_EQ(w.GetPosition(), 56);
  ASSERT_EQ(w.WriteHeader(), 44);
  w.Close();
  EXPECT_EQ(ReadFileBytes(path), before);  // the trailing chunk is intact
}

// TruncateFrames cuts the data after the frames asked, in place, and writes the sizes of the
// header anew, also in another program's layout; it never lengthens the file, and a file whose
// data other chunks follow is left as it is.
TEST_F(WaveFileTest, TruncateFramesCutsTheDataAndMendsTheHeader) {
  const std::string canonical = Write("cut.wav", WavBuilder().Format(1, 16, 8000).Data(Samples16(Ramp(10))).Build());
  const std::string layout =
      Write("layout.wav",
            WavBuilder().Format(1, 16, 8000, 18).Chunk("LIST", Bytes(9, 'x')).Data(Samples16(Ramp(10))).Build());
  for (const std::string& path : {canonical, layout}) {
    SCOPED_TRACE(path);
    {
      CWaveFile w;
      ASSERT_EQ(w.Open(path, OF_READWRITE), 1);
      const std::int64_t dataOffset = w.GetDataOffset();
      EXPECT_EQ(w.TruncateFrames(20), 1);
      EXPECT_EQ(FileSize(path), dataOffset + 20);
      EXPECT_EQ(w.TruncateFrames(6), 1);
      EXPECT_EQ(w.GetLengthFrames(), 6);
    }
    CWaveFile r;
    ASSERT_EQ(r.Open(path, OF_READ), 1);
    EXPECT_EQ(r.GetLengthFrames(), 6);
    EXPECT_EQ(ReadAll(r), Ramp(6));
    const Bytes bytes = ReadFileBytes(path);
    EXPECT_EQ(le::GetU32(bytes.data() + 4), bytes.size() - 8);
    EXPECT_EQ(le::GetU32(bytes.data() + r.GetDataOffset() - 4), 12u);
  }
  const Bytes list = {'I', 'N', 'A', 'M', 4, 0, 0, 0, 'a', 'b', 'c', 0};
  const std::string tail =
      Write("tail.wav", WavBuilder().Format(1, 16, 8000).Data(Samples16(Ramp(6))).Chunk("LIST", list).Build());
  const Bytes before = ReadFileBytes(tail);
  CWaveFile w;
  ASSERT_EQ(w.Open(tail, OF_READWRITE), 1);
  EXPECT_EQ(w.TruncateFrames(3), -1);
  w.Close();
  EXPECT_EQ(ReadFileBytes(tail), before);
  EXPECT_TRUE(user.Messages().empty());
}

TEST_F(WaveFileTest, UpdatingTheFormatOfAnotherProgramsLayoutKeepsItsChunks) {
  const std::string path = Write("layout.wav", WavBuilder()
                                                   .Format(1, 16, 8000, 18)
                                                   .Chunk("LIST", Bytes(9, 'x'))
                                                   .Data(Samples16(Ramp(4)))
                                                   .Build());
  {
    CWaveFile w;
    ASSERT_EQ(w.Open(path, OF_READWRITE), 1);
    WAVEFILEHEADER h;
    ASSERT_TRUE(w.GetHeader(&h));
    h.sampleRate = 11025;
    h.bytesPerSecond = 22050;
    w.SetHeader(h);
  }
  CWaveFile r;
  ASSERT_EQ(r.Open(path, OF_READ), 1);
  WAVEFILEHEADER h;
  r.GetHeader(&h);
  EXPECT_EQ(h.sampleRate, 11025u);
  EXPECT_EQ(r.GetDataOffset(), 12 + 26 + 18 + 8);  // fmt 8+18, LIST 8+9+pad, data head
  EXPECT_EQ(ReadAll(r), Ramp(4));
  const Bytes bytes = ReadFileBytes(path);
  EXPECT_EQ(Bytes(bytes.begin() + 46, bytes.begin() + 55), Bytes(9, 'x'));
}

TEST_F(WaveFileTest, DamagedHeadersAreRefused) {
  const Bytes data = Samples16(Ramp(4));
  struct Case {
    const char* name;
    Bytes file;
    const char* reason;
  } cases[] = {
      {"block align 0", WavBuilder().RawFormat(1, 1, 8000, 0, 16).Data(data).Build(),
       "block align 0 does not fit 1 channels of 16 bits"},
      {"block align not channels x bits / 8", WavBuilder().RawFormat(1, 2, 8000, 2, 16).Data(data).Build(),
       "block align 2 does not fit 2 channels of 16 bits"},
      {"fmt under 16 bytes", WavBuilder().Format(1, 16, 8000, 14).Data(data).Build(),
       "format chunk of 14 bytes: too short or cut off"},
      {"six channels", WavBuilder().RawFormat(1, 6, 8000, 12, 16).Data(data).Build(),
       "6 channels: Sonrest reads mono and stereo"},
      {"24 bits", WavBuilder().RawFormat(1, 1, 8000, 3, 24).Data(data).Build(),
       "24-bit samples: Sonrest reads 8- and 16-bit PCM"},
      {"no data chunk", WavBuilder().Format(1, 16, 8000).Build(), "no data chunk"},
      {"no fmt chunk", WavBuilder().Data(data).Build(), "no format chunk"},
      {"data chunk before the fmt chunk", WavBuilder().Data(data).Format(1, 16, 8000).Build(),
       "the data chunk comes before the format chunk: Sonrest reads files whose format comes first"},
      {"RIFX", Bytes{'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'},
       "a big-endian RIFX file: Sonrest reads little-endian RIFF files"},
      {"RF64", Bytes{'R', 'F', '6', '4', 0xFF, 0xFF, 0xFF, 0xFF, 'W', 'A', 'V', 'E'},
       "an RF64 file: Sonrest reads RIFF files"},
      {"not WAVE", Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' '}, "not a RIFF WAVE file"},
      {"empty file", Bytes{}, "not a RIFF WAVE file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    user.Clear();
    CWaveFile w;
    const std::string path = Write("bad.wav", c.file);
    EXPECT_EQ(w.Open(path, OF_READ), 0);
    ASSERT_EQ(user.Messages().size(), 1u);
    EXPECT_EQ(user.Messages()[0].text, std::string(kBadHeader) + "\n" + path + ": " + c.reason);
    EXPECT_EQ(w.GetRefusal(), c.reason);
    WAVEFILEHEADER h;
    std::int16_t buf[8];
    EXPECT_EQ(w.GetHeader(&h), 0);
    EXPECT_EQ(w.GetLengthFrames(), 0);
    EXPECT_EQ(w.ReadFrames(buf, 2), -1);
    EXPECT_EQ(w.WriteFrames(buf, 2), 0);
    EXPECT_EQ(w.SeekFrame(1, 0), -1);
    EXPECT_TRUE(w.IsHandleOpen());  // stays open, as callers expect
  }
  g_showFileErrors = 0;
  user.Clear();
  CWaveFile quiet;
  EXPECT_EQ(quiet.Open(Write("bad.wav", Bytes{}), OF_READ), 0);
  EXPECT_TRUE(user.Messages().empty());
}

namespace {

// The 40-byte "fmt " body of an extensible file: mono, 8,000 Hz, the given container and
// valid bits, and sub-format GUID whose first byte is subFormat (1 PCM, 3 float); cut to
// its first `keep` bytes.
Bytes ExtensibleFormat(std::uint16_t bits, std::uint16_t validBits, std::uint8_t subFormat, std::size_t keep = 40) {
  Bytes b(40, 0);
  le::PutU16(b.data(), 0xFFFE);
  le::PutU16(b.data() + 2, 1);
  le::PutU32(b.data() + 4, 8000);
  le::PutU32(b.data() + 8, 8000u * bits / 8);
  le::PutU16(b.data() + 12, static_cast<std::uint16_t>(bits / 8));
  le::PutU16(b.data() + 14, bits);
  le::PutU16(b.data() + 16, 22);
  le::PutU16(b.data() + 18, validBits);
  le::PutU32(b.data() + 20, 4);  // front centre
  const Bytes guid = {subFormat, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
  std::copy(guid.begin(), guid.end(), b.begin() + 24);
  b.resize(keep);
  return b;
}

}  // namespace

// Files of other programs: only PCM at a usable rate opens, every other format tag,
// sub-format and rate is refused with its reason.
TEST_F(WaveFileTest, OnlyPcmAtAUsableRateIsAccepted) {
  const Bytes data = Samples16(Ramp(10));
  struct Case {
    const char* name;
    Bytes file;
    const char* reason;  // empty: accepted with 10 frames
  } cases[] = {
      {"tag 1", WavBuilder().RawFormat(1, 1, 8000, 2, 16).Data(data).Build(), ""},
      {"tag 3, 16 bits", WavBuilder().RawFormat(3, 1, 8000, 2, 16).Data(data).Build(),
       "format tag 3 (IEEE float): Sonrest reads PCM"},
      {"tag 6", WavBuilder().RawFormat(6, 1, 8000, 1, 8).Data(data).Build(), "format tag 6 (A-law): Sonrest reads PCM"},
      {"tag 7", WavBuilder().RawFormat(7, 1, 8000, 1, 8).Data(data).Build(), "format tag 7 (mu-law): Sonrest reads PCM"},
      {"tag 0x55", WavBuilder().RawFormat(0x55, 1, 8000, 2, 16).Data(data).Build(),
       "format tag 85 (MP3): Sonrest reads PCM"},
      {"tag 0x1234", WavBuilder().RawFormat(0x1234, 1, 8000, 2, 16).Data(data).Build(),
       "format tag 4660: Sonrest reads PCM"},
      {"extensible PCM 16 of 16", WavBuilder().Chunk("fmt ", ExtensibleFormat(16, 16, 1)).Data(data).Build(), ""},
      {"extensible PCM 12 of 16", WavBuilder().Chunk("fmt ", ExtensibleFormat(16, 12, 1)).Data(data).Build(),
       "extensible format with 12 valid bits in 16-bit samples"},
      {"extensible PCM 24 of 16", WavBuilder().Chunk("fmt ", ExtensibleFormat(16, 24, 1)).Data(data).Build(),
       "extensible format with 24 valid bits in 16-bit samples"},
      {"extensible PCM 24 of 24", WavBuilder().Chunk("fmt ", ExtensibleFormat(24, 24, 1)).Data(data).Build(),
       "24-bit samples: Sonrest reads 8- and 16-bit PCM"},
      {"extensible float", WavBuilder().Chunk("fmt ", ExtensibleFormat(16, 16, 3)).Data(data).Build(),
       "extensible format whose sub-format is not PCM"},
      {"extensible unknown GUID", WavBuilder().Chunk("fmt ", ExtensibleFormat(16, 16, 0x77)).Data(data).Build(),
       "extensible format whose sub-format is not PCM"},
      {"extensible chunk of 18 bytes",
       WavBuilder().Chunk("fmt ", ExtensibleFormat(16, 16, 1, 18)).Data(data).Build(),
       "format chunk of 18 bytes: too short or cut off"},
      {"rate 0", WavBuilder().RawFormat(1, 1, 0, 2, 16).Data(data).Build(), "sample rate 0"},
      {"rate 1", WavBuilder().RawFormat(1, 1, 1, 2, 16).Data(data).Build(), ""},
      {"rate 8000", WavBuilder().RawFormat(1, 1, 8000, 2, 16).Data(data).Build(), ""},
      {"rate 4294967295", WavBuilder().RawFormat(1, 1, 4294967295u, 2, 16).Data(data).Build(),
       "sample rate 4294967295 Hz: too high"},
      {"rate 2^30 in stereo", WavBuilder().RawFormat(1, 2, 1u << 30, 4, 16).Data(data).Build(),
       "sample rate 1073741824 Hz: too high"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    user.Clear();
    CWaveFile w;
    const std::string path = Write("other.wav", c.file);
    const bool accept = std::string(c.reason).empty();
    EXPECT_EQ(w.Open(path, OF_READWRITE), accept ? 1 : 0);
    EXPECT_EQ(w.GetRefusal(), c.reason);
    if (accept) {
      EXPECT_TRUE(user.Messages().empty());
      WAVEFILEHEADER h;
      ASSERT_EQ(w.GetHeader(&h), 1);
      EXPECT_EQ(h.formatTag, 1);  // extensible PCM is plain PCM to every caller
      EXPECT_EQ(w.GetLengthFrames(), 10);
      EXPECT_EQ(ReadAll(w), Ramp(10));
    } else {
      ASSERT_EQ(user.Messages().size(), 1u);
      EXPECT_EQ(user.Messages()[0].text, std::string(kBadHeader) + "\n" + path + ": " + c.reason);
      EXPECT_EQ(w.GetLengthFrames(), 0);
    }
    w.Close();
    EXPECT_EQ(ReadFileBytes(path), c.file);  // opening changes nothing
  }
}

// Writing frames into an extensible PCM file updates its sizes and keeps its own tag.
TEST_F(WaveFileTest, AnExtensiblePcmFileKeepsItsTagWhenWritten) {
  const Bytes fmt = ExtensibleFormat(16, 16, 1);
  const std::string path = Write("ext.wav", WavBuilder().Chunk("fmt ", fmt).Data(Samples16(Ramp(4))).Build());
  CWaveFile w;
  ASSERT_EQ(w.Open(path, OF_READWRITE), 1);
  w.SeekFrame(0, 2);
  const std::vector<std::int16_t> more = {7, 8};
  ASSERT_EQ(w.WriteFrames(more.data(), 2), 2);
  ASSERT_EQ(w.WriteHeader(), 44);
  w.Close();
  const Bytes bytes = ReadFileBytes(path);
  EXPECT_EQ(Bytes(bytes.begin() + 20, bytes.begin() + 60), fmt);
  EXPECT_EQ(le::GetU32(bytes.data() + 64), 12u);
  CWaveFile again;
  ASSERT_EQ(again.Open(path, OF_READ), 1);
  EXPECT_EQ(again.GetLengthFrames(), 6);
}

// A data chunk declaring 0 bytes: empty when a known metadata chunk that fits in the file
// follows it, whatever comes after that; otherwise what follows are samples of a file
// never closed.
TEST_F(WaveFileTest, AZeroSizeDataChunkIsEmptyBeforeMetadata) {
  const Bytes list = {'L', 'I', 'S', 'T', 12, 0, 0, 0, 'I', 'N', 'F', 'O', 'I', 'S', 'F', 'T', 0, 0, 0, 0};
  Bytes chunkLike = {'a', 'b', 'c', 'd', 4, 0, 0, 0};  // samples that look like a chunk head
  const Bytes tail = Samples16(Ramp(6));
  chunkLike.insert(chunkLike.end(), tail.begin(), tail.end());
  Bytes listThenSamples = list;
  listThenSamples.insert(listThenSamples.end(), tail.begin(), tail.end());
  Bytes listOdd(list.begin(), list.end() - 1);
  listOdd[4] = 11;  // an odd size, and the file ends without the pad byte
  Bytes listPastTheEnd = list;
  listPastTheEnd[4] = 13;  // one byte more than the file holds: not a chunk
  Bytes listOddPadded = list;
  listOddPadded[4] = 11;  // an odd size whose pad byte ends the file
  const Bytes cue = {'c', 'u', 'e', ' ', 4, 0, 0, 0, 0, 0, 0, 0};
  struct Case {
    const char* name;
    Bytes after;
    std::int64_t frames;
  } cases[] = {
      {"a LIST chunk ending at the file's end", list, 0},
      {"samples that look like a chunk head", chunkLike, 10},
      {"a LIST chunk followed by more bytes", listThenSamples, 0},
      {"a LIST chunk without its pad byte", listOdd, 0},
      {"a LIST head whose size runs past the file", listPastTheEnd, 10},
      {"nothing: at the end of the file", Bytes{}, 0},
      // Samples of an unfinished file, then metadata that end the file: the samples end
      // where the metadata begin.
      {"samples, then a LIST chunk ending the file", Join({tail, list}), 6},
      {"samples, then a LIST and a cue chunk ending the file", Join({tail, list, cue}), 6},
      {"samples, then an odd LIST chunk and its pad byte", Join({tail, listOddPadded}), 6},
      {"samples, then a LIST chunk and one byte more", Join({tail, list, Bytes{0}}), 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Write("zero.wav", WavBuilder().Format(1, 16, 8000).Data(c.after, 0).Build());
    CWaveFile w;
    ASSERT_EQ(w.Open(path, OF_READ), 1);
    EXPECT_EQ(w.GetLengthFrames(), c.frames);
    std::int16_t buf[32];
    w.SeekFrame(0, 0);
    EXPECT_EQ(w.ReadFrames(buf, 32), c.frames);
  }
}

// The header of a recording that was never finished (a data size of 0), its samples, then
// thousands of small metadata chunks closing the file: the samples end where the chunks begin.
TEST_F(WaveFileTest, UnfinishedSamplesEndBeforeThousandsOfMetadataChunks) {
  constexpr int kFrames = 3000;
  std::vector<Bytes> parts = {Samples16(Ramp(kFrames, 7))};
  for (int i = 0; i < 4000; ++i) {
    switch (i % 4) {
      case 0:
        parts.push_back(ChunkBytes("JUNK", 0));
        break;
      case 1:
        parts.push_back(ChunkBytes("PAD ", 3, true));
        break;
      case 2:
        parts.push_back(ChunkBytes("junk", 1));
        break;  // odd, without its pad byte
      default:
        parts.push_back(ChunkBytes("FLLR", 12));
        break;
    }
  }
  parts.push_back(ChunkBytes("LIST", 12));
  const std::string path =
      Write("unfinished.wav", WavBuilder().Format(1, 16, 8000).Data(Join(parts), 0).Build());
  CWaveFile w;
  ASSERT_EQ(w.Open(path, OF_READ), 1);
  EXPECT_EQ(w.GetLengthFrames(), kFrames);
  const std::vector<std::int16_t> read = ReadAll(w);
  ASSERT_EQ(read.size(), static_cast<std::size_t>(kFrames));
  EXPECT_EQ(read.back(), (kFrames - 1) * 7);
}

// Which chunks in front of a LIST that ends an unfinished file count as metadata: each one
// that ends where the next begins (exactly, or with the pad byte of an odd size), taking the
// earliest head that ends there, within the file's last MiB.
TEST_F(WaveFileTest, TheMetadataRunBeforeAClosingListStartsAtItsEarliestHead) {
  const Bytes samples = NoHeadBytes(100);
  const Bytes list = ChunkBytes("LIST", 12);
  // Samples whose bytes from 60 on read as a JUNK head reaching past the real JUNK chunk
  // after them, to where the LIST begins.
  Bytes headInSamples = samples;
  le::Writer(headInSamples.data() + 60, 8).Text("JUNK", 4).U32(100 - 60 - 8 + 8);
  // A LIST of labels: its sub-chunks are metadata too and the last ends with it.
  Bytes labels = ChunkBytes("LIST", 4 + 12 + 12);
  labels.resize(8);
  labels = Join({labels, {'a', 'd', 't', 'l'}, ChunkBytes("labl", 4), ChunkBytes("note", 4)});
  // A JUNK chunk whose head is the first byte of the last MiB, and one a byte longer whose
  // head lies before it.
  constexpr std::uint32_t kTail = 1u << 20;
  const Bytes atTheTail = ChunkBytes("JUNK", kTail - 8 - static_cast<std::uint32_t>(list.size()));
  const Bytes beforeTheTail = ChunkBytes("JUNK", kTail - 8 - static_cast<std::uint32_t>(list.size()) + 1);
  struct Case {
    const char* name;
    Bytes after;
    std::int64_t frames;
  } cases[] = {
      {"JUNK chunks",
       Join({samples, ChunkBytes("JUNK", 0), ChunkBytes("JUNK", 6), ChunkBytes("cue ", 4), list}), 100},
      {"an odd chunk and its pad byte", Join({samples, ChunkBytes("JUNK", 5, true), list}), 100},
      {"an odd chunk without its pad byte", Join({samples, ChunkBytes("JUNK", 5), list}), 100},
      {"a chunk of no known kind between",
       Join({samples, ChunkBytes("JUNK", 0), ChunkBytes("abcd", 4), list}), 100 + 8 + 12},
      {"a chunk whose size stops short of the LIST",
       Join({samples, ChunkBytes("JUNK", 0), ChunkBytes("JUNK", 4), Bytes{0, 0}, list}), 100 + 8 + 12 + 2},
      {"a LIST of labels whose last sub-chunk ends the file", Join({samples, ChunkBytes("JUNK", 0), labels}),
       100},
      {"samples that read as a head reaching the LIST", Join({headInSamples, ChunkBytes("JUNK", 0), list}),
       60},
      {"a chunk whose head starts the last MiB", Join({samples, atTheTail, list}), 100},
      {"a chunk whose head lies before the last MiB", Join({samples, beforeTheTail, list}),
       100 + static_cast<std::int64_t>(beforeTheTail.size())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path =
        Write("unfinished.wav", WavBuilder().Format(1, 8, 8000).Data(c.after, 0).Build());
    CWaveFile w;
    ASSERT_EQ(w.Open(path, OF_READ), 1);
    EXPECT_EQ(w.GetLengthFrames(), c.frames);
    EXPECT_EQ(static_cast<std::int64_t>(ReadAll(w).size()), c.frames);
  }
}

// The pad byte after data of an odd size is no sample when nothing else follows; declared
// sizes that cannot be right (0, past the end) and bytes that are no chunk still let the
// data run to the end of the file.
TEST_F(WaveFileTest, AnOddDataSizeEndsBeforeItsPadByte) {
  const Bytes samples = {10, 200, 30, 220, 50};
  auto body = [&](std::initializer_list<std::uint8_t> more) {
    Bytes all = samples;
    all.insert(all.end(), more);
    return all;
  };
  const Bytes list = {'L', 'I', 'S', 'T', 4, 0, 0, 0, 'I', 'N', 'F', 'O'};
  Bytes padThenList = body({0});
  padThenList.insert(padThenList.end(), list.begin(), list.end());
  struct Case {
    const char* name;
    Bytes after;  // everything after the data chunk head
    std::int64_t declared;
    std::int64_t frames;
  } cases[] = {
      {"its pad byte", body({0}), 5, 5},
      {"its pad byte, then a LIST chunk", padThenList, 5, 5},
      {"its pad byte and two bytes that are no chunk", body({0, 9, 9}), 5, 8},
      {"a declared size of 0", body({0}), 0, 6},
      {"a declared size past the end", body({0}), 7, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path =
        Write("odd.wav", WavBuilder().Format(1, 8, 8000).Data(c.after, c.declared).Build());
    CWaveFile w;
    ASSERT_EQ(w.Open(path, OF_READ), 1);
    EXPECT_EQ(w.GetLengthFrames(), c.frames);
    const std::vector<std::int16_t> read = ReadAll(w);
    ASSERT_EQ(static_cast<std::int64_t>(read.size()), c.frames);
    for (std::size_t i = 0; i < samples.size(); ++i) EXPECT_EQ(read[i], (samples[i] - 128) * 256) << i;
  }

  // A frame appended to such a file takes the pad byte's place; the sizes follow.
  const std::string path = Write("odd.wav", WavBuilder().Format(1, 8, 8000).Data(samples).Build());
  {
    CWaveFile w;
    ASSERT_EQ(w.Open(path, OF_READWRITE), 1);
    w.SeekFrame(0, 2);
    const std::int16_t one = 0;
    ASSERT_EQ(w.WriteFrames(&one, 1), 1);
    ASSERT_EQ(w.WriteHeader(), 44);
  }
  const Bytes bytes = ReadFileBytes(path);
  ASSERT_EQ(bytes.size(), 50u);
  EXPECT_EQ(le::GetU32(bytes.data() + 4), 42u);
  EXPECT_EQ(le::GetU32(bytes.data() + 40), 6u);
  EXPECT_EQ(Bytes(bytes.begin() + 44, bytes.end()), (Bytes{10, 200, 30, 220, 50, 128}));
}

TEST_F(WaveFileTest, EightBitSamplesAreExpandedToSixteenBits) {
  const std::string path = Write("8000-1-8.wav", WavBuilder().Format(1, 8, 8000).Data(Bytes{0, 128, 255, 1}).Build());
  CWaveFile w;
  ASSERT_EQ(w.Open(path, OF_READWRITE), 1);
  EXPECT_EQ(w.GetFrameSize(), 2);
  EXPECT_EQ(ReadAll(w), (std::vector<std::int16_t>{-32768, 0, 32512, -32512}));

  const std::vector<std::int16_t> out = {-1, -256, 32767, -32768};
  w.SeekFrame(0, 0);
  ASSERT_EQ(w.WriteFrames(out.data(), 4), 4);
  w.Close();
  const Bytes bytes = ReadFileBytes(path);
  EXPECT_EQ(Bytes(bytes.begin() + 44, bytes.end()), (Bytes{128, 127, 255, 0}));
}

TEST_F(WaveFileTest, EightBitStereoFrameSizesAndRawBytesWithExpansionOff) {
  CWaveFile w;
  ASSERT_EQ(w.Open(Write("8000-2-8.wav", WavBuilder().Format(2, 8, 8000).Data(Bytes{10, 20, 30, 40}).Build()), OF_READ), 1);
  EXPECT_EQ(w.GetFrameSize(), 4);
  EXPECT_EQ(w.SetExpand8Bit(0), 1);
  EXPECT_EQ(w.GetFrameSize(), 2);
  std::uint8_t raw[4];
  w.SeekFrame(0, 0);
  EXPECT_EQ(w.ReadFrames(raw, 2), 2);
  EXPECT_EQ(Bytes(raw, raw + 4), (Bytes{10, 20, 30, 40}));
}

// Burnlet expands 8-bit data as Sonrest does (its CD conversion reads them as 16-bit
// samples); its players switch expansion off and get the bytes as stored.
TEST_F(WaveFileTest, BurnletExpandsEightBitDataUnlessSwitchedOff) {
  SetFileFlavor(FileFlavor::Burnlet);
  CWaveFile w;
  ASSERT_EQ(w.Open(Write("b.wav", WavBuilder().Format(2, 8, 8000).Data(Bytes{0, 128, 255, 40}).Build()), OF_READ), 1);
  EXPECT_EQ(w.GetFrameSize(), 4);
  std::int16_t samples[4];
  EXPECT_EQ(w.ReadFrames(samples, 2), 2);
  EXPECT_EQ(std::vector<std::int16_t>(samples, samples + 4), (std::vector<std::int16_t>{-32768, 0, 32512, -22528}));
  EXPECT_EQ(w.SetExpand8Bit(0), 1);
  EXPECT_EQ(w.GetFrameSize(), 2);
  std::uint8_t raw[4];
  w.SeekFrame(0, 0);
  EXPECT_EQ(w.ReadFrames(raw, 2), 2);
  EXPECT_EQ(Bytes(raw, raw + 4), (Bytes{0, 128, 255, 40}));
}

TEST_F(WaveFileTest, SeekFrameCountsFromTheDataOffsetInTheFilesBlockAlign) {
  // Data at 58 (a 14-byte chunk before it), block align 4.
  CWaveFile w;
  ASSERT_EQ(w.Open(Write("s.wav", WavBuilder().Format(2, 16, 8000).Chunk("pad ", Bytes(6, 0)).Data(Samples16(Ramp(40))).Build()), OF_READ), 1);
  ASSERT_EQ(w.GetDataOffset(), 58);
  EXPECT_EQ(w.SeekFrame(10, 0), 98);
  EXPECT_EQ(w.SeekFrame(-2, 1), 90);
  EXPECT_EQ(w.SeekFrame(-1, 2), 134);
  EXPECT_EQ(w.GetDurationSeconds(), 0);
}

TEST_F(WaveFileTest, RawFilesHaveNoHeaderOnDisk) {
  WAVEFILEHEADER fmt;
  fmt.channels = 2;
  fmt.blockAlign = 4;
  const std::string path = Write("x.raw", Samples16(Ramp(10)));  // 5 frames of 4 bytes, odd extra bytes none
  CWaveFile w;
  ASSERT_EQ(w.OpenWithFormat(path, OF_READWRITE, &fmt), 1);
  EXPECT_TRUE(w.IsRaw());
  EXPECT_EQ(w.GetLengthFrames(), 5);
  EXPECT_EQ(w.WriteHeader(), 1);
  w.SetHeader(fmt);
  EXPECT_EQ(ReadAll(w), Ramp(10));
  w.Close();
  EXPECT_EQ(ReadFileBytes(path), Samples16(Ramp(10)));

  fmt.blockAlign = 0;  // an impossible format is refused, not divided by
  CWaveFile bad;
  EXPECT_EQ(bad.OpenWithFormat(path, OF_READ, &fmt), 0);
}

// A caller's header whose block align does not fit its channels and bits is kept, but no
// frame operation sizes anything by it: with a block align of 1 for 8-bit stereo, reads
// would widen two samples per byte read past the caller's buffer.
TEST_F(WaveFileTest, FrameOperationsRefuseAnImpossibleHeaderSetByACaller) {
  const std::string path = Write("ok.wav", WavBuilder().Format(2, 8, 8000).Data(Bytes(40, 100)).Build());
  CWaveFile w;
  ASSERT_EQ(w.Open(path, OF_READWRITE), 1);
  WAVEFILEHEADER h;
  ASSERT_TRUE(w.GetHeader(&h));
  for (const std::uint16_t align : {0, 1, 3}) {
    SCOPED_TRACE(align);
    h.blockAlign = align;
    w.SetHeader(h);
    std::vector<std::int16_t> buf(64, 7);
    std::vector<std::int16_t> lo(8), hi(8);
    EXPECT_EQ(w.GetLengthFrames(), 0);
    EXPECT_EQ(w.SeekFrame(0, 0), -1);
    EXPECT_EQ(w.ReadFrames(buf.data(), 10), -1);
    EXPECT_EQ(w.WriteFrames(buf.data(), 10), 0);
    EXPECT_EQ(w.WriteSilence(10), 0);
    EXPECT_EQ(w.ReadEnvelope(0, 4, 2, lo.data(), hi.data(), 0), -1);
    EXPECT_EQ(buf, std::vector<std::int16_t>(64, 7));
  }
}

TEST_F(WaveFileTest, EnvelopeColumnsHoldTheMinimumAndMaximumOfEveryFrame) {
  // 3 columns of 100 mono frames; each column's extreme values sit on its first and last frame.
  std::vector<std::int16_t> s(300, 0);
  for (int c = 0; c < 3; ++c) {
    s[static_cast<std::size_t>(c * 100)] = static_cast<std::int16_t>(-1000 - c);
    s[static_cast<std::size_t>(c * 100 + 99)] = static_cast<std::int16_t>(1000 + c);
  }
  CWaveFile w;
  ASSERT_EQ(w.Open(Write("env.wav", WavBuilder().Format(1, 16, 8000).Data(Samples16(s)).Build()), OF_READ), 1);
  std::int16_t lo[3], hi[3];
  ASSERT_EQ(w.ReadEnvelope(0, 3, 100, lo, hi, 0), 3);
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(lo[c], -1000 - c);
    EXPECT_EQ(hi[c], 1000 + c);
  }
  // Sparse: only the first 40 frames of each column count.
  ASSERT_EQ(w.ReadEnvelope(0, 3, 100, lo, hi, 1), 3);
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(lo[c], -1000 - c);
    EXPECT_EQ(hi[c], 0);
  }
}

TEST_F(WaveFileTest, SparseEnvelopeOfNarrowColumnsStaysInItsColumns) {
  // Stereo, 10 frames per column (fewer than the 40 a sparse column reads): each column
  // must see exactly its own frames, and nothing may be read outside the work block.
  std::vector<std::int16_t> s;
  for (int f = 0; f < 60; ++f) {
    s.push_back(static_cast<std::int16_t>(f));
    s.push_back(static_cast<std::int16_t>(-f));
  }
  CWaveFile w;
  ASSERT_EQ(w.Open(Write("narrow.wav", WavBuilder().Format(2, 16, 8000).Data(Samples16(s)).Build()), OF_READ), 1);
  std::int16_t lo[12], hi[12];
  ASSERT_EQ(w.ReadEnvelope(0, 6, 10, lo, hi, 1), 6);
  for (int c = 0; c < 6; ++c) {
    EXPECT_EQ(lo[2 * c], 10 * c);
    EXPECT_EQ(hi[2 * c], 10 * c + 9);
    EXPECT_EQ(lo[2 * c + 1], -(10 * c + 9));
    EXPECT_EQ(hi[2 * c + 1], -10 * c);
  }
}

TEST_F(WaveFileTest, EnvelopeOfEightBitDataWithExpansionOffIsInBytes) {
  CWaveFile w;
  ASSERT_EQ(w.Open(Write("e8.wav", WavBuilder().Format(1, 8, 8000).Data(Bytes{5, 200, 100, 7}).Build()), OF_READ), 1);
  w.SetExpand8Bit(0);
  std::uint8_t lo[2], hi[2];
  ASSERT_EQ(w.ReadEnvelope(0, 2, 2, lo, hi, 0), 2);
  EXPECT_EQ((Bytes{lo[0], hi[0], lo[1], hi[1]}), (Bytes{5, 200, 7, 100}));
  std::uint8_t one[4];
  EXPECT_EQ(w.ReadEnvelope(1, 3, 1, one, nullptr, 0), 3);  // one frame per column: straight copy
  EXPECT_EQ(Bytes(one, one + 3), (Bytes{200, 100, 7}));
}

TEST_F(WaveFileTest, SilenceIsZeroOrMidScale) {
  struct Case {
    int bits;
    int expand;
    std::uint8_t silence;
  } cases[] = {{16, 1, 0}, {8, 1, 128}, {8, 0, 128}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits * 10 + c.expand);
    const std::string path = dir.File("silence.wav");
    CWaveFile w;
    ASSERT_TRUE(w.Open(path, OF_CREATE | OF_READWRITE));
    WAVEFILEHEADER h;
    h.bitsPerSample = static_cast<std::uint16_t>(c.bits);
    h.blockAlign = static_cast<std::uint16_t>(c.bits / 8);
    w.SetHeader(h);
    w.SetExpand8Bit(c.expand);
    EXPECT_EQ(w.WriteSilence(5000), 5000);
    EXPECT_EQ(w.WriteSilence(0), 0);
    w.WriteHeader();
    w.Close();
    const Bytes bytes = ReadFileBytes(path);
    ASSERT_EQ(bytes.size(), 44u + 5000u * static_cast<unsigned>(c.bits / 8));
    EXPECT_TRUE(std::all_of(bytes.begin() + 44, bytes.end(), [&](std::uint8_t b) { return b == c.silence; }));
  }
}

TEST_F(WaveFileTest, RecreateEmptiesTheFileAndKeepsItsFormat) {
  CWaveFile w;
  ASSERT_EQ(w.Open(Write("r.wav", WavBuilder().Format(2, 16, 48000).Data(Samples16(Ramp(8))).Build()), OF_READWRITE), 1);
  ASSERT_EQ(w.Recreate(), 1);
  EXPECT_EQ(w.GetLengthFrames(), 0);
  WAVEFILEHEADER h;
  ASSERT_TRUE(w.GetHeader(&h));
  EXPECT_EQ(h.channels, 2);
  EXPECT_EQ(h.sampleRate, 48000u);
  EXPECT_EQ(FileSize(w.GetFileName()), 44);
}

TEST_F(WaveFileTest, TemporarySoundfilesAreNewWavFiles) {
  const char* saved = getenv("TMPDIR");
  const std::string keep = saved ? saved : "";
  setenv("TMPDIR", dir.Path().c_str(), 1);
  CWaveFile a;
  const int ok = a.OpenTemp();
  if (saved) setenv("TMPDIR", keep.c_str(), 1); else unsetenv("TMPDIR");
  ASSERT_EQ(ok, 1);
  const std::string name = a.GetFileName();
  EXPECT_EQ(name.rfind(dir.Path() + "/rubo", 0), 0u);
  EXPECT_EQ(name.substr(name.size() - 4), ".wav");
  EXPECT_EQ(FileSize(name), 44);
  a.CloseAndDelete();
  EXPECT_FALSE(plat::PathExists(name));
}

// A temporary soundfile or detection file whose header cannot be written (the disk takes no
// more than a part of it) is not opened, and is not left in the temporary folder either.
TEST_F(WaveFileTest, ATemporaryFileWhoseHeaderCannotBeWrittenIsNotLeftBehind) {
  const char* saved = getenv("TMPDIR");
  const std::string keep = saved ? saved : "";
  setenv("TMPDIR", dir.Path().c_str(), 1);
  g_showFileErrors = 0;
  CWaveFile wave;
  CDetFile det;
  int waveOpened;
  int detOpened;
  {
    testing_support::FileSizeLimit full(30);
    waveOpened = wave.OpenTemp();
    detOpened = det.OpenTemp();
  }
  if (saved) setenv("TMPDIR", keep.c_str(), 1); else unsetenv("TMPDIR");
  EXPECT_EQ(waveOpened, 0);
  EXPECT_EQ(detOpened, 0);
  EXPECT_TRUE(testing_support::FolderListing(dir.Path()).empty());
}

// How far the frames written reach, for an edit in place that stopped part way: every frame a
// write changed counts, one written in part too (the file-size limit inside it), and a header
// write does not; a write that the limit refuses from its first byte on reaches nothing.
TEST_F(WaveFileTest, TheWriteReachCountsEveryFrameAWriteChanged) {
  // 100 stereo frames of 16 bits behind the canonical header.
  const std::string path =
      Write("r.wav", testing_support::WavBuilder().Format(2, 16, 22050).Data(Bytes(400, 7)).Build());
  CWaveFile w;
  ASSERT_TRUE(w.Open(path, OF_READWRITE));
  EXPECT_EQ(w.GetWriteReach(), -1);
  w.WriteHeader();
  EXPECT_EQ(w.GetWriteReach(), -1);
  const std::vector<std::int16_t> zeros(80, 0);
  w.SeekFrame(10, 0);
  ASSERT_EQ(w.WriteFrames(zeros.data(), 5), 5);
  EXPECT_EQ(w.GetWriteReach(), 15);
  w.SeekFrame(2, 0);
  ASSERT_EQ(w.WriteFrames(zeros.data(), 1), 1);
  EXPECT_EQ(w.GetWriteReach(), 15);
  std::int32_t shortWrite;
  std::int64_t reach;
  {
    // Two bytes of frame 50 fit.
    testing_support::FileSizeLimit full(44 + 4 * 50 + 2);
    w.SeekFrame(40, 0);
    shortWrite = w.WriteFrames(zeros.data(), 20);
    reach = w.GetWriteReach();
  }
  EXPECT_EQ(shortWrite, 10);
  EXPECT_EQ(reach, 51);
  CWaveFile again;
  ASSERT_TRUE(again.Open(path, OF_READWRITE));
  {
    testing_support::FileSizeLimit full(44 + 4 * 50);
    again.SeekFrame(60, 0);
    shortWrite = again.WriteFrames(zeros.data(), 10);
    reach = again.GetWriteReach();
  }
  EXPECT_EQ(shortWrite, -1);
  EXPECT_EQ(reach, -1);
}

TEST_F(WaveFileTest, BurnletWritesTheHeaderSizesAsTheyStand) {
  SetFileFlavor(FileFlavor::Burnlet);
  const std::string path = dir.File("b.wav");
  CWaveFile w;
  ASSERT_TRUE(w.Open(path, OF_CREATE | OF_READWRITE));
  const std::vector<std::int16_t> s = Ramp(4);
  w.WriteFrames(s.data(), 4);
  w.WriteHeader();
  EXPECT_EQ(le::GetU32(ReadFileBytes(path).data() + 40), 0u);
  SetFileFlavor(FileFlavor::Sonrest);
  w.WriteHeader();
  EXPECT_EQ(le::GetU32(ReadFileBytes(path).data() + 40), 8u);
}
