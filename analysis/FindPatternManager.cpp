/*
 * Holds the named pattern library in memory and moves it to and from its archive file. Load reads
 * the whole file, and Decode checks every pattern into a local list before it replaces the
 * library, so a damaged file leaves the library empty. Add, Rename and Remove set changed_;
 * SaveIfChanged writes Encode's bytes only then, and never over a file that Load could not read.
 * GetFindPatternState keeps the program-wide dialog state, and the two setup functions copy four
 * of its values to and from a record.
 */
#include "analysis/FindPatternManager.h"

#include <algorithm>
#include <cctype>

#include "platform/FileApi.h"
#include "platform/SettingsDir.h"
#include "platform/StringTable.h"
#include "storage/MessageBoxes.h"
#include "storage/ObjectArchive.h"
#include "storage/PathUtil.h"
#include "storage/WholeFileSave.h"

namespace {
constexpr unsigned kMsgDuplicateName = 5345;
constexpr unsigned kMsgLibraryDamaged = 5399;
constexpr unsigned kMsgLibraryUnreadable = 5415;

// The comparison runs byte by byte through tolower on unsigned char, so "Kick" matches "KICK", but
// strings of different byte lengths never match.
bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Tag, sample count, an empty name and the fewest samples: the least a pattern takes.
constexpr std::size_t kMinPatternBytes = 2 + 4 + 1 + 2 * CFindPatternPattern::kMinSamples;
}  // namespace

int CFindPatternManager::FindByName(std::string_view name) const {
  for (std::size_t i = 0; i < patterns_.size(); ++i) {
    if (SameNameIgnoringCase(patterns_[i].name, name)) return static_cast<int>(i);
  }
  return -1;
}

// The duplicate test runs before the length test, so only a duplicate name is reported; bad
// samples fail silently. A name longer than 32 bytes is cut to its first 32.
int CFindPatternManager::AddPattern(std::string_view name, const std::int16_t* samples, int n) {
  if (FindByName(name) >= 0) {
    ShowErrorId(kMsgDuplicateName);
    return -1;
  }
  if (!samples || n < CFindPatternPattern::kMinSamples || n > CFindPatternPattern::kMaxSamples) return -1;
  CFindPatternPattern pattern;
  pattern.name = std::string(name.substr(0, kMaxNameLength));
  pattern.samples.assign(samples, samples + n);
  patterns_.push_back(std::move(pattern));
  changed_ = true;
  return GetCount() - 1;
}

// Renaming may create a duplicate name; only AddPattern checks names.
bool CFindPatternManager::Rename(int index, std::string_view name) {
  if (index < 0 || index >= GetCount()) return false;
  patterns_[static_cast<std::size_t>(index)].name = std::string(name.substr(0, kMaxNameLength));
  changed_ = true;
  return true;
}

bool CFindPatternManager::Remove(int index) {
  if (index < 0 || index >= GetCount()) return false;
  patterns_.erase(patterns_.begin() + index);
  changed_ = true;
  return true;
}

// Writes the count, then for each pattern its tag, sample count, name and samples, in the order
// Decode reads them.
std::vector<std::uint8_t> CFindPatternManager::Encode() const {
  CArchiveWriter w;
  w.Count(static_cast<std::uint32_t>(patterns_.size()));
  for (const CFindPatternPattern& p : patterns_) {
    w.ObjectTag(CFindPatternPattern::kClassName, CFindPatternPattern::kSchema);
    w.U32(static_cast<std::uint32_t>(p.samples.size()));
    w.String(p.name);
    for (std::int16_t v : p.samples) w.I16(v);
  }
  return w.Data();
}

bool CFindPatternManager::Decode(const std::uint8_t* bytes, std::size_t size, std::string* reason) {
  CArchiveReader r(bytes, size);
  const std::vector<ArchiveClass> known = {{CFindPatternPattern::kClassName, CFindPatternPattern::kSchema}};
  // Count is handed the least size of one pattern, 2 + 4 + 1 + 2 * 50 = 107 bytes.
  const std::uint32_t count = r.Count(kMinPatternBytes);
  std::vector<CFindPatternPattern> patterns;
  for (std::uint32_t i = 0; i < count && r.Ok(); ++i) {
    // ObjectTag answers an index into known; anything but 0, the only class, ends the read.
    if (r.ObjectTag(known) != 0) {
      r.Fail("a pattern is missing");
      break;
    }
    const std::uint32_t n = r.U32();
    CFindPatternPattern p;
    p.name = r.String();
    if (!r.Ok()) break;
    // The sample count is checked before anything is allocated, and the test after it makes sure 2
    // * n bytes remain; for example, n = 300 needs 600 bytes.
    if (n < CFindPatternPattern::kMinSamples || n > CFindPatternPattern::kMaxSamples) {
      r.Fail("a pattern holds " + std::to_string(n) + " samples");
      break;
    }
    if (r.Remaining() < 2u * n) {
      r.Fail("the file ends inside a pattern");
      break;
    }
    p.samples.resize(n);
    for (std::int16_t& v : p.samples) v = r.I16();
    patterns.push_back(std::move(p));
  }
  // Bytes left after the last pattern also mark the file damaged.
  if (r.Ok() && !r.AtEnd()) r.Fail("bytes follow the last pattern");
  if (!r.Ok()) {
    if (reason) *reason = r.Error();
    return false;
  }
  // The library is replaced only after every pattern and the end of the file have checked out.
  patterns_ = std::move(patterns);
  return true;
}

std::string CFindPatternManager::PathIn(const std::string& folder) {
  return (folder.empty() ? plat::SettingsDirectory() : folder) + "/" + kFileName;
}

// All state is reset first, so any failed load leaves an empty, unchanged library.
bool CFindPatternManager::Load(const std::string& path) {
  patterns_.clear();
  damaged_ = false;
  changed_ = false;
  unreadable_.clear();
  std::vector<std::uint8_t> bytes;
  std::string why;
  if (!ReadWholeFile(path, &bytes, &why)) {
    // No file: an empty library. One that exists but cannot be read is never written over.
    if (why.empty()) return true;
    unreadable_ = why;
    ShowError(plat::FormatText(plat::LoadString(kMsgLibraryUnreadable).c_str(), PathForText(path).c_str(),
                               why.c_str()));
    return false;
  }
  std::string reason;
  if (!Decode(bytes.data(), bytes.size(), &reason)) {
    damaged_ = true;
    ShowError(plat::FormatText(plat::LoadString(kMsgLibraryDamaged).c_str(), PathForText(path).c_str(),
                               reason.c_str()));
    return false;
  }
  return true;
}

bool CFindPatternManager::SaveIfChanged(const std::string& path) {
  if (!changed_) return true;
  if (!unreadable_.empty()) {
    // Refused once: the change counts as dealt with, so a second call says nothing more.
    ShowSaveRefused(path, unreadable_);
    changed_ = false;
    return true;
  }
  const std::size_t slash = path.find_last_of('/');
  // The folder is created before the write; a path with no slash, or with only a leading slash, is
  // written as it stands.
  if (slash != std::string::npos && slash > 0) plat::EnsureDirectory(path.substr(0, slash));
  const std::vector<std::uint8_t> bytes = Encode();
  if (!SaveWholeFile(path, bytes.data(), bytes.size())) return false;
  changed_ = false;
  // A successful save has replaced the damaged file, so the damaged flag is cleared.
  damaged_ = false;
  return true;
}

// A function-local static, created on the first call and kept for the run.
FindPatternState& GetFindPatternState() {
  static FindPatternState state;
  return state;
}

std::array<int, 4> CaptureFindPatternSetup(const FindPatternState& state) {
  return {state.shape, state.scale, state.length, state.selection};
}

void ApplyFindPatternSetup(const std::array<int, 4>& values, FindPatternState& state) {
  // An index outside 0..4 falls back to 2, so 7 becomes 2; a selection of -5 becomes -1, and one
  // past the library is dropped by the dialog's constructor.
  auto index = [](int v) { return v >= 0 && v <= 4 ? v : 2; };
  state.shape = index(values[0]);
  state.scale = index(values[1]);
  state.length = index(values[2]);
  state.selection = values[3] >= 0 ? values[3] : -1;
}
