#pragma once
// CBurnletDoc: Burnlet's one document, the playlist: the entries in play order (owned here)
// and the directory recorded for the view's file browser. Qt-free: the view edits it only
// through these operations and redraws itself when the document calls its update hook.
//
// The playlist file ("bpl") is the object-archive form of storage/ObjectArchive.h: the
// directory as a string, then the entries as an object array (a count, then one
// "CWaveFileInfo" object, schema 4, per entry). No edit marks the document modified, so New,
// Open and Exit never ask to save it. User-interface thread only (messages go through the
// user services).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "burnlet/WaveFileInfo.h"

class CWaveFile;
struct WAVEFILEHEADER;

// The string ids of the document's messages (Burnlet's own texts, plat::SelectProgramStrings).
inline constexpr unsigned IDS_CANNOT_FIND_FILE = 5;      // "Cannot find file %s (%s)..."
inline constexpr unsigned IDS_CANNOT_USE_FILE = 5902;    // "Cannot use file %s (%s): %s..."
inline constexpr unsigned IDS_BAD_SCHEMA = 61879;        // "%1 contains an incorrect schema."
inline constexpr unsigned IDS_BAD_PLAYLIST = 61872;      // "%1 cannot be read as a playlist: %2."
inline constexpr unsigned IDS_EMPTY_ENTRIES = 61873;     // "%1: %2 of its %3 entries were empty ..."
inline constexpr unsigned IDS_OPEN_FAILED = 5165;        // "Couldn't open a file %s."

inline constexpr std::size_t kEntryLineLimit = 127;  // [characters] of a playlist line
inline constexpr std::size_t kMessageLimit = 255;    // [characters] of a built message

// Replaces each "%1", "%2" of a framework message by the arguments.
std::string FormatFrameworkText(std::string text, const std::vector<std::string>& arguments);

class CBurnletDoc {
 public:
  CBurnletDoc();
  ~CBurnletDoc();

  // Called with the hint after every change the views must show (0: everything).
  std::function<void(int hint)> onUpdate;

  // A new, empty, untitled playlist; records the current directory.
  bool OnNewDocument();
  // The playlist file of the document.
  std::vector<std::uint8_t> Serialize() const;
  // Replaces the entries and directory with those of a playlist file's bytes, then checks
  // the entries against the disk. A damaged or foreign file (bytes after the last entry
  // included) changes nothing, shows its message (name stands for the file in it) and
  // answers false. Empty (null) elements are left out, and the user is told how many.
  bool Deserialize(const std::uint8_t* data, std::size_t size, const std::string& name);
  // File > Open and Save: the whole file, with the messages of a failure. Save writes a new
  // file beside the old one and renames it over, so a failed save leaves the old file whole.
  bool OnOpenDocument(const std::string& path);
  bool OnSaveDocument(const std::string& path);
  const std::string& GetPathName() const { return pathName_; }
  // "NewList" while untitled, else the file name.
  std::string GetTitle() const;

  // The directory as it is, or without a path the process's current directory.
  void SetDirectory(const std::string& path);
  void SetDirectory();
  const std::string& GetDirectory() const { return directory_; }

  int GetCount() const { return static_cast<int>(entries_.size()); }
  // Appends the soundfile when it opens as one (else the soundfile class has shown its
  // message, or the header's message when it has no rate); answers the new index, 0 after a
  // failure.
  int AddFile(const std::string& path, const std::string& title);
  // Appends an entry as it stands, without looking at its file.
  void AppendEntry(const CWaveFileInfo& entry) { entries_.push_back(std::make_unique<CWaveFileInfo>(entry)); }
  void RemoveEntry(int i);
  // Deletes every entry.
  void RemoveAll();
  const std::string& GetPath(int i) const { return entries_[static_cast<std::size_t>(i)]->path; }
  const std::string& GetTitle(int i) const { return entries_[static_cast<std::size_t>(i)]->title; }
  void SetTitle(int i, const std::string& text) { entries_[static_cast<std::size_t>(i)]->title = text; }
  const CWaveFileInfo& GetEntry(int i) const { return *entries_[static_cast<std::size_t>(i)]; }
  CWaveFileInfo& GetEntry(int i) { return *entries_[static_cast<std::size_t>(i)]; }
  // Exchanges entries i and j whole (title, times and gap travel together).
  void SwapEntries(int i, int j);
  // The playlist line of entry i: number, title, minutes and seconds; at most 127
  // characters, the title cut to fit.
  std::string FormatEntry(int i) const;
  std::int64_t GetTotalSeconds() const;
  std::int64_t GetTotalBytes() const;

  // Drops every entry whose soundfile is gone or does not open, and refreshes the times and
  // sizes of the others. Each entry dropped gets one message: "Cannot find file" when nothing
  // stands under its name (no file, a link to nothing, a loop of links), else what stands
  // there and why it cannot be used (a folder, a named pipe, a file that is no soundfile or
  // whose header is cut off, one that cannot be read).
  void ValidateEntries();

  // What a soundfile's header says of its playing time: the header and the file's size, or
  // false after the soundfile class's (or the header's) message.
  static bool ReadSoundfileFacts(const std::string& path, WAVEFILEHEADER* header, std::int32_t* seconds,
                                 std::int64_t* bytes);

  void UpdateAllViews(int hint) {
    if (onUpdate) onUpdate(hint);
  }

 private:
  std::string directory_;
  std::vector<std::unique_ptr<CWaveFileInfo>> entries_;
  std::string pathName_;  // the file last opened or saved; empty while untitled

  // The playing time and the whole file's size of file, opened with header h; closes it.
  static void TakeSoundfileFacts(CWaveFile& file, const WAVEFILEHEADER& h, std::int32_t* seconds,
                                 std::int64_t* bytes);
};
