#pragma once
// The eight sound-window colours and the colour presets file "sonrest.clr" in the settings
// folder: named colour sets that the colour settings dialog keeps. The file is an object
// archive (storage/ObjectArchive.h): the count of presets, their names as counted strings,
// then for each preset, in the order of the names, its element count (8 in files written
// here) followed by that many 32-bit colours (0x00BBGGRR) in element order. No Qt; the
// load and save run on the user-interface thread (a failed save is reported).

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Elements in their fixed order: window background, window foreground, grid, axis,
// selection, cursor, marker, click marker.
inline constexpr std::size_t kColorElements = 8;
using ColorSet = std::array<std::uint32_t, kColorElements>;

// The colours the program starts with.
inline constexpr ColorSet kDefaultColorSet = {0x000000, 0xFFFFFF, 0x808080, 0x808080,
                                              0xC0C0C0, 0x00FFFF, 0x00FF00, 0x0000FF};

struct ColorPresets {
  std::vector<std::string> names;  // 8-bit texts, one per set
  std::vector<ColorSet> sets;

  bool operator==(const ColorPresets&) const = default;
};

std::string GetColorPresetsPath(const std::string& folder);

std::vector<std::uint8_t> EncodeColorPresets(const ColorPresets& presets);
// Reads the file's bytes. A set that stores fewer than eight colours keeps the default
// colours for the rest, one that stores more drops the rest. Every count and length is
// bounded by the bytes left, and the file must end where its counts say; a damaged, cut or
// longer file answers false with a reason and leaves presets empty.
bool DecodeColorPresets(const std::uint8_t* data, std::size_t size, ColorPresets* presets, std::string* error);

enum class PresetsLoad { Missing, Loaded, Damaged, Unreadable };
// Missing (no file: presets empty), Loaded, Damaged (read but refused: presets empty, the
// reason in error; the file is left as it is), or Unreadable (there but not read: no
// permission, a folder or anything but a regular file in its place, too large, a failed
// read; presets empty, the reason in error). Never waits on a named pipe or a device.
PresetsLoad LoadColorPresets(const std::string& path, ColorPresets* presets, std::string* error);
// Writes the file whole through a new file renamed over the old one, so a failed save
// keeps the old presets; the failure is reported. Answers true when written.
bool SaveColorPresets(const std::string& path, const ColorPresets& presets);
