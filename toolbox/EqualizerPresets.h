#pragma once
// The equalizer presets: up to 30 named band settings, each kept for the three band sets
// (10, 9 and 8 bands) with flags saying which sets were stored at their own rate, and the
// presets file "sonrest.eql" in the settings folder. Qt-free; the dialog works on one
// store for the program's run.
//
// File (little-endian, n = count): int16 n (0..30); n names, each zero-terminated in a
// zero-padded 128-byte field; the 10-band table (30 rows x 10 int16), the 9-band table
// (30 x 9), the 8-band table (30 x 8); 30 int16 flags. 1682 + 128 n bytes, every row
// written whether used or not.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr int kMaxEqualizerPresets = 30;
inline constexpr std::size_t kEqualizerPresetName = 128;  // [bytes], with the zero
inline constexpr std::size_t kEqualizerPresetsFixedSize = 1682;  // [bytes]
// Flags: the preset holds settings stored for the 10-, 9- or 8-band set; a factory preset.
inline constexpr int kPresetHas10 = 0x01;
inline constexpr int kPresetHas9 = 0x02;
inline constexpr int kPresetHas8 = 0x04;
inline constexpr int kPresetFactory = 0x08;

// The flag of a band count's set.
int EqualizerSetFlag(int bandCount);

struct EqualizerPresets {
  int count = 0;
  std::array<std::string, kMaxEqualizerPresets> names;
  std::array<std::array<std::int16_t, 10>, kMaxEqualizerPresets> bands10{};
  std::array<std::array<std::int16_t, 9>, kMaxEqualizerPresets> bands9{};
  std::array<std::array<std::int16_t, 8>, kMaxEqualizerPresets> bands8{};
  std::array<std::int16_t, kMaxEqualizerPresets> flags{};

  bool operator==(const EqualizerPresets&) const = default;

  bool IsFactory(int i) const { return (flags[static_cast<std::size_t>(i)] & kPresetFactory) != 0; }
  // The index of the preset of that exact name, or -1.
  int Find(const std::string& name) const;
  // The row of preset i for the band count (8, 9 or 10), as ints.
  std::vector<int> Row(int i, int bandCount) const;
  // Stores the settings (bandCount values) as preset i. A new preset (isNew) fills the
  // other two sets from them: the first 8 values everywhere, and the 9th and 10th bands
  // from the nearest band the settings have. The set's flag is added. false, changing
  // nothing, for a factory preset.
  bool Store(int i, const int* settings, int bandCount, bool isNew);
  // Appends a preset of that name (Store with isNew); false when 30 exist.
  bool Add(const std::string& name, const int* settings, int bandCount);
  // Removes preset i, the later ones moving up with their names, rows and flags; false
  // for a factory preset.
  bool Remove(int i);
};

std::vector<std::uint8_t> EncodeEqualizerPresets(const EqualizerPresets& presets);
// A count outside 0..30, a size other than the count needs, a setting outside -15..15 or a
// name without its terminating zero is refused: false with the reason, presets empty.
bool DecodeEqualizerPresets(const std::uint8_t* data, std::size_t size, EqualizerPresets* presets,
                            std::string* error);

std::string GetEqualizerPresetsPath(const std::string& folder);
enum class EqualizerPresetsLoad { Missing, Loaded, Damaged, Unreadable };
// Missing (no file: presets empty), Loaded, Damaged (read but refused: presets empty, the
// reason in error; the file is left as it is), or Unreadable (there but not read: no
// permission, a folder or anything but a regular file in its place, too large, a failed
// read; presets empty, the reason in error). Never waits on a named pipe or a device.
EqualizerPresetsLoad LoadEqualizerPresets(const std::string& path, EqualizerPresets* presets, std::string* error);
// Writes the whole file through a new file renamed over the old one; a failure is
// reported and keeps the old file. Answers true when written.
bool SaveEqualizerPresets(const std::string& path, const EqualizerPresets& presets);

// The program's store for its run: read from the file the first time the presets dialog
// opens; a damaged file leaves it empty and is written over only once the user changed
// the presets. A file that could not be read leaves it empty too, is never written over
// (a save of a change is refused) and is read again at the dialog's next opening.
struct EqualizerPresetStore {
  EqualizerPresets presets;
  bool loaded = false;
  bool damaged = false;
  bool changed = false;
  std::string unreadable;  // why the file there could not be read; empty when it was read or absent
};
EqualizerPresetStore& ProgramEqualizerPresets();
