#include "storage/WaveFile.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/ByteCodec.h"
#include "platform/StringTable.h"
#include "platform/UserServices.h"
#include "storage/PathUtil.h"
#include "storage/WaveSummary.h"

namespace {

constexpr unsigned kMsgBadHeader = 5086;
constexpr unsigned kMsgPathReason = 5430;
constexpr unsigned kMsgBits = 5431;
constexpr unsigned kMsgNamedTag = 5432;
constexpr unsigned kMsgTag = 5433;
constexpr unsigned kMsgExtensibleSubFormat = 5434;
constexpr unsigned kMsgExtensibleValidBits = 5435;
constexpr unsigned kMsgChannels = 5436;
constexpr unsigned kMsgBlockAlign = 5437;
constexpr unsigned kMsgRateZero = 5438;
constexpr unsigned kMsgRateTooHigh = 5439;
constexpr unsigned kMsgRf64 = 5440;
constexpr unsigned kMsgRifx = 5441;
constexpr unsigned kMsgNotWave = 5442;
constexpr unsigned kMsgNoFormat = 5443;
constexpr unsigned kMsgShortFormat = 5444;
constexpr unsigned kMsgNoData = 5445;
constexpr unsigned kMsgDataBeforeFormat = 5542;
constexpr std::int32_t kEnvelopeSparseFrames = 40;

constexpr std::uint16_t kTagPcm = 1;
constexpr std::uint16_t kTagExtensible = 0xFFFE;
constexpr std::uint32_t kExtensibleFormatSize = 40;
// The sub-format GUID of extensible PCM, as stored.
constexpr std::uint8_t kPcmSubFormat[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                            0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// Names of the format tags other programs write most, for the refusal's reason.
unsigned TagNameId(std::uint16_t tag) {
  switch (tag) {
    case 2: return 5461;     // ADPCM
    case 3: return 5462;     // IEEE float
    case 6: return 5463;     // A-law
    case 7: return 5464;     // mu-law
    case 0x11: return 5465;  // IMA ADPCM
    case 0x50: return 5466;  // MPEG
    case 0x55: return 5467;  // MP3
    default: return 0;
  }
}

// Chunks that other programs put after the samples: information lists, tags, cue points,
// broadcast and loop data, padding.
bool IsMetadataTag(const std::uint8_t* p) {
  static const char* const kTags[] = {"LIST", "id3 ", "ID3 ", "bext", "cue ", "JUNK", "junk", "PAD ",
                                      "fact", "smpl", "inst", "acid", "iXML", "_PMX", "DISP", "cart",
                                      "FLLR", "labl", "note", "ltxt", "plst", "umid", "axml"};
  return std::any_of(std::begin(kTags), std::end(kTags), [p](const char* t) { return std::memcmp(p, t, 4) == 0; });
}

bool TagIs(const std::uint8_t* p, const char* tag) { return std::memcmp(p, tag, 4) == 0; }

bool PlausibleChunkTag(const std::uint8_t* p) {
  return std::all_of(p, p + 4, [](std::uint8_t c) { return c >= 0x20 && c <= 0x7E; });
}

std::uint32_t ClampU32(std::int64_t v) {
  if (v < 0) return 0;
  return v > 0xFFFFFFFFll ? 0xFFFFFFFFu : static_cast<std::uint32_t>(v);
}

}  // namespace

void WAVEFILEHEADER::EncodeFormat(std::uint8_t out[16]) const {
  le::Writer w(out, 16);
  w.U16(formatTag).U16(channels).U32(sampleRate).U32(bytesPerSecond).U16(blockAlign).U16(bitsPerSample);
}

void WAVEFILEHEADER::DecodeFormat(const std::uint8_t in[16]) {
  le::Reader r(in, 16);
  formatTag = r.U16();
  channels = r.U16();
  sampleRate = r.U32();
  bytesPerSecond = r.U32();
  blockAlign = r.U16();
  bitsPerSample = r.U16();
}

void WAVEFILEHEADER::Encode(std::uint8_t out[kSize]) const {
  le::Writer w(out, kSize);
  w.Bytes(riffTag, 4, 4).U32(riffSize).Bytes(waveTag, 4, 4).Bytes(fmtTag, 4, 4).U32(fmtSize);
  w.Zeros(16).Bytes(dataTag, 4, 4).U32(dataSize);
  EncodeFormat(out + 20);
}

WAVEFILEHEADER WAVEFILEHEADER::Decode(const std::uint8_t in[kSize]) {
  WAVEFILEHEADER h;
  le::Reader r(in, kSize);
  r.Bytes(h.riffTag, 4);
  h.riffSize = r.U32();
  r.Bytes(h.waveTag, 4);
  r.Bytes(h.fmtTag, 4);
  h.fmtSize = r.U32();
  h.DecodeFormat(in + 20);
  r.Skip(16);
  r.Bytes(h.dataTag, 4);
  h.dataSize = r.U32();
  return h;
}

bool WAVEFILEHEADER::HasUsableFormat() const {
  return (channels == 1 || channels == 2) && (bitsPerSample == 8 || bitsPerSample == 16) &&
         blockAlign == channels * bitsPerSample / 8;
}

std::string WAVEFILEHEADER::FormatProblem() const {
  if (bitsPerSample != 8 && bitsPerSample != 16) {
    return plat::FormatText(plat::LoadString(kMsgBits).c_str(), static_cast<int>(bitsPerSample));
  }
  if (channels != 1 && channels != 2) {
    return plat::FormatText(plat::LoadString(kMsgChannels).c_str(), static_cast<int>(channels));
  }
  if (blockAlign != channels * bitsPerSample / 8) {
    return plat::FormatText(plat::LoadString(kMsgBlockAlign).c_str(), static_cast<unsigned>(blockAlign),
                            static_cast<unsigned>(channels), static_cast<unsigned>(bitsPerSample));
  }
  if (sampleRate == 0) return plat::LoadString(kMsgRateZero);
  // Every later division by the rate, and every byte count of a second, stays in range.
  if (static_cast<std::uint64_t>(sampleRate) * blockAlign > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
    return plat::FormatText(plat::LoadString(kMsgRateTooHigh).c_str(), static_cast<unsigned>(sampleRate));
  }
  return {};
}

CWaveFile::CWaveFile() = default;
CWaveFile::~CWaveFile() = default;

char CWaveFile::GetKind() const { return 'W'; }

// 8-bit data are handed out as 16-bit samples while expansion is on, in both programs; a
// caller that wants the bytes as stored (a player feeding the device the file's own format)
// switches it off, and the frame size follows the setting.
bool CWaveFile::Expanding() const { return header_.bitsPerSample == 8 && expand8Bit_; }

int CWaveFile::Open(const std::string& path, unsigned style) { return OpenWithFormat(path, style, nullptr); }

int CWaveFile::OpenWithFormat(const std::string& path, unsigned style, const WAVEFILEHEADER* rawFormat) {
  trailingChunks_ = false;
  extensible_ = false;
  refusal_.clear();
  if (rawFormat) {
    header_ = *rawFormat;
    headerValid_ = true;
    raw_ = true;
    dataOffset_ = 0;
    fmtBodyOffset_ = 0;
  } else if (!(style & OF_CREATE)) {
    raw_ = false;
  }
  if (!CBufferedFile::Open(path, style)) return 0;

  if (style & OF_CREATE) {
    SetDefaultHeader();
    if (raw_) return 1;
    dataOffset_ = 44;
    fmtBodyOffset_ = 20;
    std::uint8_t bytes[WAVEFILEHEADER::kSize];
    header_.Encode(bytes);  // the header-only sizes: RIFF 36, data 0
    if (CBufferedFile::Seek(0, 0) < 0 || CBufferedFile::Write(bytes, sizeof bytes) != sizeof bytes) {
      headerValid_ = false;
      return 0;
    }
    return 1;
  }

  if (raw_) {
    refusal_ = header_.FormatProblem();
    if (!refusal_.empty()) headerValid_ = false;
  }
  const int valid = raw_ ? (headerValid_ ? 1 : 0) : ReadHeader();
  if (!valid) {
    if (!IsQuiet() && (g_showFileErrors || GetFileFlavor() == FileFlavor::Burnlet)) {
      // The first line as ever; the second names the file and what is wrong with it.
      const std::string text = plat::LoadString(kMsgBadHeader) + "\n" +
                               plat::FormatText(plat::LoadString(kMsgPathReason).c_str(),
                                                PathForText(path).c_str(), refusal_.c_str());
      plat::UserServices().MessageBox(text, plat::MB_OK | plat::MB_ICONSTOP);
    }
  }
  return valid;
}

int CWaveFile::Refuse(unsigned reasonId) {
  refusal_ = plat::LoadString(reasonId);
  return 0;
}

bool CWaveFile::ReadFormatChunk(std::uint32_t size, WAVEFILEHEADER& h) {
  std::uint8_t fmt[kExtensibleFormatSize];
  if (size < 16 || CBufferedFile::Read(fmt, 16) != 16) {
    refusal_ = plat::FormatText(plat::LoadString(kMsgShortFormat).c_str(), static_cast<unsigned>(size));
    return false;
  }
  h.DecodeFormat(fmt);
  h.fmtSize = 16;
  extensible_ = false;
  if (h.formatTag == kTagExtensible) {
    // Extensible PCM whose valid bits fill the container reads as plain PCM; any other
    // sub-format (float, compressed) or a narrower sample in a wider container does not.
    if (size < kExtensibleFormatSize || CBufferedFile::Read(fmt + 16, 24) != 24) {
      refusal_ = plat::FormatText(plat::LoadString(kMsgShortFormat).c_str(), static_cast<unsigned>(size));
      return false;
    }
    if (std::memcmp(fmt + 24, kPcmSubFormat, sizeof kPcmSubFormat) != 0) {
      refusal_ = plat::LoadString(kMsgExtensibleSubFormat);
      return false;
    }
    const std::uint16_t validBits = le::GetU16(fmt + 18);
    if (validBits != h.bitsPerSample) {
      refusal_ = plat::FormatText(plat::LoadString(kMsgExtensibleValidBits).c_str(), static_cast<unsigned>(validBits),
                                  static_cast<unsigned>(h.bitsPerSample));
      return false;
    }
    extensible_ = true;
    h.formatTag = kTagPcm;
  } else if (h.formatTag != kTagPcm) {
    const unsigned nameId = TagNameId(h.formatTag);
    refusal_ = nameId ? plat::FormatText(plat::LoadString(kMsgNamedTag).c_str(), static_cast<unsigned>(h.formatTag),
                                         plat::LoadString(nameId).c_str())
                      : plat::FormatText(plat::LoadString(kMsgTag).c_str(), static_cast<unsigned>(h.formatTag));
    return false;
  }
  refusal_ = h.FormatProblem();
  if (!refusal_.empty()) return false;
  extensibleChannels_ = h.channels;
  extensibleBits_ = h.bitsPerSample;
  return true;
}

bool CWaveFile::MetadataFollows(std::int64_t from, std::int64_t length) {
  std::uint8_t chunk[8];
  if (from + 8 > length || CBufferedFile::Seek(from, 0) < 0 || CBufferedFile::Read(chunk, 8) != 8) return false;
  // The last chunk may lack the pad byte of an odd size.
  return IsMetadataTag(chunk) && from + 8 + le::GetU32(chunk + 4) <= length;
}

std::int64_t CWaveFile::MetadataEndsFile(std::int64_t from, std::int64_t length) {
  const std::int64_t start = std::max(from, length - kMetadataTailBytes);
  if (length - start < 8) return -1;
  std::vector<std::uint8_t> tail(static_cast<std::size_t>(length - start));
  if (CBufferedFile::Seek(start, 0) < 0 ||
      CBufferedFile::Read(tail.data(), static_cast<std::int32_t>(tail.size())) !=
          static_cast<std::int32_t>(tail.size()))
    return -1;
  // A chunk ends at limit when its size reaches it exactly, or with the pad byte of an odd
  // size. The earliest such head is the outermost chunk (not a sub-chunk of a LIST); chunks
  // before it that end where it begins are metadata too. One pass notes, for each offset in
  // the tail, the earliest metadata head that ends there; the run is then followed back
  // from the end of the file through those notes, so that the time stays linear in the
  // tail however many chunks it holds. Offsets here count from start.
  const std::size_t n = tail.size();
  std::vector<std::int32_t> earliestEndingAt(n + 1, -1);
  auto note = [&](std::size_t end, std::size_t head) {
    if (earliestEndingAt[end] < 0) earliestEndingAt[end] = static_cast<std::int32_t>(head);
  };
  for (std::size_t q = 0; q + 8 <= n; ++q) {
    const std::size_t size = le::GetU32(tail.data() + q + 4);
    const std::size_t chunkEnd = q + 8 + size;
    if (chunkEnd > n || !IsMetadataTag(tail.data() + q)) continue;
    note(chunkEnd, q);
    if ((size & 1) && chunkEnd + 1 <= n) note(chunkEnd + 1, q);
  }
  std::int64_t found = -1;
  for (std::size_t limit = n; earliestEndingAt[limit] >= 0;) {
    limit = static_cast<std::size_t>(earliestEndingAt[limit]);
    found = start + static_cast<std::int64_t>(limit);
  }
  return found;
}

int CWaveFile::ReadHeader() {
  if (raw_) return 1;
  headerValid_ = false;
  trailingChunks_ = false;
  extensible_ = false;
  refusal_.clear();
  std::uint8_t head[12];
  if (CBufferedFile::Seek(0, 0) < 0 || CBufferedFile::Read(head, 12) != 12) return Refuse(kMsgNotWave);
  if (TagIs(head, "RF64") || TagIs(head, "BW64")) return Refuse(kMsgRf64);
  if (TagIs(head, "RIFX")) return Refuse(kMsgRifx);
  if (!TagIs(head, "RIFF") || !TagIs(head + 8, "WAVE")) return Refuse(kMsgNotWave);
  WAVEFILEHEADER h;
  h.riffSize = le::GetU32(head + 4);

  // Walk the chunks: "fmt " first, then on to "data". Chunks of odd size are followed by
  // a pad byte.
  bool haveFormat = false;
  bool dataBeforeFormat = false;  // a "data" chunk was passed while looking for "fmt "
  std::int64_t pos = 12;
  std::uint32_t declaredData = 0;
  for (;;) {
    std::uint8_t chunk[8];
    if (CBufferedFile::Seek(pos, 0) < 0 || CBufferedFile::Read(chunk, 8) != 8) {
      if (haveFormat && dataBeforeFormat) return Refuse(kMsgDataBeforeFormat);
      return Refuse(haveFormat ? kMsgNoData : kMsgNoFormat);
    }
    const std::uint32_t size = le::GetU32(chunk + 4);
    const std::int64_t body = pos + 8;
    if (!haveFormat && TagIs(chunk, "data")) dataBeforeFormat = true;
    if (!haveFormat && TagIs(chunk, "fmt ")) {
      if (!ReadFormatChunk(size, h)) return 0;
      fmtBodyOffset_ = body;
      haveFormat = true;
    } else if (haveFormat && TagIs(chunk, "data")) {
      dataOffset_ = body;
      declaredData = size;
      break;
    }
    pos = body + size + (size & 1u);
  }
  header_ = h;
  header_.dataSize = declaredData;
  headerValid_ = true;

  // Data followed by other programs' chunks (metadata after the samples) end at their
  // declared size. Otherwise the data run to the end of the file, which also recovers a
  // file whose header was never updated after its frames were written.
  const std::int64_t length = CBufferedFile::GetLength();
  const std::int64_t end = dataOffset_ + declaredData;
  std::int64_t metadataStart = -1;
  if ((declaredData & 1u) && end + 1 == length) {
    // An odd data size followed by nothing but its pad byte: the pad is no sample (as the
    // last frame of 8-bit mono data it would read as a full-scale click).
    trailingChunks_ = true;
    dataEnd_ = end;
  } else if (declaredData > 0 && end < length) {
    for (std::int64_t next : {end + (declaredData & 1u), end}) {
      std::uint8_t chunk[8];
      if (next + 8 > length || CBufferedFile::Seek(next, 0) < 0 || CBufferedFile::Read(chunk, 8) != 8) continue;
      if (PlausibleChunkTag(chunk) && next + 8 + le::GetU32(chunk + 4) <= length + 1) {
        trailingChunks_ = true;
        dataEnd_ = end;
        break;
      }
    }
  } else if (declaredData == 0 && end < length && MetadataFollows(end, length)) {
    // A declared size of 0 is also what a recording cut off by a crash leaves, whose
    // samples then run to the end of the file. A known metadata chunk (LIST, cue, ...)
    // that fits in the file makes the data empty instead: its bytes are never samples,
    // whatever follows it.
    trailingChunks_ = true;
    dataEnd_ = end;
  } else if (declaredData == 0 && end < length && (metadataStart = MetadataEndsFile(end, length)) >= 0) {
    // Samples of a file whose header was never finished, then metadata that closes the file:
    // the samples end where the metadata begin.
    trailingChunks_ = true;
    dataEnd_ = metadataStart;
  }
  GetLengthFrames();
  CBufferedFile::Seek(dataOffset_, 0);
  return 1;
}

int CWaveFile::GetHeader(WAVEFILEHEADER* out) const {
  if (!headerValid_) return 0;
  if (out) *out = header_;
  return 1;
}

void CWaveFile::SetDefaultHeader() {
  header_ = WAVEFILEHEADER{};
  headerValid_ = true;
}

void CWaveFile::SetHeader(const WAVEFILEHEADER& header) {
  header_ = header;
  std::memcpy(header_.riffTag, "RIFF", 4);
  std::memcpy(header_.waveTag, "WAVE", 4);
  std::memcpy(header_.fmtTag, "fmt ", 4);
  std::memcpy(header_.dataTag, "data", 4);
  if (headerValid_) GetLengthFrames();
  if (!raw_) WriteHeader();
}

std::int64_t CWaveFile::DataEnd() {
  return trailingChunks_ ? dataEnd_ : CBufferedFile::GetLength();
}

std::int64_t CWaveFile::GetLengthFrames() {
  const std::int64_t length = CBufferedFile::GetLength();
  if (!Usable()) return 0;
  std::int64_t dataBytes;
  if (raw_) {
    dataBytes = length;
    header_.riffSize = ClampU32(length);
  } else {
    dataBytes = std::max<std::int64_t>(0, (trailingChunks_ ? dataEnd_ : length) - dataOffset_);
    header_.riffSize = ClampU32(length - 8);
  }
  header_.dataSize = ClampU32(dataBytes);
  return dataBytes / header_.blockAlign;
}

bool CWaveFile::WriteHeaderFields() {
  std::uint8_t bytes[WAVEFILEHEADER::kSize];
  header_.Encode(bytes);
  if (dataOffset_ == 44 && fmtBodyOffset_ == 20) {
    return CBufferedFile::Seek(0, 0) >= 0 && CBufferedFile::Write(bytes, 44) == 44;
  }
  // Another program's layout (a longer "fmt " chunk, chunks before the data): update the
  // fields where they stand and leave every other chunk as it is. An extensible file keeps
  // its own tag while its channels and bits still match its extension.
  if (extensible_ && header_.formatTag == kTagPcm && header_.channels == extensibleChannels_ &&
      header_.bitsPerSample == extensibleBits_) {
    le::PutU16(bytes + 20, kTagExtensible);
  }
  std::uint8_t u32[4];
  le::PutU32(u32, header_.riffSize);
  if (CBufferedFile::Seek(4, 0) < 0 || CBufferedFile::Write(u32, 4) != 4) return false;
  if (CBufferedFile::Seek(fmtBodyOffset_, 0) < 0 || CBufferedFile::Write(bytes + 20, 16) != 16) return false;
  le::PutU32(u32, header_.dataSize);
  return CBufferedFile::Seek(dataOffset_ - 4, 0) >= 0 && CBufferedFile::Write(u32, 4) == 4;
}

std::int32_t CWaveFile::WriteHeader() {
  if (raw_) return 1;
  if (GetFileFlavor() != FileFlavor::Burnlet) GetLengthFrames();
  const std::int64_t noted = GetPosition();
  if (!WriteHeaderFields()) return -1;
  CBufferedFile::Seek(std::max(noted, dataOffset_), 0);
  return static_cast<std::int32_t>(WAVEFILEHEADER::kSize);
}

int CWaveFile::SetExpand8Bit(int on) {
  const int previous = expand8Bit_ ? 1 : 0;
  expand8Bit_ = on != 0;
  return previous;
}

int CWaveFile::GetFrameSize() const {
  const int align = header_.blockAlign;
  return Expanding() ? align * 2 : align;
}

std::int64_t CWaveFile::GetDurationSeconds() const {
  return header_.bytesPerSecond ? header_.dataSize / header_.bytesPerSecond : 0;
}

std::int32_t CWaveFile::ReadFrames(void* buffer, std::int32_t frames) {
  if (!Usable()) return -1;
  if (frames <= 0) return 0;
  const int align = header_.blockAlign;
  if (trailingChunks_) {
    // Never hand out the chunks behind the data as samples.
    const std::int64_t left = std::max<std::int64_t>(0, dataEnd_ - GetPosition()) / align;
    frames = static_cast<std::int32_t>(std::min<std::int64_t>(frames, left));
    if (frames == 0) return 0;
  }
  const std::int32_t got = CBufferedFile::Read(buffer, frames * align);
  if (got < 0) return -1;
  const std::int32_t whole = got / align;
  if (Expanding()) {
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    auto* samples = static_cast<std::int16_t*>(buffer);
    for (std::int32_t i = whole * header_.channels - 1; i >= 0; --i) {
      samples[i] = static_cast<std::int16_t>((bytes[i] - 128) * 256);
    }
  }
  return whole;
}

std::int32_t CWaveFile::WriteFrames(const void* buffer, std::int32_t frames) {
  if (!Usable()) return 0;
  if (frames <= 0) return 0;
  const int align = header_.blockAlign;
  const std::int64_t start = GetPosition();
  std::int32_t written;
  if (Expanding()) {
    const std::int32_t n = frames * header_.channels;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(n));
    const auto* samples = static_cast<const std::int16_t*>(buffer);
    for (std::int32_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(samples[i] / 256 + 128);
    written = CBufferedFile::Write(bytes.data(), n);
  } else {
    written = CBufferedFile::Write(buffer, frames * align);
  }
  // Frames written over the chunks behind the data replace them: from now on the data
  // run to the end of the file.
  if (trailingChunks_ && written > 0 && start + written > dataEnd_) trailingChunks_ = false;
  if (written > 0) writeReach_ = std::max(writeReach_, (start + written - dataOffset_ + align - 1) / align);
  if (summary_ && written > 0) {
    const std::int64_t from = (start - dataOffset_) / align;
    const std::int64_t to = (start + written - dataOffset_ + align - 1) / align;
    summary_->MarkWritten(from, to, std::max(summary_->GetLength(), to));
  }
  return written < 0 ? -1 : written / align;
}

std::int64_t CWaveFile::SeekFrame(std::int64_t frame, int origin) {
  if (!Usable()) return -1;
  const std::int64_t bytes = frame * header_.blockAlign;
  if (origin == 0) return CBufferedFile::Seek(dataOffset_ + bytes, 0);
  if (origin == 2 && trailingChunks_) return CBufferedFile::Seek(dataEnd_ + bytes, 0);
  return CBufferedFile::Seek(bytes, origin == 1 ? 1 : 2);
}

int CWaveFile::TruncateFrames(std::int64_t frames) {
  if (trailingChunks_) return -1;
  if (!Usable() || frames < 0) return 0;
  const std::int64_t bytes = dataOffset_ + frames * header_.blockAlign;
  if (bytes >= CBufferedFile::GetLength()) return 1;
  if (!Truncate(bytes)) return 0;
  // The cut block is read again for the summary, at the new length.
  if (summary_) summary_->MarkWritten(std::max<std::int64_t>(frames - 1, 0), frames, frames);
  return WriteHeader() >= 0 ? 1 : 0;
}

std::int64_t CWaveFile::WriteSilence(std::int64_t frames) {
  if (frames <= 0 || !Usable()) return 0;
  if (header_.bitsPerSample != 8 || Expanding()) return CBufferedFile::WriteZeros(frames);
  std::uint8_t block[4096];
  std::memset(block, 128, sizeof block);
  const std::int64_t perBlock = std::max(1, 4096 / GetFrameSize());
  std::int64_t total = 0;
  while (total < frames) {
    const auto ask = static_cast<std::int32_t>(std::min(frames - total, perBlock));
    const std::int32_t got = WriteFrames(block, ask);
    if (got > 0) total += got;
    if (got < ask) break;
  }
  return total;
}

std::int32_t CWaveFile::ReadRaw(std::int64_t start, std::int32_t frames, std::int16_t* out) {
  if (SeekFrame(start, 0) < 0) return -1;
  if (header_.bitsPerSample == 16) return ReadFrames(out, frames);
  const bool expand = expand8Bit_;
  expand8Bit_ = false;
  const std::size_t n = static_cast<std::size_t>(frames) * header_.channels;
  // Bytes into the upper half of out, widened from the front: never overwritten unread.
  auto* bytes = reinterpret_cast<std::uint8_t*>(out) + n;
  const std::int32_t got = ReadFrames(bytes, frames);
  expand8Bit_ = expand;
  const std::size_t m = got > 0 ? static_cast<std::size_t>(got) * header_.channels : 0;
  for (std::size_t i = 0; i < m; ++i) out[i] = bytes[i];
  return got;
}

// Columns at or past the end are silent, as a full read leaves them; raw values are turned
// into what ReadFrames would hand out.
std::int32_t CWaveFile::EnvelopeFromSummary(std::int64_t start, std::int32_t columns, std::int32_t framesPerColumn,
                                            void* minOut, void* maxOut) {
  const CWaveSummary::Reader read = [this](std::int64_t from, std::int32_t frames, std::int16_t* out) {
    return ReadRaw(from, frames, out);
  };
  if (!summary_->Repair(read)) return -1;
  const std::int64_t length = summary_->GetLength();
  const int channels = header_.channels;
  const bool eightBit = header_.bitsPerSample == 8;
  const bool bytesOut = eightBit && !Expanding();
  std::int16_t lo[2], hi[2];
  for (std::int32_t col = 0; col < columns; ++col) {
    const std::int64_t a = start + static_cast<std::int64_t>(col) * framesPerColumn;
    const std::int64_t b = std::min(a + framesPerColumn, length);
    if (a >= length) {
      lo[0] = lo[1] = hi[0] = hi[1] = eightBit ? 128 : 0;
    } else if (!summary_->Range(a, b, read, lo, hi)) {
      return -1;
    }
    for (int ch = 0; ch < channels; ++ch) {
      const std::size_t slot = static_cast<std::size_t>(col) * channels + ch;
      if (bytesOut) {
        static_cast<std::uint8_t*>(minOut)[slot] = static_cast<std::uint8_t>(lo[ch]);
        static_cast<std::uint8_t*>(maxOut)[slot] = static_cast<std::uint8_t>(hi[ch]);
      } else if (eightBit) {
        static_cast<std::int16_t*>(minOut)[slot] = static_cast<std::int16_t>((lo[ch] - 128) * 256);
        static_cast<std::int16_t*>(maxOut)[slot] = static_cast<std::int16_t>((hi[ch] - 128) * 256);
      } else {
        static_cast<std::int16_t*>(minOut)[slot] = lo[ch];
        static_cast<std::int16_t*>(maxOut)[slot] = hi[ch];
      }
    }
  }
  return columns;
}

std::int32_t CWaveFile::ReadEnvelope(std::int64_t start, std::int32_t columns, std::int32_t framesPerColumn,
                                     void* minOut, void* maxOut, int sparse) {
  const int previousBetween = SetCloseBetweenAccesses(0);
  const int previousReadAhead = sparse ? SetReadAhead(0) : -1;
  struct Restore {
    CWaveFile* f;
    int between, readAhead;
    ~Restore() {
      f->SetCloseBetweenAccesses(between);
      if (readAhead >= 0) f->SetReadAhead(readAhead);
    }
  } restore{this, previousBetween, previousReadAhead};

  if (!Usable() || columns < 0 || framesPerColumn < 1 || SeekFrame(start, 0) < 0) return -1;
  if (framesPerColumn == 1) return ReadFrames(minOut, columns);
  if (!sparse && framesPerColumn >= CWaveSummary::kBlock && summary_ &&
      summary_->Fits(header_.channels, header_.bitsPerSample, GetLengthFrames())) {
    return EnvelopeFromSummary(start, columns, framesPerColumn, minOut, maxOut);
  }

  // Sparse columns look at their first 40 frames only (all of them when a column is
  // narrower) and skip forward to the next column; nothing is read twice.
  const std::int32_t perRead = sparse ? std::min(kEnvelopeSparseFrames, framesPerColumn) : framesPerColumn;
  const std::int64_t skip = framesPerColumn - perRead;
  const int channels = header_.channels;
  const bool bytesOut = header_.bitsPerSample == 8 && !Expanding();
  std::vector<std::uint8_t> work(static_cast<std::size_t>(perRead) * static_cast<std::size_t>(GetFrameSize()));
  GetLengthFrames();

  for (std::int32_t col = 0; col < columns; ++col) {
    const std::int32_t got = ReadFrames(work.data(), perRead);
    if (got < 0) return -1;
    for (int ch = 0; ch < channels; ++ch) {
      const std::size_t slot = static_cast<std::size_t>(col) * channels + ch;
      if (bytesOut) {
        std::uint8_t lo = 255, hi = 0;
        for (std::int32_t i = 0; i < got; ++i) {
          const std::uint8_t v = work[static_cast<std::size_t>(i) * channels + ch];
          lo = std::min(lo, v);
          hi = std::max(hi, v);
        }
        if (got == 0) lo = hi = 128;
        static_cast<std::uint8_t*>(minOut)[slot] = lo;
        static_cast<std::uint8_t*>(maxOut)[slot] = hi;
      } else {
        const auto* s = reinterpret_cast<const std::int16_t*>(work.data());
        std::int16_t lo = std::numeric_limits<std::int16_t>::max();
        std::int16_t hi = std::numeric_limits<std::int16_t>::min();
        for (std::int32_t i = 0; i < got; ++i) {
          const std::int16_t v = s[static_cast<std::size_t>(i) * channels + ch];
          lo = std::min(lo, v);
          hi = std::max(hi, v);
        }
        if (got == 0) lo = hi = 0;
        static_cast<std::int16_t*>(minOut)[slot] = lo;
        static_cast<std::int16_t*>(maxOut)[slot] = hi;
      }
    }
    if (skip > 0 && SeekFrame(skip, 1) < 0) return -1;
  }
  return columns;
}

int CWaveFile::OpenTemp() {
  const std::string path = MakeTempName("wav");
  if (path.empty()) return 0;
  if (OpenWithFormat(path, OF_CREATE | OF_READWRITE, nullptr)) return 1;
  // A new file whose header could not be written (a full disk) would be left to no one.
  Close();
  plat::DeletePath(path);
  return 0;
}

int CWaveFile::Recreate() {
  WAVEFILEHEADER copy;
  const bool had = GetHeader(&copy) != 0;
  const int result = CBufferedFile::Recreate();
  if (result && had && !GetFileName().empty()) SetHeader(copy);
  return result;
}
