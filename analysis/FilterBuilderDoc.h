#pragma once
// CFilterBuilderDoc: every user filter of the Filter Builder, in display order, with the
// current one, and the file "sonrest.fbd" in the settings folder that stores them all as an
// object archive (storage/ObjectArchive.h): the count of names and the names, the count of
// filters and each filter as an object (CFilter), then the current index as int32.
//
// A file that is not whole and sound (damaged, foreign, another schema, a graph this program
// cannot use) is refused with its reason; the document then holds the new "MyFilter 1", and
// the file is not written over until the document is changed. A file that is there but
// cannot be read (no permission, a folder or anything but a regular file in its place, too
// large, a failed read) is refused the same way and never written over: a save of a change
// is refused instead.
// Saves write a new file and rename it over the old one. User-interface thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analysis/Filter.h"

enum class FilterDocLoad { Loaded, Missing, Damaged, Unreadable };

class CFilterBuilderDoc {
 public:
  static constexpr char kFileName[] = "sonrest.fbd";
  static constexpr char kDefaultName[] = "MyFilter 1";
  static constexpr char kNameFormat[] = "MyFilter %d";

  CFilterBuilderDoc();
  ~CFilterBuilderDoc();
  CFilterBuilderDoc(const CFilterBuilderDoc&) = delete;
  CFilterBuilderDoc& operator=(const CFilterBuilderDoc&) = delete;

  // The whole document as the file stores it.
  std::vector<std::uint8_t> Serialize() const;
  // Replaces the document by the bytes; false with a reason for a damaged file (the
  // document is then the new "MyFilter 1").
  bool Serialize(const std::uint8_t* data, std::size_t size, std::string* error);

  void DeleteContents();
  int AddFilter(const std::string& name);
  void NewDefault();
  int FindFilter(const std::string& name) const;
  int SetCurrent(int index);
  void SelectByName(const std::string& name);
  int RemoveFilter(int index);
  CFilter* GetFilter(int index);
  const CFilter* GetFilter(int index) const;
  int GetColumnCount();
  int GetRowCount();

  int GetFilterCount() const { return static_cast<int>(filters_.size()); }
  int GetCurrent() const { return current_; }
  const std::vector<std::string>& GetNames() const { return names_; }
  // Renames filter index in both arrays (equal names are allowed).
  void RenameFilter(int index, const std::string& name);
  // The first "MyFilter %d" name (from 1 up) that no filter has.
  std::string FreeFilterName() const;

  // The views' update: called after every change the document makes.
  void SetUpdateViews(std::function<void()> update) { updateViews_ = std::move(update); }
  void UpdateAllViews() const;

  // "sonrest.fbd" in folder.
  static std::string GetFilePath(const std::string& settingsFolder);
  // Fills the document from the file: Missing, Damaged and Unreadable leave the new
  // "MyFilter 1"; Damaged and Unreadable also report the reason (message box) unless error
  // is given. The open never waits on a named pipe or a device in the file's place.
  FilterDocLoad LoadFile(const std::string& path, std::string* error = nullptr);
  // Writes the document whole. A document read from a damaged file and not changed since
  // is not written (answers true: nothing to save). False when the write failed (reported),
  // so that the caller may keep the edits open for another try. A changed document over a
  // file that could not be read is not written either: the refusal is reported once for the
  // document as it stands, and it answers true, since no further try can succeed until the
  // file is made readable and read again.
  bool SaveFile(const std::string& path);

 private:
  // The document's bytes without what the layout rewrites.
  std::vector<std::uint8_t> Fingerprint() const;

  std::vector<std::string> names_;
  std::vector<std::unique_ptr<CFilter>> filters_;
  int current_ = -1;
  std::function<void()> updateViews_;
  // The fingerprint of the document made after a damaged or unreadable file was refused,
  // and again after each refused save; empty otherwise.
  std::vector<std::uint8_t> unchangedSinceRefused_;
  std::string unreadable_;  // why the file there could not be read at the load
};
