/*
 * Reads and writes a soundfile's info file: a fixed part of kFixedSize bytes followed by one entry
 * of kEntrySize bytes per history operation. Decode accepts two layouts. In the first, which lacks
 * the "VERSION 2.0" mark, the soundfile's path sits where the header is now. The marked layout
 * adds a layout version, the path, the producing operation, up to kMaxLocalOperations local
 * operation codes and a counted history. Load reads the fixed part, then only as much history as
 * the file can hold, and hands the bytes to Decode. Decode builds a copy and commits it only on
 * success. Save stamps the current layout and writes the whole file at once. The text methods
 * describe stored operations through the process records that CreateProcessRecord builds.
 */
#include "storage/SoundInfo.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/ByteCodec.h"
#include "platform/StringTable.h"
#include "storage/BufferedFile.h"
#include "storage/CompanionFile.h"
#include "storage/FileServices.h"
#include "storage/MessageBoxes.h"
#include "storage/PathUtil.h"
#include "storage/RestoreRecords.h"
#include "storage/TimeFormat.h"
#include "storage/WaveFile.h"
#include "storage/WholeFileSave.h"

// Gives each new CSoundInfo its sound card name, cut to 31 characters.
std::string g_infoSoundCard;

namespace {

constexpr unsigned kMsgReadError = 5167;
constexpr unsigned kMsgTooShort = 5543;
constexpr unsigned kMsgTooManyLocals = 5544;
constexpr unsigned kMsgHistoryPastEnd = 5545;
constexpr unsigned kHeaderTextId = 5211;       // "VERSION 2.0"
constexpr unsigned kLocalProcessingId = 5292;  // "Local processing: "
constexpr const char kHeaderText[] = "VERSION 2.0";
// Eleven characters; the mark is compared without its terminating zero.
constexpr std::size_t kHeaderMarkLength = sizeof kHeaderText - 1;

// Text field sizes [bytes].
constexpr std::size_t kHeaderField = 144;
constexpr std::size_t kCardField = 32;
constexpr std::size_t kSourceField = 32;
constexpr std::size_t kContentsField = 64;
constexpr std::size_t kFileNameField = 144;
constexpr std::size_t kCommentsField = 1024;
constexpr std::size_t kPathField = 256;

// Load reads these two fields from the raw bytes before Decode runs. They must stay where Encode
// puts the history count (after reserved3925) and the layout version (after reserved1582).
constexpr std::size_t kHistoryCountOffset = 3926;
constexpr std::size_t kLayoutOffset = 1584;

// A text field as the program uses it: up to its first zero, and never so long that the
// terminating zero would not fit the field.
std::string ReadText(le::Reader& r, std::size_t field) {
  std::string text = r.Text(field);
  // Text may return all 144 bytes of a field with no zero. Cutting it to 143 keeps a later Encode
  // able to write the terminator.
  if (text.size() > field - 1) text.resize(field - 1);
  return text;
}

void WriteText(le::Writer& w, const std::string& text, std::size_t field) {
  w.Text(std::string_view(text).substr(0, field - 1), field);
}

bool HasHeaderMark(const std::uint8_t* data, std::size_t size) {
  return size >= kHeaderMarkLength && std::memcmp(data, kHeaderText, kHeaderMarkLength) == 0;
}

// Offsets 144 to 1581, which every layout shares.
void ReadShared(le::Reader& r, CSoundInfo& info) {
  info.rootFlag = r.I16();
  info.stereoFlag = r.I16();
  info.sampleRate = r.I32();
  info.bitsPerSample = r.I16();
  // Unsigned, so lengths up to 0xFFFFFFFF frames fit.
  info.lengthFrames = r.U32();
  info.playingTime = r.I32();
  info.soundCard = ReadText(r, kCardField);
  info.recordingSource = ReadText(r, kSourceField);
  info.contents = ReadText(r, kContentsField);
  r.Bytes(info.reserved290.data(), info.reserved290.size());
  info.recordingDate = r.I32();
  info.recordingTime = r.I32();
  info.sourceFile = ReadText(r, kFileNameField);
  info.sourceIsRoot = r.I16();
  info.processingDate = r.I32();
  info.processingTime = r.I32();
  r.Bytes(info.firstLayoutStatistics.data(), info.firstLayoutStatistics.size());
  info.comments = ReadText(r, kCommentsField);
  info.firstLayoutDetectionOff = r.I16();
  info.firstLayoutSmoothingOff = r.I16();
  info.firstLayoutPostfilteringOff = r.I16();
}

void WriteShared(le::Writer& w, const CSoundInfo& info) {
  w.I16(info.rootFlag).I16(info.stereoFlag).I32(info.sampleRate).I16(info.bitsPerSample);
  w.U32(info.lengthFrames).I32(info.playingTime);
  WriteText(w, info.soundCard, kCardField);
  WriteText(w, info.recordingSource, kSourceField);
  WriteText(w, info.contents, kContentsField);
  w.Bytes(info.reserved290.data(), info.reserved290.size(), info.reserved290.size());
  w.I32(info.recordingDate).I32(info.recordingTime);
  WriteText(w, info.sourceFile, kFileNameField);
  w.I16(info.sourceIsRoot).I32(info.processingDate).I32(info.processingTime);
  w.Bytes(info.firstLayoutStatistics.data(), info.firstLayoutStatistics.size(),
          info.firstLayoutStatistics.size());
  WriteText(w, info.comments, kCommentsField);
  w.I16(info.firstLayoutDetectionOff).I16(info.firstLayoutSmoothingOff).I16(info.firstLayoutPostfilteringOff);
}

// The name of an operation as its record gives it.
std::string RecordName(const CProcessRecord& record) {
  return plat::LoadString(record.GetNameId());
}

// A record of code loaded from block; null when memory runs out.
std::unique_ptr<CProcessRecord> LoadedRecord(int code, const CSoundInfo::Block& block) {
  // CreateProcessRecord can give null, and callers skip such records.
  std::unique_ptr<CProcessRecord> record = CreateProcessRecord(code);
  if (record) record->Load(block.data());
  return record;
}

std::string DateTimeText(std::int32_t date, std::int32_t time) {
  std::string dateText;
  std::string timeText;
  FormatPackedDate(date, dateText);
  FormatPackedTime(time, timeText, false, false);
  return dateText + ", " + timeText;
}

// Packs a playing time of hundredths of a second as hhmmsscc, saturating at the largest
// time the 32-bit field holds.
std::int32_t PackPlayingTime(std::int64_t hundredths) {
  // 2147483647 / 1000000 - 1 = 2146 hours. With 2147 hours the largest packed value, 2147595999,
  // would pass the int32 maximum; 2146595999 does not.
  constexpr std::int64_t kMaxHours = std::numeric_limits<std::int32_t>::max() / 1000000 - 1;
  const std::int64_t limit = (kMaxHours * 3600 + 59 * 60 + 59) * 100 + 99;
  // Negative input packs as 0. As an example, 12345 hundredths is 123 s and packs as 0 h, 2 min, 3
  // s, 45, read back by PlayingTimeText as 20345.
  hundredths = std::clamp<std::int64_t>(hundredths, 0, limit);
  const std::int64_t seconds = hundredths / 100;
  return PackTime(static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60),
                  static_cast<int>(seconds % 60), static_cast<int>(hundredths % 100));
}

}  // namespace

CSoundInfo::CSoundInfo() : soundCard(g_infoSoundCard.substr(0, kCardField - 1)) {
  const std::string& text = plat::LoadString(kHeaderTextId);
  // An empty string from the table leaves header at its member default.
  if (!text.empty()) header = text;
}

std::vector<std::uint8_t> CSoundInfo::Encode() const {
  // Room for the fixed part and every history entry. The count written below is the full history
  // size, so each entry is stored.
  std::vector<std::uint8_t> out(kFixedSize + history.size() * kEntrySize);
  le::Writer w(out.data(), out.size());
  WriteText(w, header, kHeaderField);
  WriteShared(w, *this);
  w.I16(reserved1582).I16(layoutVersion);
  WriteText(w, path, kPathField);
  w.I16(producingCode).Bytes(producingBlock.data(), producingBlock.size(), producingBlock.size());
  // Codes past kMaxLocalOperations are dropped; the count byte then a field of kMaxLocalOperations
  // bytes follow.
  const std::size_t locals = std::min(localOperations.size(), kMaxLocalOperations);
  w.U8(static_cast<std::uint8_t>(locals)).Bytes(localOperations.data(), locals, kMaxLocalOperations);
  w.U8(reserved3925).I32(static_cast<std::int32_t>(history.size()));
  w.Bytes(reserved3930.data(), reserved3930.size(), reserved3930.size());
  for (const HistoryEntry& entry : history) {
    w.I16(entry.code).Bytes(entry.block.data(), entry.block.size(), entry.block.size());
  }
  return out;
}

bool CSoundInfo::Decode(const std::uint8_t* data, std::size_t size, std::string* reason) {
  const auto refuse = [reason](std::string why) {
    if (reason) *reason = std::move(why);
    return false;
  };
  const auto tooShort = [&](std::size_t needed) {
    // Message 5543 gets the size at hand and the size needed.
    return refuse(plat::FormatText(plat::LoadString(kMsgTooShort).c_str(), static_cast<unsigned long long>(size),
                                   static_cast<unsigned long long>(needed)));
  };
  CSoundInfo next = *this;
  // Starting from a copy keeps *this unchanged on any refusal. Clearing the history means a
  // first-layout file, or one of layout 2 or below, ends with no history.
  next.history.clear();
  if (!HasHeaderMark(data, size)) {
    // The first layout: the soundfile's path stands where the header is now, and the
    // fields from the layout version on keep their values.
    if (size < kFirstLayoutSize) return tooShort(kFirstLayoutSize);
    le::Reader r(data, kFirstLayoutSize);
    next.path = ReadText(r, kHeaderField);
    // The current mark is set, so a later Save writes the marked layout.
    next.header = kHeaderText;
    ReadShared(r, next);
    if (!r.Ok()) return tooShort(kFirstLayoutSize);
    *this = std::move(next);
    return true;
  }
  if (size < kFixedSize) return tooShort(kFixedSize);
  le::Reader r(data, size);
  next.header = ReadText(r, kHeaderField);
  ReadShared(r, next);
  next.reserved1582 = r.I16();
  next.layoutVersion = r.I16();
  next.path = ReadText(r, kPathField);
  next.producingCode = r.I16();
  r.Bytes(next.producingBlock.data(), next.producingBlock.size());
  const std::size_t locals = r.U8();
  std::uint8_t codes[kMaxLocalOperations];
  r.Bytes(codes, sizeof codes);
  next.reserved3925 = r.U8();
  const std::int32_t entries = r.I32();
  r.Bytes(next.reserved3930.data(), next.reserved3930.size());
  if (!r.Ok()) return tooShort(kFixedSize);
  // Files before layout 2 carry no local operations and end with none.
  next.localOperations.clear();
  if (next.layoutVersion >= 2) {
    // The count byte may say up to 255, but the field holds only kMaxLocalOperations codes.
    if (locals > kMaxLocalOperations) {
      return refuse(plat::FormatText(plat::LoadString(kMsgTooManyLocals).c_str(), static_cast<unsigned>(locals),
                                     static_cast<unsigned>(kMaxLocalOperations)));
    }
    next.localOperations.assign(codes, codes + locals);
  }
  if (next.layoutVersion > 2) {
    // A file holding 2.5 entries past the fixed part has room for 2, so a count of 3 or a negative
    // count is refused with 5545.
    const std::size_t room = (size - kFixedSize) / kEntrySize;
    if (entries < 0 || static_cast<std::size_t>(entries) > room) {
      return refuse(plat::FormatText(plat::LoadString(kMsgHistoryPastEnd).c_str(), static_cast<int>(entries),
                                     static_cast<unsigned long long>(size), static_cast<unsigned long long>(room)));
    }
    next.history.resize(static_cast<std::size_t>(entries));
    for (HistoryEntry& entry : next.history) {
      entry.code = r.I16();
      r.Bytes(entry.block.data(), entry.block.size());
    }
    if (!r.Ok()) return tooShort(kFixedSize + static_cast<std::size_t>(entries) * kEntrySize);
  }
  *this = std::move(next);
  return true;
}

bool CSoundInfo::Load(const std::string& file) {
  CBufferedFile in;
  if (!in.Open(file, OF_READ)) return false;
  const std::int64_t length = in.GetLength();
  // The fixed part first; the history only as far as its count fits the file, so that a
  // damaged count cannot make the read run away.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::clamp<std::int64_t>(length, 0, kFixedSize)));
  std::int32_t got = bytes.empty() ? 0 : in.Read(bytes.data(), static_cast<std::int32_t>(bytes.size()));
  if (got < 0) {
    in.Close();
    return false;
  }
  bytes.resize(static_cast<std::size_t>(got));
  // History is read only when the whole fixed part arrived, the mark is present and the layout
  // version is above 2, the same test Decode applies.
  if (bytes.size() == kFixedSize && HasHeaderMark(bytes.data(), bytes.size()) &&
      le::GetI16(&bytes[kLayoutOffset]) > 2) {
    // As many entries as the count says and the file holds whole: a count past them is
    // then refused on the bytes read, which the file's own size bounds.
    const std::int64_t room = (length - static_cast<std::int64_t>(kFixedSize)) / static_cast<std::int64_t>(kEntrySize);
    const std::int64_t entries = std::min<std::int64_t>(le::GetI32(&bytes[kHistoryCountOffset]), room);
    if (entries > 0) {
      const std::size_t more = static_cast<std::size_t>(entries) * kEntrySize;
      bytes.resize(kFixedSize + more);
      std::size_t done = 0;
      while (done < more) {
        // Read takes an int32 length, so the history comes in pieces of at most 1 MiB.
        const std::int32_t chunk = static_cast<std::int32_t>(std::min<std::size_t>(more - done, 1 << 20));
        got = in.Read(bytes.data() + kFixedSize + done, chunk);
        if (got < 0) {
          in.Close();
          return false;
        }
        // At the end of the file the buffer is cut to what was read, so Decode reports the
        // shortfall.
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
      }
      bytes.resize(kFixedSize + done);
    }
  }
  in.Close();
  std::string reason;
  if (!Decode(bytes.data(), bytes.size(), &reason)) {
    // The message gives the file and then, on its own line, the reason Decode returned.
    ShowError(plat::FormatText(plat::LoadString(kMsgReadError).c_str(), PathForText(file).c_str()) + "\n" +
              reason);
    return false;
  }
  return true;
}

bool CSoundInfo::Save(const std::string& file) {
  // Set before the write, so it stays changed even when saving fails.
  layoutVersion = kSavedLayout;
  const std::vector<std::uint8_t> bytes = Encode();
  return SaveWholeFile(file, bytes.data(), bytes.size());
}

bool CSoundInfo::UpdateFromWave(const std::string& wavePath) {
  // Set before the open, so the path changes even when the wave cannot be opened.
  path = wavePath.substr(0, kPathField - 1);
  CWaveFile wave;
  if (!wave.Open(wavePath, OF_READ)) return false;
  WAVEFILEHEADER format;
  wave.GetHeader(&format);
  bitsPerSample = static_cast<std::int16_t>(format.bitsPerSample);
  // Only exactly two channels count as stereo.
  stereoFlag = format.channels == 2 ? 1 : 0;
  sampleRate = static_cast<std::int32_t>(std::min<std::uint32_t>(format.sampleRate, 0x7FFFFFFF));
  const std::int64_t frames = std::clamp<std::int64_t>(wave.GetLengthFrames(), 0, 0xFFFFFFFF);
  lengthFrames = static_cast<std::uint32_t>(frames);
  // 64 bits: frames x 100 outgrows 32 bits after a few minutes at CD rates.
  playingTime = PackPlayingTime(sampleRate > 0 ? frames * 100 / sampleRate : 0);
  // Dates change only when GetCreationDate gives a year of 0 or more.
  int year = -1, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  wave.GetCreationDate(year, month, day, hour, minute, second);
  if (year >= 0) {
    recordingDate = PackDate(year, month, day);
    recordingTime = PackTime(hour, minute, second, 0);
    // For a soundfile with rootFlag 0, the processing date follows the recording date.
    if (rootFlag == 0) {
      processingDate = recordingDate;
      processingTime = recordingTime;
    }
  }
  wave.Close();
  return true;
}

void CSoundInfo::SetProducingOperation(std::int16_t code, const CProcessRecord& record) {
  producingCode = code;
  // Zeroing first leaves every byte that Store does not write at 0.
  producingBlock.fill(0);
  record.Store(producingBlock.data());
}

bool CSoundInfo::AddLocalOperation(int code) {
  // The code is kept as one byte, so 258 is stored as 2. A duplicate or a full list answers false
  // and changes nothing.
  const auto stored = static_cast<std::uint8_t>(code);
  if (localOperations.size() >= kMaxLocalOperations ||
      std::find(localOperations.begin(), localOperations.end(), stored) != localOperations.end()) {
    return false;
  }
  localOperations.push_back(stored);
  return true;
}

int CSoundInfo::AddHistoryEntry(std::int16_t code, const CProcessRecord& record) {
  HistoryEntry entry;
  entry.code = code;
  record.Store(entry.block.data());
  history.push_back(entry);
  // Answers the new entry's index, counted from 0.
  return static_cast<int>(history.size()) - 1;
}

std::string CSoundInfo::ParametersText() const {
  std::string text;
  // A producing code of 0 marks a first-layout file, whose parameters survive only as these
  // statistics.
  if (producingCode == 0) {
    // The first layout kept the DeClick statistics in two places of the fixed part; put
    // together they are a code-1 block.
    Block block{};
    std::copy(firstLayoutStatistics.begin(), firstLayoutStatistics.end(), block.begin());
    // The three switches occupy the six bytes that follow the statistics in the block.
    le::Writer w(block.data() + firstLayoutStatistics.size(), 6);
    w.I16(firstLayoutDetectionOff).I16(firstLayoutSmoothingOff).I16(firstLayoutPostfilteringOff);
    CDeClickRecord record;
    record.Load(block.data());
    record.DescribeFirstLayout(text);
    return text;
  }
  // The producing operation comes first. Each history entry follows after a blank line as its
  // name, then a colon and its description when it has one. Entries whose record cannot be made
  // are left out.
  if (const auto producing = LoadedRecord(producingCode, producingBlock)) producing->Describe(text);
  for (const HistoryEntry& entry : history) {
    const auto record = LoadedRecord(entry.code, entry.block);
    if (!record) continue;
    std::string description;
    record->Describe(description);
    text += "\r\n\r\n" + RecordName(*record);
    if (!description.empty()) text += ":\r\n" + description;
  }
  if (!localOperations.empty()) {
    if (!text.empty()) text += "\r\n";
    text += plat::LoadString(kLocalProcessingId);
    for (std::size_t i = 0; i < localOperations.size(); ++i) {
      const auto record = CreateProcessRecord(localOperations[i]);
      if (i > 0) text += ", ";
      // A code with no record leaves an empty place between its commas.
      if (record) text += RecordName(*record);
    }
    text += ".";
  }
  return text;
}

std::string CSoundInfo::ToolName() const {
  const auto record = LoadedRecord(producingCode, producingBlock);
  return record ? RecordName(*record) : std::string();
}

std::string CSoundInfo::PlayingTimeText() const {
  // Splits the packed hhmmsscc time and ignores the hundredths: 20345 gives " 2 min   3 sec".
  const long hours = playingTime / 1000000;
  const long minutes = playingTime / 10000 % 100;
  const long seconds = playingTime / 100 % 100;
  if (hours > 0) return plat::FormatText("%2ld hrs  %2ld min  %2ld sec", hours, minutes, seconds);
  if (minutes > 0) return plat::FormatText("%2ld min  %2ld sec", minutes, seconds);
  if (seconds > 0) return plat::FormatText("%2ld sec", seconds);
  // Times under one second, zero included, show as "1 sec".
  return "1 sec";
}

std::string CSoundInfo::RecordingDateText() const {
  return DateTimeText(recordingDate, recordingTime);
}

std::string CSoundInfo::ProcessingDateText() const {
  return DateTimeText(processingDate, processingTime);
}

bool GetInfoFileName(const std::string& path, std::string& out) {
  std::string name = CompanionFilePath(path, "INF");
  // An empty companion path answers false and leaves out untouched.
  if (name.empty()) return false;
  out = std::move(name);
  return true;
}

bool HasInfoFile(const std::string& path, std::string* infoPath) {
  std::string name;
  if (!GetInfoFileName(path, name) || !FileExists(name)) return false;
  // infoPath is set only when the file exists.
  if (infoPath) *infoPath = std::move(name);
  return true;
}

int GetNodeNumber(const std::string& path) {
  if (path.size() < 6) return -1;
  // Takes the two characters before the last four: "TAKE07.WAV" gives 7. A path shorter than six
  // characters, or non-digits in those places, gives -1.
  const char tens = path[path.size() - 6];
  const char units = path[path.size() - 5];
  if (tens < '0' || tens > '9' || units < '0' || units > '9') return -1;
  return (tens - '0') * 10 + (units - '0');
}
