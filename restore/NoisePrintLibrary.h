#pragma once
// CNoisePrintLibrary: the noiseprint library, its file "sonrest.npl" and the sound-sample
// files "n.nps" beside it in the settings folder, and the operations of the NoisePrint
// dialog on it without the dialog itself: choosing a stored noiseprint as the current one,
// taking a new noiseprint from a marked block, adding, renaming and removing entries. The
// dialog owns one while it is open: it loads the file when it opens and saves it on Close;
// Escape drops the changes unsaved (DropChanges: sample files of removed entries are deleted
// only by a save, those Add copied go with their entries). The operations change the
// program-wide noiseprint state it is given and show their own messages. User-interface
// thread only.
//
// File layout: uint16 count n, n entries of 1,498 bytes, int32 next sound-sample number.
// No signature; a missing file is an empty library.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "restore/NoisePrintEntry.h"
#include "restore/NoisePrintState.h"
#include "restore/ProgressWindow.h"

class IWaveWindow;

class CNoisePrintLibrary {
 public:
  static constexpr int kMaxEntries = 30;
  static constexpr std::int32_t kMaxSampleNumber = 999999999;

  // folder: where the library and its sample files live (the settings folder).
  CNoisePrintLibrary(NoisePrintState& state, std::string folder);

  // Reads the library file. A file whose length does not match its count, that counts more
  // than 30 entries, or that holds an entry DeNoise cannot use (CNoisePrintEntry::Problem)
  // is damaged: its complete, usable entries (at most 30) are read, the user is told why;
  // the file is then only written over once the user changes the library. The state's next
  // sample number becomes the file's (at least one above every sample number the entries,
  // the left-out ones too, use). A file that is there but cannot be read (no permission, a
  // folder or anything but a regular file in its place, more than the 256 MiB the other
  // stores read, a failed read; ReadWholeFile's reasons) leaves the library empty, is
  // reported, and is never written over; the open never waits on a named pipe or a device.
  // Answers false when the file was damaged or unreadable.
  bool Load();
  // Writes the library as a new file renamed over the old one; then deletes the sample
  // files of the entries removed since the last load or save. Answers false when the write
  // failed (reported; the old file and the sample files stay), so that the caller may keep
  // the changes for another try. Over a file that could not be read a change is not
  // written: the save is refused (reported), the changes are dropped (DropChanges), and it
  // answers true, since no further try can succeed until the file is made readable and
  // loaded again.
  bool Save();
  // Forgets the changes since the load or the last save without writing anything: the
  // sample files Add copied for them are deleted, those of removed entries stay (their
  // entries stay in the file). The entries in memory are left as they are, so it serves only
  // where the library is not saved again before the next Load: as the dialog ends unsaved,
  // and in a refused save.
  void DropChanges();

  int GetCount() const { return static_cast<int>(entries_.size()); }
  const CNoisePrintEntry& GetEntry(int index) const { return entries_[static_cast<std::size_t>(index)]; }
  // The first entry whose name equals name ignoring case, or -1.
  int FindByName(std::string_view name) const;

  // Makes entry index the current noiseprint (its sample file becomes sample file 0); any
  // other index only renames the current noiseprint "Anonymous" (or "none" when there is
  // none) and leaves the selected index as it was.
  void SelectEntry(int index);
  // Takes a noiseprint from the block a..b (either order) of the window's soundfile, both
  // channels, and makes it the current one named "Anonymous" with a sound sample of its
  // first half second when the block is that long. Answers true when the noiseprint is usable.
  bool Take(IWaveWindow* window, std::int64_t a, std::int64_t b, const ProgressWindowFactory& progressParent);
  // Whether Take has a block to work on: a window with a readable soundfile and a block whose
  // ends differ. Without one Take says "Mark the block before processing !" and changes nothing.
  static bool HasTakeBlock(IWaveWindow* window, std::int64_t a, std::int64_t b);
  // Whether Add may ask for a name: "Too many noiseprints." with 30 entries; false without a
  // current noiseprint.
  bool CanAdd() const;
  // Stores the current noiseprint under name (cut to 31 characters) as the last entry and
  // selects it. Refuses "Anonymous", "none" and names already stored (ignoring case). Its
  // sample file takes the next sample number whose file does not exist yet.
  bool Add(std::string_view name);
  bool Rename(int index, std::string_view name);
  // Removes entry index; the entry after it becomes current and selected. Removing the last
  // entry leaves nothing selected (the current noiseprint stays, as "Anonymous"); removing
  // the only one drops the current noiseprint.
  void Remove(int index);

  // Audition has a sample to play.
  bool HasAuditionSample() const;
  std::string LibraryPath() const;
  std::string SampleFilePath(std::int32_t number) const;  // number 0: the current sample
  const std::vector<std::int32_t>& PendingSampleDeletions() const { return deletions_; }
  bool IsDamaged() const { return damaged_; }

 private:
  bool CheckNewName(const std::string& name) const;
  bool MarkUnreadable(const std::string& why);
  bool MakeTakeSample(IWaveWindow* window, std::int64_t a, std::int64_t b);
  void Sanitize();

  NoisePrintState& state_;
  std::string folder_;
  std::vector<CNoisePrintEntry> entries_;
  std::vector<std::int32_t> deletions_;  // sample numbers to delete once saved
  std::vector<std::int32_t> added_;      // sample numbers Add copied since the load or save
  std::string unreadable_;               // why the file there could not be read
  bool damaged_ = false;
  bool changed_ = false;
};

// "sonrest.npl" in the settings folder.
std::string GetNoisePrintLibraryPath();
// Makes sure sample file 0 exists in folder (created empty when absent), as the NoisePrint
// dialog does when it opens; DeleteNoisePrintSampleFile removes it when the program ends.
bool EnsureNoisePrintSampleFile(const std::string& folder);
void DeleteNoisePrintSampleFile(const std::string& folder);
// Equal ignoring the case of letters, Windows-1252 letters included.
bool EqualNamesIgnoringCase(std::string_view a, std::string_view b);
