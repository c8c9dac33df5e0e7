/*
 * Holds the playlist as owned entries plus a recorded directory, and converts it to and from the
 * object-archive bytes of a playlist file. Reading builds the new directory and entries in locals
 * and moves them into the document only when the whole file parsed, then checks each entry against
 * its soundfile on disk. The soundfile helpers open a file, take its playing time and whole-file
 * size, and close it; adding and validating entries both rely on them. Failures are reported
 * through ShowError, with every message cut to kMessageLimit.
 */
#include "burnlet/BurnletDoc.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>

#include "burnlet/SoundfileOpen.h"
#include "platform/StringTable.h"
#include "storage/FileServices.h"
#include "storage/MessageBoxes.h"
#include "storage/ObjectArchive.h"
#include "storage/PathUtil.h"
#include "storage/WaveFile.h"
#include "storage/WholeFileSave.h"

namespace {

// The smallest object in the entry array: a null element's tag.
constexpr std::size_t kMinElementBytes = 2;

// Cuts by byte count, so a text of 300 bytes with limit 255 keeps its first 255 bytes; shorter
// texts come back unchanged.
std::string Limit(std::string text, std::size_t limit) {
  if (text.size() > limit) text.resize(limit);
  return text;
}

// The text with every control byte written as \xNN, so that a damaged path shows what it
// holds instead of breaking the message's lines.
std::string EscapeControlBytes(const std::string& text) {
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      char code[8];
      std::snprintf(code, sizeof code, "\\x%02X", byte);
      out += code;
    } else {
      out += c;
    }
  }
  return out;
}

std::string FileNameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// Only the first occurrence of each mark is replaced, in argument order: "%1 cannot be read as a
// playlist: %2." with {"a.bpl", "bad count"} gives "a.bpl cannot be read as a playlist: bad
// count.".
std::string FormatFrameworkText(std::string text, const std::vector<std::string>& arguments) {
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string mark = "%" + std::to_string(i + 1);
    const std::size_t at = text.find(mark);
    if (at != std::string::npos) text.replace(at, mark.size(), arguments[i]);
  }
  return text;
}

CBurnletDoc::CBurnletDoc() = default;
CBurnletDoc::~CBurnletDoc() = default;

bool CBurnletDoc::OnNewDocument() {
  // Clears the entries and the title path before recording the current directory, then asks the
  // views to redraw everything (hint 0).
  RemoveAll();
  pathName_.clear();
  SetDirectory();
  UpdateAllViews(0);
  return true;
}

std::vector<std::uint8_t> CBurnletDoc::Serialize() const {
  CArchiveWriter archive;
  archive.String(directory_);
  archive.Count(static_cast<std::uint32_t>(entries_.size()));
  for (const auto& entry : entries_) {
    // Every entry is written behind a class tag with the current schema, which is what Deserialize
    // checks through ObjectTag.
    archive.ObjectTag(CWaveFileInfo::kClassName, CWaveFileInfo::kSchema);
    entry->Store(archive);
  }
  return archive.Data();
}

bool CBurnletDoc::Deserialize(const std::uint8_t* data, std::size_t size, const std::string& name) {
  CArchiveReader archive(data, size);
  std::string directory = archive.String();
  // The smallest element size is passed along with the count read.
  const std::uint32_t count = archive.Count(kMinElementBytes);
  std::vector<std::unique_ptr<CWaveFileInfo>> entries;
  const std::vector<ArchiveClass> known = {{CWaveFileInfo::kClassName, CWaveFileInfo::kSchema}};
  std::uint32_t empty = 0;  // null elements: they hold no entry and are left out
  for (std::uint32_t i = 0; i < count && archive.Ok(); ++i) {
    // ObjectTag answers -1 for a null element and the index into known otherwise, so 0 is the only
    // class that yields an entry; any other answer stops the loop and the end check or the
    // reader's error decides.
    const int kind = archive.ObjectTag(known);
    if (kind == -1) {
      ++empty;
      continue;
    }
    if (kind != 0) break;
    auto entry = std::make_unique<CWaveFileInfo>();
    entry->Load(archive);
    // An entry whose fields fail to load is not kept, and the failed reader ends the loop.
    if (archive.Ok()) entries.push_back(std::move(entry));
  }
  // The entries end the file: bytes after them mean a count or a field was damaged.
  if (archive.Ok() && !archive.AtEnd()) {
    archive.Fail(std::to_string(archive.Remaining()) + " bytes follow its last entry");
  }
  if (!archive.Ok()) {
    const std::string& reason = archive.Error();
    // The reader's error text decides the message: a schema or class mismatch gets the short
    // "incorrect schema" text, anything else the text that includes the reason.
    const bool foreignClass = reason.find("has schema") != std::string::npos ||
                              reason.find("unknown class") != std::string::npos;
    const std::string text = foreignClass
                                 ? FormatFrameworkText(plat::LoadString(IDS_BAD_SCHEMA), {PathForText(name)})
                                 : FormatFrameworkText(plat::LoadString(IDS_BAD_PLAYLIST), {PathForText(name), reason});
    // Returns before touching directory_ or entries_, so a failed read leaves the document as it
    // was.
    ShowError(Limit(text, kMessageLimit));
    return false;
  }
  // Null elements are not an error; the file still loads. For example count 5 with 2 nulls reports
  // "2 of its 5 entries" and keeps 3.
  if (empty > 0) {
    ShowError(Limit(FormatFrameworkText(plat::LoadString(IDS_EMPTY_ENTRIES),
                                        {name, std::to_string(empty), std::to_string(count)}),
                    kMessageLimit));
  }
  directory_ = std::move(directory);
  entries_ = std::move(entries);
  // Validation may show a message per missing entry and drop it, so the loaded list can be shorter
  // than the file's.
  ValidateEntries();
  return true;
}

bool CBurnletDoc::OnOpenDocument(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  if (!ReadWholeFile(path, &bytes)) {
    // A file that cannot be read is reported here; Deserialize reports its own failures, so the
    // next line returns false without a second message.
    ShowError(Limit(plat::FormatText(plat::LoadString(IDS_OPEN_FAILED).c_str(), PathForText(path).c_str()), kMessageLimit));
    return false;
  }
  if (!Deserialize(bytes.data(), bytes.size(), path)) return false;
  // The title path changes only after a successful read, so a failed open keeps the old title.
  pathName_ = path;
  UpdateAllViews(0);
  return true;
}

bool CBurnletDoc::OnSaveDocument(const std::string& path) {
  const std::vector<std::uint8_t> bytes = Serialize();
  // On failure the path and title stay as they were.
  if (!SaveWholeFile(path, bytes.data(), bytes.size())) return false;
  pathName_ = path;
  return true;
}

std::string CBurnletDoc::GetTitle() const {
  // Takes the part after the last '/', e.g. "/home/lists/party.bpl" gives "party.bpl".
  return pathName_.empty() ? std::string("NewList") : FileNameOf(pathName_);
}

void CBurnletDoc::SetDirectory(const std::string& path) {
  directory_ = path;
}

void CBurnletDoc::SetDirectory() {
  std::vector<char> buffer(4096);
  // When getcwd fails, for example because the path does not fit the 4096-byte buffer, the
  // directory becomes empty.
  directory_ = getcwd(buffer.data(), buffer.size()) ? std::string(buffer.data()) : std::string();
}

bool CBurnletDoc::ReadSoundfileFacts(const std::string& path, WAVEFILEHEADER* header, std::int32_t* seconds,
                                     std::int64_t* bytes) {
  CWaveFile file;
  WAVEFILEHEADER h;
  if (!OpenSoundfileReadOnly(file, path, &h)) return false;
  // The header is copied out only when the caller asked for it; AddFile passes null.
  if (header) *header = h;
  TakeSoundfileFacts(file, h, seconds, bytes);
  return true;
}

void CBurnletDoc::TakeSoundfileFacts(CWaveFile& file, const WAVEFILEHEADER& h, std::int32_t* seconds,
                                     std::int64_t* bytes) {
  // The size of the whole file in bytes: the plain file's length, not the frames.
  const std::int64_t size = file.CBufferedFile::GetLength();
  file.Close();
  // Integer division truncates, e.g. dataSize 88200 at 176400 bytes per second gives 0, which the
  // clamp then raises to 1 second.
  const std::int64_t duration = h.dataSize / h.bytesPerSecond;
  if (seconds) *seconds = static_cast<std::int32_t>(std::clamp<std::int64_t>(duration, 1, INT32_MAX));
  // A negative length is reported as 0 bytes.
  if (bytes) *bytes = std::max<std::int64_t>(0, size);
}

int CBurnletDoc::AddFile(const std::string& path, const std::string& title) {
  std::int32_t seconds = 0;
  std::int64_t bytes = 0;
  if (!ReadSoundfileFacts(path, nullptr, &seconds, &bytes)) return 0;
  entries_.push_back(std::make_unique<CWaveFileInfo>(path, title, seconds, bytes));
  // After a successful append the new entry is the last one, so its index is the count minus one.
  return GetCount() - 1;
}

void CBurnletDoc::RemoveEntry(int i) {
  entries_.erase(entries_.begin() + i);
}

void CBurnletDoc::RemoveAll() {
  entries_.clear();
}

void CBurnletDoc::SwapEntries(int i, int j) {
  // Swaps the owning pointers, so each entry object moves whole with all its fields.
  std::swap(entries_[static_cast<std::size_t>(i)], entries_[static_cast<std::size_t>(j)]);
}

std::string CBurnletDoc::FormatEntry(int i) const {
  const CWaveFileInfo& e = GetEntry(i);
  const long s = e.seconds;
  char tail[64];
  // For 125 seconds this gives "      2.05": minutes 2, then the tens and units of the remaining
  // 65-second part's seconds (0 and 5), since 125 % 10 equals 5.
  std::snprintf(tail, sizeof tail, "     %2ld.%1ld%1ld", s / 60, (s % 60) / 10, s % 10);
  char number[16];
  std::snprintf(number, sizeof number, "%2d. ", i + 1);
  std::string title = e.title;
  // The title is padded to 12 characters and cut so that the whole line keeps to its limit.
  if (title.size() < 12) title.append(12 - title.size(), ' ');
  // The room is what is left of 127 characters after the number and tail, e.g. " 5. " (4) plus a
  // 10-character tail leaves 113 for the title; min keeps it from going below zero.
  const std::size_t room = kEntryLineLimit - std::min(kEntryLineLimit, std::string(number).size() + std::string(tail).size());
  if (title.size() > room) title.resize(room);
  return Limit(std::string(number) + title + tail, kEntryLineLimit);
}

std::int64_t CBurnletDoc::GetTotalSeconds() const {
  std::int64_t total = 0;
  // Sums 64-bit values so long lists of large files cannot overflow the int32 per-entry fields.
  for (const auto& e : entries_) total += e->seconds;
  return total;
}

std::int64_t CBurnletDoc::GetTotalBytes() const {
  std::int64_t total = 0;
  for (const auto& e : entries_) total += e->bytes;
  return total;
}

void CBurnletDoc::ValidateEntries() {
  std::size_t i = 0;
  while (i < entries_.size()) {
    CWaveFileInfo& entry = *entries_[i];
    // Opened without the soundfile class's messages: one message says what stands under the
    // name, or that nothing does, and that the entry goes.
    CWaveFile file;
    WAVEFILEHEADER h;
    std::string reason;
    const SoundfileOpening found = OpenSoundfileQuietly(file, entry.path, &h, &reason);
    if (found == SoundfileOpening::kOpened) {
      TakeSoundfileFacts(file, h, &entry.seconds, &entry.bytes);
      // The index advances only when an entry is kept; after an erase the same index already holds
      // the next entry.
      ++i;
      continue;
    }
    // Title, path and reason are escaped so control bytes from a damaged file cannot split the
    // message's lines.
    const std::string title = EscapeControlBytes(entry.title);
    const std::string shown = EscapeControlBytes(PathForText(entry.path));
    const std::string text =
        found == SoundfileOpening::kMissing
            ? plat::FormatText(plat::LoadString(IDS_CANNOT_FIND_FILE).c_str(), title.c_str(), shown.c_str())
            : plat::FormatText(plat::LoadString(IDS_CANNOT_USE_FILE).c_str(), title.c_str(), shown.c_str(),
                               EscapeControlBytes(reason).c_str());
    ShowError(Limit(text, kMessageLimit));
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
  }
}
