#include "restore/NoisePrintLibrary.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>

#include "platform/ByteCodec.h"
#include "platform/FileApi.h"
#include "platform/SettingsDir.h"
#include "platform/StringTable.h"
#include "platform/WriteFailureWatch.h"
#include "restore/NoisePrintCapture.h"
#include "restore/WaveWindow.h"
#include "storage/FileServices.h"
#include "storage/MessageBoxes.h"
#include "storage/ObjectArchive.h"
#include "storage/PathUtil.h"
#include "storage/WaveFile.h"
#include "storage/WholeFileSave.h"

namespace {

constexpr const char* kLibraryFileName = "sonrest.npl";
constexpr std::size_t kCountSize = 2;   // [bytes]
constexpr std::size_t kNumberSize = 4;  // [bytes]

constexpr unsigned kMsgNoNoiseModel = 5253;
constexpr unsigned kMsgMarkBlock = 5258;
constexpr unsigned kMsgNameExists = 5262;
constexpr unsigned kMsgTooMany = 5263;
constexpr unsigned kMsgAnonymous = 5272;
constexpr unsigned kMsgNone = 5273;
constexpr unsigned kMsgInvalidName = 5274;
constexpr unsigned kMsgLibraryDamaged = 5395;
constexpr unsigned kMsgLibraryUnreadable = 5396;
constexpr unsigned kMsgSampleNotChosen = 5885;  // "... %s was not copied to %s: %s. ..."
constexpr unsigned kMsgSampleNotStored = 5886;  // "... %s was not stored as %s: %s. ..."

unsigned char FoldCase(unsigned char c) {
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 'a' + 'A');
  // Windows-1252: the accented small letters 0xE0..0xFE (but the division sign) and the
  // three whose capitals live elsewhere.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<unsigned char>(c - 0x20);
  if (c == 0x9A || c == 0x9C || c == 0x9E) return static_cast<unsigned char>(c - 0x10);
  if (c == 0xFF) return 0x9F;
  return c;
}

std::string SampleFileIn(const std::string& folder, std::int32_t number) {
  return folder + "/" + plat::FormatText("%d", number) + ".nps";
}

// The text messageId naming the noiseprint name, the sample file shown and why it was not
// written.
void SaySampleNotWritten(unsigned messageId, const std::string& name, const std::string& shown,
                         const std::string& why) {
  ShowError(plat::FormatText(plat::LoadString(messageId).c_str(), name.c_str(), PathForText(shown).c_str(),
                             why.c_str()));
}

// Copies the sample file from to to. A write that failed or stopped short is said once, by
// the text messageId naming the noiseprint name, the file shown (to unless given) and the
// cause, instead of by the copy. Answers whether to holds the whole sample (a failed copy
// leaves no file there).
bool CopySample(const std::string& from, const std::string& to, unsigned messageId, const std::string& name,
                const std::string& shown = {}) {
  bool copied;
  int error;
  {
    plat::WriteFailureWatch watch;
    copied = CopyFileWithProgress(from, to) == 0;
    error = watch.Error();
  }
  if (error != 0) SaySampleNotWritten(messageId, name, shown.empty() ? to : shown, WriteFailureCause(error));
  return copied && error == 0;
}

// Copies the sample file from over sample file zero (the current sample, a name of the
// program's own) through a file beside it, which takes the name only once whole: a link
// standing under the name is replaced and its target never written (see RefuseFixedName).
// A copy or a rename that fails keeps the file under the name as it was and is said once by
// the text messageId, naming the noiseprint and zero. Answers whether zero holds the whole
// sample.
bool CopySampleOverZero(const std::string& from, const std::string& zero, unsigned messageId,
                        const std::string& name) {
  if (RefuseFixedName(zero)) return false;
  const std::string beside = CreateFileBeside(zero, "tmp");  // says when the folder takes no new file
  if (beside.empty()) return false;
  if (!CopySample(from, beside, messageId, name, zero)) {
    plat::DeletePath(beside);
    return false;
  }
  errno = 0;
  if (ReplaceWithNewFile(beside, zero) != 0) {
    const int error = errno != 0 ? errno : EIO;
    plat::DeletePath(beside);
    SaySampleNotWritten(messageId, name, zero, std::strerror(error));
    return false;
  }
  return true;
}

}  // namespace

bool EqualNamesIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return FoldCase(static_cast<unsigned char>(x)) == FoldCase(static_cast<unsigned char>(y));
         });
}

std::string GetNoisePrintLibraryPath() {
  return plat::SettingsDirectory() + "/" + kLibraryFileName;
}

bool EnsureNoisePrintSampleFile(const std::string& folder) {
  const std::string path = SampleFileIn(folder, 0);
  if (plat::PathExists(path)) return true;
  if (!plat::EnsureDirectory(folder) || RefuseFixedName(path)) return false;
  // Made beside its name and renamed over it: a link to nothing under the name is replaced.
  return WriteOutputBeside(path, [](const std::string& beside) {
    CWaveFile file;
    return file.Open(beside, OF_CREATE | OF_READWRITE) && file.Close() == 1;
  });
}

void DeleteNoisePrintSampleFile(const std::string& folder) {
  const std::string path = SampleFileIn(folder, 0);
  if (plat::PathExists(path)) plat::DeletePath(path);
}

CNoisePrintLibrary::CNoisePrintLibrary(NoisePrintState& state, std::string folder)
    : state_(state), folder_(std::move(folder)) {}

std::string CNoisePrintLibrary::LibraryPath() const {
  return folder_ + "/" + kLibraryFileName;
}

std::string CNoisePrintLibrary::SampleFilePath(std::int32_t number) const {
  return SampleFileIn(folder_, number);
}

bool CNoisePrintLibrary::Load() {
  entries_.clear();
  deletions_.clear();
  added_.clear();
  unreadable_.clear();
  damaged_ = changed_ = false;
  const std::string path = LibraryPath();
  // Read whole, as the other stores read theirs: only a regular file up to their size limit,
  // never waiting on a named pipe or a device in its place; the messages are the library's own.
  std::vector<std::uint8_t> file;
  std::string unreadable;
  if (!ReadWholeFile(path, &file, &unreadable)) return unreadable.empty() || MarkUnreadable(unreadable);
  const auto length = static_cast<std::int64_t>(file.size());
  const bool haveCount = length >= static_cast<std::int64_t>(kCountSize);
  const std::int64_t count = haveCount ? le::GetU16(file.data()) : 0;
  const std::int64_t expected = static_cast<std::int64_t>(kCountSize + kNumberSize) +
                                count * static_cast<std::int64_t>(CNoisePrintEntry::kSize);
  // What is wrong with the file, for the message: its size or count first, then each entry
  // that cannot serve DeNoise.
  std::vector<std::string> reasons;
  if (!haveCount) {
    reasons.push_back(plat::FormatText("%lld bytes, too short for its count", static_cast<long long>(length)));
  } else if (count > kMaxEntries) {
    reasons.push_back(plat::FormatText("a count of %lld noiseprints, at most %d fit", static_cast<long long>(count),
                                       kMaxEntries));
  }
  if (haveCount && length != expected) {
    reasons.push_back(plat::FormatText("%lld bytes where its count of %lld needs %lld", static_cast<long long>(length),
                                       static_cast<long long>(count), static_cast<long long>(expected)));
  }
  const std::int64_t complete =
      std::max<std::int64_t>(0, length - static_cast<std::int64_t>(kCountSize)) / CNoisePrintEntry::kSize;
  const std::int64_t wanted = std::min({count, complete, static_cast<std::int64_t>(kMaxEntries)});
  std::int32_t next = 1;
  for (std::int64_t i = 0; i < wanted; ++i) {
    CNoisePrintEntry entry;
    entry.Decode(file.data() + kCountSize + static_cast<std::size_t>(i) * CNoisePrintEntry::kSize);
    const std::string problem = entry.Problem();
    if (problem.empty()) {
      entries_.push_back(std::move(entry));
      continue;
    }
    // An entry DeNoise would refuse is left out here, with its reason, rather than offered.
    reasons.push_back(plat::FormatText("noiseprint %lld has %s", static_cast<long long>(i + 1), problem.c_str()));
    // Its sample file stays on disk: no later sample may take its number.
    if (entry.hasSample && entry.sampleNumber >= 1 && entry.sampleNumber < kMaxSampleNumber) {
      next = std::max(next, entry.sampleNumber + 1);
    }
  }
  damaged_ = !reasons.empty();
  if (haveCount && length >= expected)
    next = std::max(next, le::GetI32(file.data() + static_cast<std::size_t>(expected) - kNumberSize));
  Sanitize();
  for (const CNoisePrintEntry& e : entries_) {
    if (e.hasSample) next = std::max(next, e.sampleNumber + 1);
  }
  state_.nextSampleNumber = std::clamp(next, 1, kMaxSampleNumber);
  if (damaged_) {
    std::string why;
    for (const std::string& reason : reasons) why += (why.empty() ? "" : "; ") + reason;
    ShowError(plat::FormatText(plat::LoadString(kMsgLibraryDamaged).c_str(), PathForText(path).c_str(),
                               why.c_str(), GetCount()));
  }
  return !damaged_;
}

// A library that is there but cannot be read is never written over; its entries, and so the
// sample numbers they use, are unknown (Add then skips every number whose file exists).
bool CNoisePrintLibrary::MarkUnreadable(const std::string& why) {
  entries_.clear();
  damaged_ = false;
  unreadable_ = why;
  state_.nextSampleNumber = 1;
  ShowError(plat::FormatText(plat::LoadString(kMsgLibraryUnreadable).c_str(), PathForText(LibraryPath()).c_str(),
                             why.c_str()));
  return false;
}

// Sample numbers name files beside the library: number 0 is the current noiseprint's own
// sample and two entries must never share one, so such numbers are dropped (the entry then
// has no sample).
void CNoisePrintLibrary::Sanitize() {
  std::set<std::int32_t> used;
  for (CNoisePrintEntry& e : entries_) {
    e.hasSample = e.hasSample ? 1 : 0;
    if (!e.hasSample) continue;
    if (e.sampleNumber < 1 || e.sampleNumber >= kMaxSampleNumber || !used.insert(e.sampleNumber).second) {
      e.hasSample = 0;
      e.sampleNumber = 0;
    }
  }
}

bool CNoisePrintLibrary::Save() {
  if (!changed_) {
    if (damaged_ || !unreadable_.empty()) return true;  // the file is left as it is
  } else if (!unreadable_.empty()) {
    // Refused: the file that could not be read stays as it is, and so do the sample files of
    // its unknown entries; the sample files Add copied for entries that are not kept go.
    ShowSaveRefused(LibraryPath(), unreadable_);
    DropChanges();
    return true;
  }
  const std::size_t count = entries_.size();
  std::vector<std::uint8_t> bytes(kCountSize + count * CNoisePrintEntry::kSize + kNumberSize);
  le::PutU16(bytes.data(), static_cast<std::uint16_t>(count));
  for (std::size_t i = 0; i < count; ++i)
    entries_[i].Encode(bytes.data() + kCountSize + i * CNoisePrintEntry::kSize);
  le::PutI32(bytes.data() + bytes.size() - kNumberSize, state_.nextSampleNumber);
  if (!plat::EnsureDirectory(folder_)) {
    SayOutputNotWritten(LibraryPath(), BesideStepText(BesideStep::kNoNewFile), false);
    return false;
  }
  if (!SaveWholeFile(LibraryPath(), bytes.data(), bytes.size())) return false;
  for (std::int32_t n : deletions_) {
    const std::string sample = SampleFilePath(n);
    if (plat::PathExists(sample)) plat::DeletePath(sample);
  }
  deletions_.clear();
  added_.clear();
  damaged_ = changed_ = false;
  return true;
}

void CNoisePrintLibrary::DropChanges() {
  for (std::int32_t n : added_) {
    const std::string sample = SampleFilePath(n);
    if (plat::PathExists(sample)) plat::DeletePath(sample);
  }
  added_.clear();
  deletions_.clear();
  changed_ = false;
}

int CNoisePrintLibrary::FindByName(std::string_view name) const {
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (EqualNamesIgnoringCase(entries_[i].name, name)) return static_cast<int>(i);
  }
  return -1;
}

bool CNoisePrintLibrary::HasAuditionSample() const {
  return state_.current.present && state_.entry.hasSample;
}

void CNoisePrintLibrary::SelectEntry(int index) {
  if (index >= 0 && index < GetCount()) {
    const CNoisePrintEntry& e = entries_[static_cast<std::size_t>(index)];
    e.CopyToNoisePrint(state_.current);
    state_.frameName = e.name;
    state_.selectedIndex = index;
    state_.entry = e;
    state_.entry.sampleNumber = 0;
    if (e.hasSample) {
      const std::string sample = SampleFilePath(e.sampleNumber);
      const bool copied =
          plat::PathExists(sample) && CopySampleOverZero(sample, SampleFilePath(0), kMsgSampleNotChosen, e.name);
      state_.entry.hasSample = copied ? 1 : 0;
    }
    return;
  }
  state_.frameName = plat::LoadString(state_.current.present ? kMsgAnonymous : kMsgNone);
}

bool CNoisePrintLibrary::HasTakeBlock(IWaveWindow* window, std::int64_t a, std::int64_t b) {
  CWaveFile* file = window ? window->GetFile() : nullptr;
  WAVEFILEHEADER format;
  return file && file->GetHeader(&format) && a >= 0 && b >= 0 && a != b;
}

bool CNoisePrintLibrary::Take(IWaveWindow* window, std::int64_t a, std::int64_t b,
                              const ProgressWindowFactory& progressParent) {
  if (!HasTakeBlock(window, a, b)) {
    ShowErrorId(kMsgMarkBlock);
    return false;
  }
  CNoisePrint& print = state_.current;
  WAVEFILEHEADER format;
  window->GetFile()->GetHeader(&format);
  NoisePrintCaptureRequest request;
  request.window = window;
  request.progressParent = progressParent;
  request.first = std::min(a, b);
  request.last = std::max(a, b);
  request.channel = 1;
  bool captured = CaptureNoisePrint(request, print) == 0;
  if (captured && request.mono) {
    print.right = print.left;
  } else if (captured) {
    request.channel = 0;
    captured = CaptureNoisePrint(request, print) == 0;
  }
  if (captured && print.present && !print.AllModelsUsable()) ShowErrorId(kMsgNoNoiseModel);
  if (!captured || !print.AllModelsUsable()) print.present = 0;

  state_.entry.FillFromCurrent(print, format);
  state_.entry.sampleNumber = 0;
  if (!print.present) {
    state_.entry.hasSample = 0;
    state_.entry.name = plat::LoadString(kMsgNone);
    SelectEntry(-1);
    return false;
  }
  state_.entry.name = plat::LoadString(kMsgAnonymous);
  state_.frameName = state_.entry.name;
  state_.selectedIndex = -1;
  state_.entry.hasSample = MakeTakeSample(window, a, b) ? 1 : 0;
  return true;
}

// Sample file 0: the first half second of the block, when the block is that long.
bool CNoisePrintLibrary::MakeTakeSample(IWaveWindow* window, std::int64_t a, std::int64_t b) {
  CWaveFile* source = window->GetFile();
  WAVEFILEHEADER format;
  if (!source || !source->GetHeader(&format)) return false;
  const std::int64_t halfSecond = format.sampleRate / 2;
  if (a < 0 || std::max(a, b) - std::min(a, b) < halfSecond) return false;
  const std::string zero = SampleFilePath(0);
  if (!plat::EnsureDirectory(folder_) || RefuseFixedName(zero)) return false;
  // Written beside its name and renamed over it once whole (see RefuseFixedName); a write
  // that fails is said once, naming the sample file, which is kept as it was.
  return WriteOutputBeside(zero, [&](const std::string& beside) {
    CWaveFile sample;
    if (!sample.Open(beside, OF_CREATE | OF_READWRITE)) return false;
    const bool copied = CopyWaveRange(source, &sample, std::min(a, b), halfSecond, 0) == 0;
    return sample.Close() == 1 && copied;
  });
}

bool CNoisePrintLibrary::CanAdd() const {
  if (GetCount() >= kMaxEntries) {
    ShowErrorId(kMsgTooMany);
    return false;
  }
  return state_.current.present != 0;
}

// The checks of a name for Add and Rename: not one of the reserved names, and not stored
// yet (for Rename the entry's own present name counts as stored too).
bool CNoisePrintLibrary::CheckNewName(const std::string& name) const {
  if (EqualNamesIgnoringCase(name, plat::LoadString(kMsgAnonymous)) ||
      EqualNamesIgnoringCase(name, plat::LoadString(kMsgNone))) {
    ShowErrorId(kMsgInvalidName);
    return false;
  }
  if (FindByName(name) >= 0) {
    ShowErrorId(kMsgNameExists);
    return false;
  }
  return true;
}

bool CNoisePrintLibrary::Add(std::string_view typed) {
  if (GetCount() >= kMaxEntries || !state_.current.present) return false;
  const std::string name = CutText(typed, CNoisePrintEntry::kNameField);
  if (name.empty() || !CheckNewName(name)) return false;
  CNoisePrintEntry entry;
  WAVEFILEHEADER format;
  format.sampleRate = static_cast<std::uint32_t>(state_.entry.sampleRate);
  format.bitsPerSample = static_cast<std::uint16_t>(state_.entry.bitsPerSample);
  format.channels = static_cast<std::uint16_t>(state_.entry.channels);
  entry.FillFromCurrent(state_.current, format);
  entry.name = name;
  entry.hasSample = state_.entry.hasSample ? 1 : 0;
  if (entry.hasSample) {
    // Anything under the next number that the library does not know of (a sample file of a
    // library that could not be read, a file left behind, a link, a folder) is someone's:
    // the copy is created exclusively under the first number nothing stands under, so it is
    // never written through a link or over a file that appears meanwhile, and the copy that
    // a later Escape or refused save removes is always our own.
    std::int32_t number = std::clamp(state_.nextSampleNumber, 1, kMaxSampleNumber);
    int error = 0;
    bool made = plat::CreateNewFile(SampleFilePath(number), error);
    while (!made && error == EEXIST && number < kMaxSampleNumber) {
      ++number;
      made = plat::CreateNewFile(SampleFilePath(number), error);
    }
    if (made && CopySample(SampleFilePath(0), SampleFilePath(number), kMsgSampleNotStored, name)) {
      entry.sampleNumber = number;
      state_.nextSampleNumber = number + 1;
      added_.push_back(number);
    } else {
      if (made) plat::DeletePath(SampleFilePath(number));
      entry.hasSample = 0;
    }
  }
  entries_.push_back(entry);
  changed_ = true;
  SelectEntry(GetCount() - 1);
  return true;
}

bool CNoisePrintLibrary::Rename(int index, std::string_view typed) {
  if (index < 0 || index >= GetCount()) return false;
  const std::string name = CutText(typed, CNoisePrintEntry::kNameField);
  if (name.empty() || !CheckNewName(name)) return false;
  entries_[static_cast<std::size_t>(index)].name = name;
  changed_ = true;
  SelectEntry(-1);
  return true;
}

void CNoisePrintLibrary::Remove(int index) {
  if (index < 0 || index >= GetCount()) return;
  const CNoisePrintEntry& e = entries_[static_cast<std::size_t>(index)];
  if (e.hasSample) deletions_.push_back(e.sampleNumber);
  entries_.erase(entries_.begin() + index);
  changed_ = true;
  if (entries_.empty()) state_.current.present = 0;
  // The successor becomes current; without one no entry is selected and the noiseprint
  // stays current as an unnamed one.
  if (index >= GetCount()) state_.selectedIndex = -1;
  SelectEntry(index);
}
