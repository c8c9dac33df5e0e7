/*
 * Keeps the Filter Builder's named filters and the index of the current one, and reads and writes
 * them as one archive. Each name is held twice, in the list and in the filter itself, and a load
 * checks that the two agree. Every change calls the view hook. LoadFile and SaveFile work as a
 * pair: a damaged or unreadable file yields the default document plus a fingerprint of it.
 * SaveFile then leaves the file alone while that fingerprint still matches, and never writes over
 * an unreadable one.
 */
#include "analysis/FilterBuilderDoc.h"

#include "analysis/FilterFile.h"
#include "analysis/FilterRegistry.h"
#include "platform/FileApi.h"
#include "platform/SettingsDir.h"
#include "platform/StringTable.h"
#include "storage/MessageBoxes.h"
#include "storage/ObjectArchive.h"
#include "storage/PathUtil.h"
#include "storage/WholeFileSave.h"

namespace {

constexpr unsigned kMsgDamagedFile = 5590;
constexpr unsigned kMsgUnreadableFile = 5416;
// The fewest bytes a stored filter takes: its tag (2), start and end (8), two empty
// strings (2), an empty item list (2) and five empty word arrays (10).
constexpr std::size_t kMinFilterBytes = 24;

}  // namespace

CFilterBuilderDoc::CFilterBuilderDoc() = default;
CFilterBuilderDoc::~CFilterBuilderDoc() = default;

// Layout: name count, names, filter count, each filter behind its class tag, then the current
// index; the reader below expects exactly this order.
std::vector<std::uint8_t> CFilterBuilderDoc::Serialize() const {
  CArchiveWriter out;
  out.Count(static_cast<std::uint32_t>(names_.size()));
  for (const std::string& name : names_) out.String(name);
  out.Count(static_cast<std::uint32_t>(filters_.size()));
  for (const auto& filter : filters_) {
    out.ObjectTag("CFilter", CFilter::kSchema);
    filter->Serialize(out);
  }
  out.I32(current_);
  return out.Data();
}

// Any failure leaves the default document in place of half-read contents and returns false with
// the reader's message; on success the views are told once, at the end.
bool CFilterBuilderDoc::Serialize(const std::uint8_t* data, std::size_t size, std::string* error) {
  DeleteContents();
  CArchiveReader in(data, size);
  // The argument to Count is the fewest bytes one element takes, as with kMinFilterBytes for
  // filters.
  const std::uint32_t nameCount = in.Count(1);
  for (std::uint32_t i = 0; i < nameCount && in.Ok(); ++i) names_.push_back(in.String());
  const std::uint32_t filterCount = in.Ok() ? in.Count(kMinFilterBytes) : 0;
  if (in.Ok() && filterCount != nameCount) in.Fail("the counts of names and filters differ");
  for (std::uint32_t i = 0; i < filterCount && in.Ok(); ++i) {
    const int tag = in.ObjectTag(FilterArchiveClasses());
    // Only a tag whose class entry has no create function is taken as a filter here.
    if (tag < 0 || FilterClasses()[static_cast<std::size_t>(tag)].create) {
      in.Fail("a filter is missing or of another class");
      break;
    }
    auto filter = std::make_unique<CFilter>();
    if (!filter->Serialize(in)) break;
    if (filter->name != names_[i]) in.Fail("filter \"" + filter->name + "\" is listed under another name");
    filters_.push_back(std::move(filter));
  }
  // The current index is read even after a failure; the later checks run only while the reader is
  // still Ok.
  const std::int32_t current = in.I32();
  if (in.Ok() && !in.AtEnd()) in.Fail("bytes follow the document");
  if (in.Ok() && filters_.empty()) in.Fail("the file holds no filter");
  if (in.Ok() && (current < 0 || current >= static_cast<std::int32_t>(filters_.size()))) {
    in.Fail("the current filter is not one of the filters");
  }
  if (!in.Ok()) {
    if (error) *error = in.Error();
    NewDefault();
    return false;
  }
  current_ = current;
  UpdateAllViews();
  return true;
}

void CFilterBuilderDoc::DeleteContents() {
  names_.clear();
  filters_.clear();
  // -1 means no current filter until one is set, so GetFilter(-1) returns null in between.
  current_ = -1;
}

// Appends without changing the current filter and returns the new index; for example, with 3
// filters it returns 3.
int CFilterBuilderDoc::AddFilter(const std::string& name) {
  auto filter = std::make_unique<CFilter>();
  filter->MakeNew();
  filter->name = name;
  names_.push_back(name);
  filters_.push_back(std::move(filter));
  UpdateAllViews();
  return GetFilterCount() - 1;
}

void CFilterBuilderDoc::NewDefault() {
  DeleteContents();
  AddFilter(kDefaultName);
  SetCurrent(0);
}

// Searches from the end, so among duplicate names the last one is found.
int CFilterBuilderDoc::FindFilter(const std::string& name) const {
  for (int i = GetFilterCount() - 1; i >= 0; --i) {
    if (names_[static_cast<std::size_t>(i)] == name) return i;
  }
  return -1;
}

int CFilterBuilderDoc::SetCurrent(int index) {
  // An index out of range changes nothing and returns -1; the views are told only when the index
  // actually moves.
  if (index < 0 || index >= GetFilterCount()) return -1;
  if (index != current_) {
    current_ = index;
    UpdateAllViews();
  }
  return index;
}

void CFilterBuilderDoc::SelectByName(const std::string& name) {
  const int index = FindFilter(name);
  if (index >= 0) SetCurrent(index);
}

int CFilterBuilderDoc::RemoveFilter(int index) {
  if (index < 0 || index >= GetFilterCount()) return current_;
  names_.erase(names_.begin() + index);
  filters_.erase(filters_.begin() + index);
  // The document always holds a filter: removing the last one leaves a new default.
  if (filters_.empty()) AddFilter(kDefaultName);
  // The current index goes back to 0 whichever filter was removed. For example, removing index 3
  // of 5 while 3 is current leaves index 0 current.
  current_ = 0;
  UpdateAllViews();
  return current_;
}

CFilter* CFilterBuilderDoc::GetFilter(int index) {
  // A negative index stands for the current filter.
  if (index < 0) index = current_;
  if (index < 0 || index >= GetFilterCount()) return nullptr;
  return filters_[static_cast<std::size_t>(index)].get();
}

const CFilter* CFilterBuilderDoc::GetFilter(int index) const {
  // Shares the non-const lookup; only the returned pointer's constness differs.
  return const_cast<CFilterBuilderDoc*>(this)->GetFilter(index);
}

int CFilterBuilderDoc::GetColumnCount() {
  CFilter* filter = GetFilter(-1);
  // Columns are numbered from 0, so the highest column plus one is the count; with no current
  // filter it is 0.
  return filter ? filter->GetHighestColumn() + 1 : 0;
}

int CFilterBuilderDoc::GetRowCount() {
  CFilter* filter = GetFilter(-1);
  return filter ? filter->GetRowCount() : 0;
}

void CFilterBuilderDoc::RenameFilter(int index, const std::string& name) {
  if (index < 0 || index >= GetFilterCount()) return;
  // Both copies of the name change together, because a load refuses a filter whose own name
  // differs from its list entry.
  names_[static_cast<std::size_t>(index)] = name;
  filters_[static_cast<std::size_t>(index)]->name = name;
  UpdateAllViews();
}

std::string CFilterBuilderDoc::FreeFilterName() const {
  // Tries 1, 2, 3 and so on in the name format until no filter has the name; this ends because
  // there are only finitely many filters.
  for (int n = 1;; ++n) {
    std::string name = plat::FormatText(kNameFormat, n);
    if (FindFilter(name) < 0) return name;
  }
}

void CFilterBuilderDoc::UpdateAllViews() const {
  if (updateViews_) updateViews_();
}

std::string CFilterBuilderDoc::GetFilePath(const std::string& settingsFolder) {
  return settingsFolder + "/" + kFileName;
}

std::vector<std::uint8_t> CFilterBuilderDoc::Fingerprint() const {
  // The document without what the layout rewrites (places in the grid, the file items'
  // flags), so that showing a filter does not count as changing it.
  CFilterBuilderDoc copy;
  copy.names_ = names_;
  copy.current_ = current_;
  for (const auto& filter : filters_) {
    auto f = std::make_unique<CFilter>();
    f->CopyFrom(*filter);
    f->name = filter->name;
    for (int i = 0; i < f->GetItemCount(); ++i) {
      CFilterItem* item = f->GetItem(i);
      item->column = item->row = 0;
      if (auto* file = dynamic_cast<CFilterFile*>(item)) {
        file->SetKeep(false);
        file->SetTerminal(false);
      }
    }
    copy.filters_.push_back(std::move(f));
  }
  return copy.Serialize();
}

FilterDocLoad CFilterBuilderDoc::LoadFile(const std::string& path, std::string* error) {
  unchangedSinceRefused_.clear();
  unreadable_.clear();
  std::vector<std::uint8_t> bytes;
  std::string reason;
  FilterDocLoad load = FilterDocLoad::Damaged;
  if (!ReadWholeFile(path, &bytes, &reason)) {
    NewDefault();
    // A missing file is not an error: the default document stands and will be written on the next
    // save.
    if (reason.empty()) return FilterDocLoad::Missing;
    // There but unreadable (no permission, too large, a folder or anything but a regular file
    // in its place, an I/O error): never written over, so that the default document cannot
    // take the place of the user's filters.
    unreadable_ = reason;
    load = FilterDocLoad::Unreadable;
  } else if (Serialize(bytes.data(), bytes.size(), &reason)) {
    return FilterDocLoad::Loaded;
  }
  // The fingerprint of the default document that replaced the file lets SaveFile skip writing
  // while nothing has changed, which keeps a damaged file on disk.
  unchangedSinceRefused_ = Fingerprint();
  // With an error string the caller reports the reason; without one it is shown here with the
  // path.
  if (error) {
    *error = reason;
  } else {
    const unsigned message = load == FilterDocLoad::Unreadable ? kMsgUnreadableFile : kMsgDamagedFile;
    ShowError(plat::FormatText(plat::LoadString(message).c_str(), PathForText(path).c_str(), reason.c_str()));
  }
  return load;
}

bool CFilterBuilderDoc::SaveFile(const std::string& path) {
  // Nothing changed since the refused load: counts as saved without touching the file.
  if (!unchangedSinceRefused_.empty() && Fingerprint() == unchangedSinceRefused_) return true;
  if (!unreadable_.empty()) {
    // Refused, and told once: the document as it stands now counts as dealt with.
    ShowSaveRefused(path, unreadable_);
    unchangedSinceRefused_ = Fingerprint();
    return true;
  }
  const std::size_t slash = path.find_last_of('/');
  // Creates the parent folder first when the path names one, so a first save into a new settings
  // folder can succeed.
  if (slash != std::string::npos && slash > 0) plat::EnsureDirectory(path.substr(0, slash));
  const std::vector<std::uint8_t> bytes = Serialize();
  if (!SaveWholeFile(path, bytes.data(), bytes.size())) return false;
  // Once the file is written it holds this document, so later saves always write.
  unchangedSinceRefused_.clear();
  return true;
}
