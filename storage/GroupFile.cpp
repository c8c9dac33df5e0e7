/*
 * Reads, checks and writes group files: a setup record followed by the counted wave-window records
 * and then the binary-window records, with marker positions after wave records in newer groups.
 * Read wraps an open file in a FileSource and Decode wraps bytes in a MemorySource. Both feed
 * DecodeGroup, which takes the setup record, then each counted record through ReadWindow, then
 * hands any trailing bytes to FindLeftOutWindows. Encode rebuilds the counts from the records it
 * actually writes. OpenWindows replays a read group through an IGroupReader, setup first.
 */
#include "storage/GroupFile.h"

#include <algorithm>
#include <cstring>

#include "platform/ByteCodec.h"
#include "platform/StringTable.h"
#include "storage/BufferedFile.h"
#include "storage/FileServices.h"
#include "storage/MessageBoxes.h"
#include "storage/PathUtil.h"
#include "storage/WholeFileSave.h"

namespace {

// String-table ids of the messages and reasons shown by Read and CheckGroupFileName.
constexpr unsigned kMsgBadGroup = 5002;
constexpr unsigned kMsgNotGroupName = 5245;
constexpr unsigned kMsgPathReason = 5430;
constexpr unsigned kMsgGroupSetupDamaged = 5468;
constexpr unsigned kMsgGroupWindowsDamaged = 5469;
constexpr unsigned kMsgGroupWindowsLeftOut = 5540;
constexpr unsigned kMsgGroupBytesLeftOver = 5541;
// Setup versions from this one on store marker positions after wave records; older groups never
// do.
constexpr int kFirstVersionWithMarkers = 28;
// The record revision (an int16 at kRevisionOffset) from which a current-layout wave record
// carries its marker count.
constexpr int kFirstRevisionWithMarkers = 27;

// Offsets in a window-state record [bytes].
constexpr std::size_t kKindOffset = 2;
constexpr std::size_t kPathOffset = 4;
// Width of the stored path field; Path keeps at most one less than this, 143 characters.
constexpr std::size_t kPathField = 144;
constexpr std::size_t kMinimisedOffset = 300;
constexpr std::size_t kLayoutMarkOffset = 336;
constexpr std::size_t kRevisionOffset = 480;
constexpr std::size_t kMaximisedOffset = 482;
constexpr std::size_t kMarkerCountOffset = 2760;
// The layout marker with its terminating zero.
constexpr char kLayoutMark[] = "VERSION 2.0";

// Answers 0 for a field that reaches past the block, so a short old-layout record reads as zero
// instead of reading out of range; a 480-byte record asked for offset 2760 gives 0.
std::int32_t FieldI32(const std::vector<std::uint8_t>& state, std::size_t offset) {
  return offset + 4 <= state.size() ? le::GetI32(&state[offset]) : 0;
}

std::int16_t FieldI16(const std::vector<std::uint8_t>& state, std::size_t offset) {
  return offset + 2 <= state.size() ? le::GetI16(&state[offset]) : 0;
}

// Where the stored bytes of a group come from: a file read piece by piece, or bytes in
// memory. Take answers false when fewer than n bytes are left.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual bool Take(void* out, std::size_t n) = 0;
  virtual std::int64_t Remaining() const = 0;
};

// Reads from a caller-owned buffer that must outlive the source; it never copies or frees it.
class MemorySource : public ByteSource {
 public:
  MemorySource(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool Take(void* out, std::size_t n) override {
    // Compared as n > size_ - pos_ so that a large n cannot overflow pos_ + n.
    if (n > size_ - pos_) return false;
    if (n) std::memcpy(out, data_ + pos_, n);
    pos_ += n;
    return true;
  }
  std::int64_t Remaining() const override { return static_cast<std::int64_t>(size_ - pos_); }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// Counts down from the length given at construction, so Remaining stays right without asking the
// file again.
class FileSource : public ByteSource {
 public:
  FileSource(CBufferedFile& file, std::int64_t length) : file_(file), remaining_(length) {}
  bool Take(void* out, std::size_t n) override {
    if (static_cast<std::int64_t>(n) > remaining_) return false;
    auto* p = static_cast<std::uint8_t*>(out);
    while (n > 0) {
      // Reads at most 1 MiB at a time, so the chunk always fits the int32 size that Read takes.
      const auto chunk = static_cast<std::int32_t>(std::min<std::size_t>(n, 1 << 20));
      const std::int32_t got = file_.Read(p, chunk);
      // A read that answers 0 or less ends the take as failed; bytes already copied stay in out.
      if (got <= 0) return false;
      p += got;
      n -= static_cast<std::size_t>(got);
      remaining_ -= got;
    }
    return true;
  }
  std::int64_t Remaining() const override { return remaining_; }

 private:
  CBufferedFile& file_;
  std::int64_t remaining_;
};

// Reads one window record of the given kind (and its markers) from source.
bool ReadWindow(ByteSource& source, bool wave, bool withMarkers, GroupWindowRecord& out) {
  // The length field is kept as the first two bytes of state, so state holds the record exactly as
  // stored.
  std::uint8_t lengthField[2];
  if (!source.Take(lengthField, 2)) return false;
  const std::int16_t length = le::GetI16(lengthField);
  // The length is checked before anything is allocated, so a damaged field can never ask for more
  // than kMaxSize bytes.
  if (length < static_cast<std::int16_t>(GroupWindowRecord::kMinSize) ||
      length > static_cast<std::int16_t>(GroupWindowRecord::kMaxSize)) {
    return false;
  }
  out.wave = wave;
  out.state.resize(static_cast<std::size_t>(length));
  std::memcpy(out.state.data(), lengthField, 2);
  if (!source.Take(out.state.data() + 2, out.state.size() - 2)) return false;
  const std::int16_t kind = FieldI16(out.state, kKindOffset);
  // A record whose kind is not that of its place (wave or binary) counts as damage.
  if (kind != (wave ? GroupWindowRecord::kWaveKind : GroupWindowRecord::kBinaryKind)) return false;
  out.markers.clear();
  // Markers are read only for wave records in groups whose version has them and whose record
  // reaches a marker count.
  if (!wave || !withMarkers || !out.HasMarkerCount()) return true;
  const std::int32_t count = FieldI32(out.state, kMarkerCountOffset);
  // Checked against the bytes left before allocating: a count of 1,000 needs 4,000 more bytes, or
  // the record is refused.
  if (count < 0 || static_cast<std::int64_t>(count) * 4 > source.Remaining()) return false;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count) * 4);
  if (!source.Take(bytes.data(), bytes.size())) return false;
  out.markers.resize(static_cast<std::size_t>(count));
  for (std::size_t i = 0; i < out.markers.size(); ++i) out.markers[i] = le::GetI32(&bytes[4 * i]);
  return true;
}

// A group ends with its last counted window: bytes after it mean a window count was
// damaged (lowered), and the records there would be lost without a word. Notes how many
// bytes follow and the paths of the window records found in them, of either kind; the
// scan stops at the first bytes that are no record, and looks at no more than 64 records.
void FindLeftOutWindows(ByteSource& source, bool withMarkers, CGroupFile& out) {
  out.leftOverBytes = source.Remaining();
  out.leftOutWindows.clear();
  if (out.leftOverBytes <= 0) return;
  // 64 records of the largest size, each with 4 bytes of room, bound the scan to 455,296 bytes.
  constexpr std::int64_t kScanLimit = 64 * static_cast<std::int64_t>(GroupWindowRecord::kMaxSize + 4);
  std::vector<std::uint8_t> rest(static_cast<std::size_t>(std::min(out.leftOverBytes, kScanLimit)));
  // If the bytes cannot be taken, leftOverBytes is still set, so Read reports the bytes with no
  // window names.
  if (!source.Take(rest.data(), rest.size())) return;
  std::size_t at = 0;
  while (at < rest.size()) {
    bool found = false;
    // Each position is tried first as a binary record, then as a wave record; the first that
    // decodes is taken.
    for (const bool wave : {false, true}) {
      MemorySource record(rest.data() + at, rest.size() - at);
      GroupWindowRecord window;
      if (ReadWindow(record, wave, withMarkers, window)) {
        out.leftOutWindows.push_back(window.Path());
        // Moves past the record and its markers by the bytes its MemorySource consumed.
        at = rest.size() - static_cast<std::size_t>(record.Remaining());
        found = true;
        break;
      }
    }
    if (!found) break;
  }
}

// reasonId, when given, is set to the text saying which part is damaged.
bool DecodeGroup(ByteSource& source, CGroupFile& out, unsigned* reasonId = nullptr) {
  // Set first so that any failure before the windows are reached is reported as a damaged setup.
  if (reasonId) *reasonId = kMsgGroupSetupDamaged;
  // The first 1,570 bytes hold the version, which says how long the record is.
  std::uint8_t bytes[CSetupRecord::kSize] = {};
  // The old setup size is read first because only the version inside it tells whether more setup
  // bytes follow.
  if (!source.Take(bytes, CSetupRecord::kOldSize)) return false;
  const int version = CSetupRecord::PeekVersion(bytes, CSetupRecord::kOldSize);
  const std::size_t stored = CSetupRecord::StoredSize(version);
  if (stored > CSetupRecord::kOldSize &&
      !source.Take(bytes + CSetupRecord::kOldSize, stored - CSetupRecord::kOldSize)) {
    return false;
  }
  // The group is built in a local object and moved into out only at the end, so a failed decode
  // leaves out unchanged.
  CGroupFile next;
  if (!next.setup.Decode(bytes, stored)) return false;
  if (next.setup.waveWindowCount < 0 || next.setup.binaryWindowCount < 0) return false;
  // From here on, a failure is reported as damaged windows.
  if (reasonId) *reasonId = kMsgGroupWindowsDamaged;
  const bool withMarkers = version >= kFirstVersionWithMarkers;
  const int total = next.setup.waveWindowCount + next.setup.binaryWindowCount;
  // Each record takes at least kMinSize bytes: counts the file cannot hold are damage.
  if (static_cast<std::int64_t>(total) * static_cast<std::int64_t>(GroupWindowRecord::kMinSize) >
      source.Remaining()) {
    return false;
  }
  next.windows.resize(static_cast<std::size_t>(total));
  for (int i = 0; i < total; ++i) {
    // The first waveWindowCount records are wave records, the rest binary, as Encode writes them.
    const bool wave = i < next.setup.waveWindowCount;
    if (!ReadWindow(source, wave, withMarkers, next.windows[static_cast<std::size_t>(i)])) return false;
  }
  FindLeftOutWindows(source, withMarkers, next);
  out = std::move(next);
  return true;
}

// Encode leaves out records whose block could not have come from ReadWindow.
bool ValidSize(const GroupWindowRecord& record) {
  return record.state.size() >= GroupWindowRecord::kMinSize &&
         record.state.size() <= GroupWindowRecord::kMaxSize;
}

}  // namespace

// Compares 12 bytes, the marker with its terminating zero, so the record must be at least 348
// bytes long.
bool GroupWindowRecord::IsCurrentLayout() const {
  return state.size() >= kLayoutMarkOffset + sizeof kLayoutMark &&
         std::memcmp(&state[kLayoutMarkOffset], kLayoutMark, sizeof kLayoutMark) == 0;
}

bool GroupWindowRecord::IsMinimised() const {
  return FieldI16(state, kMinimisedOffset) != 0;
}

// Offset 482 means "maximised" only in the current layout; old-layout records always answer false.
bool GroupWindowRecord::IsMaximised() const {
  return IsCurrentLayout() && FieldI16(state, kMaximisedOffset) != 0;
}

// Answers an empty path for a record too short to hold the path field.
std::string GroupWindowRecord::Path() const {
  if (state.size() < kPathOffset + kPathField) return {};
  le::Reader r(&state[kPathOffset], kPathField);
  std::string path = r.Text(kPathField);
  if (path.size() > kPathField - 1) path.resize(kPathField - 1);
  return path;
}

// Requires at least 2,764 bytes so the int32 count at offset 2760 is within the block.
bool GroupWindowRecord::HasMarkerCount() const {
  return wave && IsCurrentLayout() && state.size() >= kMarkerCountOffset + 4 &&
         FieldI16(state, kRevisionOffset) >= kFirstRevisionWithMarkers;
}

// Decodes bytes in memory with the same checks as Read but shows no message.
bool CGroupFile::Decode(const std::uint8_t* data, std::size_t size) {
  MemorySource source(data, size);
  return DecodeGroup(source, *this);
}

// Shows the damage reason chosen by DecodeGroup on failure; on success with trailing bytes, names
// the left-out windows while still answering true.
bool CGroupFile::Read(const std::string& path) {
  CBufferedFile file;
  if (!file.Open(path, OF_READ)) return false;
  FileSource source(file, file.GetLength());
  unsigned reasonId = 0;
  const bool read = DecodeGroup(source, *this, &reasonId);
  // The file is closed before any message box is shown.
  file.Close();
  if (!read) {
    ShowError(plat::LoadString(kMsgBadGroup) + "\n" +
              plat::FormatText(plat::LoadString(kMsgPathReason).c_str(), PathForText(path).c_str(),
                               plat::LoadString(reasonId).c_str()));
  } else if (leftOverBytes > 0) {
    // The counted windows are restored; the user learns which could not be.
    std::string names;
    for (const std::string& window : leftOutWindows)
      names += "\n" + (window.empty() ? std::string("?") : PathForText(window));
    // Picks the text that lists window paths only when at least one record was found among the
    // trailing bytes.
    const unsigned id = leftOutWindows.empty() ? kMsgGroupBytesLeftOver : kMsgGroupWindowsLeftOut;
    ShowError(plat::FormatText(plat::LoadString(id).c_str(), PathForText(path).c_str(),
                               static_cast<long long>(leftOverBytes), names.c_str()));
  }
  return read;
}

// Always writes the current setup version, wave records before binary ones whatever their order in
// windows, and counts only the records written.
std::vector<std::uint8_t> CGroupFile::Encode() const {
  CSetupRecord head = setup;
  head.version = CSetupRecord::kVersion;
  head.waveWindowCount = 0;
  head.binaryWindowCount = 0;
  std::vector<std::uint8_t> body;
  for (const bool wave : {true, false}) {
    for (const GroupWindowRecord& record : windows) {
      if (record.wave != wave || !ValidSize(record)) continue;
      std::vector<std::uint8_t> state = record.state;
      // The length and kind fields are rewritten from the block size and the wave flag, so a stale
      // field cannot desynchronise the reader.
      le::PutI16(state.data(), static_cast<std::int16_t>(state.size()));
      le::PutI16(&state[kKindOffset], wave ? GroupWindowRecord::kWaveKind : GroupWindowRecord::kBinaryKind);
      // Built from the rewritten block so that HasMarkerCount judges the layout and revision that
      // will actually be stored.
      GroupWindowRecord written{wave, state, {}};
      const bool withMarkers = written.HasMarkerCount();
      // Markers are written only where the record has a count field; a record without one loses
      // its markers.
      if (withMarkers)
        le::PutI32(&state[kMarkerCountOffset], static_cast<std::int32_t>(record.markers.size()));
      body.insert(body.end(), state.begin(), state.end());
      if (withMarkers) {
        for (const std::int32_t position : record.markers) {
          std::uint8_t field[4];
          le::PutI32(field, position);
          body.insert(body.end(), field, field + 4);
        }
      }
      ++(wave ? head.waveWindowCount : head.binaryWindowCount);
    }
  }
  // The setup record is always written at its full current size.
  std::vector<std::uint8_t> out(CSetupRecord::kSize);
  std::uint8_t record[CSetupRecord::kSize];
  head.Encode(record);
  std::copy(record, record + CSetupRecord::kSize, out.begin());
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

bool CGroupFile::Write(const std::string& path) const {
  const std::vector<std::uint8_t> bytes = Encode();
  return SaveWholeFile(path, bytes.data(), bytes.size());
}

// Opens minimised windows in a first pass and the rest in a second; the answer reflects every
// record, whether or not OpenWindow succeeded.
bool CGroupFile::OpenWindows(IGroupReader& reader) const {
  reader.ApplySetup(setup);
  for (const GroupWindowRecord& record : windows) {
    if (record.IsMinimised()) reader.OpenWindow(record);
  }
  bool maximised = false;
  for (const GroupWindowRecord& record : windows) {
    if (!record.IsMinimised()) reader.OpenWindow(record);
    maximised = maximised || record.IsMaximised();
  }
  return maximised;
}

bool CheckGroupFileName(const std::string& path) {
  // Accepts only the group kind; anything else shows the message and answers false.
  if (GetFileKind(path) == kFileKindSqb) return true;
  ShowErrorId(kMsgNotGroupName);
  return false;
}
