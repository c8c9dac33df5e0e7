#pragma once
// The pattern library of Find Pattern: CFindPatternManager, the named patterns
// (CFindPatternPattern, 50 to 500 samples each) in library order, and its file
// "sonrest.pat" in the settings folder, an object archive:
//   count; per pattern its object tag (class "CFindPatternPattern", schema 1, announced
//   with the first one), DWORD n, the name as a counted string, n int16 samples.
// A library file is read whole and checked before anything of it is used: a damaged one
// (short, a count it cannot hold, a pattern outside 50..500 samples, bytes left over) is
// reported and the library stays empty; the file is then never written over until the
// user changes the library. A file that is there but cannot be read (no permission, a folder
// or anything but a regular file in its place, too large, a failed read) is reported too and
// never written over: a save of a change is refused. Saves go beside the old file and are
// renamed over it.
// Also the program-wide Find Pattern state. User-interface thread only.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct CFindPatternPattern {
  static constexpr char kClassName[] = "CFindPatternPattern";
  static constexpr std::uint16_t kSchema = 1;
  static constexpr int kMinSamples = 50;
  static constexpr int kMaxSamples = 500;

  std::string name;
  std::vector<std::int16_t> samples;  // 50..500
};

class CFindPatternManager {
 public:
  static constexpr char kFileName[] = "sonrest.pat";
  static constexpr std::size_t kMaxNameLength = 32;

  int GetCount() const { return static_cast<int>(patterns_.size()); }
  const CFindPatternPattern& Get(int index) const { return patterns_[static_cast<std::size_t>(index)]; }
  // The pattern whose name equals name ignoring letter case, or -1.
  int FindByName(std::string_view name) const;
  // Appends a copy of the samples under name; "The pattern with this name already
  // exists." and -1 for a name already stored (ignoring case), -1 for a pattern outside
  // 50..500 samples. Answers the new index.
  int AddPattern(std::string_view name, const std::int16_t* samples, int n);
  // Renames (duplicates allowed); false outside the library.
  bool Rename(int index, std::string_view name);
  bool Remove(int index);

  // The archive bytes of the library.
  std::vector<std::uint8_t> Encode() const;
  // Replaces the library by the archive's patterns; false (library unchanged) with the
  // reason when the bytes are not a whole, sound library.
  bool Decode(const std::uint8_t* bytes, std::size_t size, std::string* reason);

  // The file in folder (the settings folder when empty).
  static std::string PathIn(const std::string& folder);
  // Reads the file: a missing file is an empty library; a damaged one is reported (the
  // library stays empty and is marked damaged), and so is one that cannot be read (the
  // library stays empty; the open never waits on a named pipe or a device). Answers false
  // for a damaged or unreadable file.
  bool Load(const std::string& path);
  // Writes the library when it changed since the load (a damaged file is left alone until
  // then). Answers false when a write failed (reported). A change over a file that could not
  // be read is not written: the refusal is reported once, the change is dropped, and it
  // answers true.
  bool SaveIfChanged(const std::string& path);
  bool IsDamaged() const { return damaged_; }
  bool IsChanged() const { return changed_; }

 private:
  std::vector<CFindPatternPattern> patterns_;
  bool damaged_ = false;
  bool changed_ = false;
  std::string unreadable_;  // why the file there could not be read at the load
};

// What Find Pattern keeps for the rest of the run.
struct FindPatternState {
  std::vector<std::int16_t> pattern;  // the current pattern (empty: none)
  // Accuracy indices 0..4 ("Excellent" .. "Fair") and the library selection (-1 none).
  int shape = 2, scale = 2, length = 2, selection = -1;
  // Screen rectangles of the two forms (left, top, right, bottom); right -1: never placed.
  std::array<int, 4> fullRect = {0, 0, -1, -1};
  std::array<int, 4> compactRect = {0, 0, -1, -1};
  int compact = 0;
};
FindPatternState& GetFindPatternState();

// The four values of the setup record: shape, scale, length, selection.
std::array<int, 4> CaptureFindPatternSetup(const FindPatternState& state);
// Takes the setup record's values: an index outside 0..4 becomes 2, a selection below -1
// becomes -1 (one beyond the library is dropped when the library is read).
void ApplyFindPatternSetup(const std::array<int, 4>& values, FindPatternState& state);
