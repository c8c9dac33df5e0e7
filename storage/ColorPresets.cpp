/*
 * Turns colour presets into the archive bytes of the presets file and back, and reads or writes
 * that file whole. Decoding builds into a local value and hands it over only when every count
 * checked out and no byte is left over; on any failure the caller's presets are emptied. Loading
 * tells a missing file from one that could not be read or was refused, and saving makes the folder
 * first.
 */
#include "storage/ColorPresets.h"

#include "platform/FileApi.h"
#include "platform/SettingsDir.h"
#include "storage/ObjectArchive.h"
#include "storage/WholeFileSave.h"

namespace {

constexpr char kPresetsFileName[] = "sonrest.clr";
// The fewest bytes one preset takes: an empty name (1) and an empty set (2).
constexpr std::size_t kMinPresetBytes = 3;
constexpr std::size_t kColourBytes = 4;

}  // namespace

std::string GetColorPresetsPath(const std::string& folder) {
  return folder + "/" + kPresetsFileName;
}

std::vector<std::uint8_t> EncodeColorPresets(const ColorPresets& presets) {
  CArchiveWriter out;
  const auto n = static_cast<std::uint32_t>(presets.names.size());
  out.Count(n);
  for (const std::string& name : presets.names) out.String(name);
  for (std::uint32_t i = 0; i < n; ++i) {
    // A name without a set of its own is written with the default colours, so the file holds one
    // set per name.
    const ColorSet& set = i < presets.sets.size() ? presets.sets[i] : kDefaultColorSet;
    out.Count(static_cast<std::uint32_t>(set.size()));
    for (std::uint32_t colour : set) out.U32(colour);
  }
  return out.Data();
}

bool DecodeColorPresets(const std::uint8_t* data, std::size_t size, ColorPresets* presets, std::string* error) {
  CArchiveReader in(data, size);
  ColorPresets read;
  // Each preset takes at least 3 bytes, so the count is held to what the remaining bytes could
  // hold before reserve uses it.
  const std::uint32_t n = in.Count(kMinPresetBytes);
  read.names.reserve(n);
  for (std::uint32_t i = 0; i < n && in.Ok(); ++i) read.names.push_back(in.String());
  read.sets.reserve(n);
  for (std::uint32_t i = 0; i < n && in.Ok(); ++i) {
    ColorSet set = kDefaultColorSet;
    const std::uint32_t count = in.Count(kColourBytes);
    for (std::uint32_t k = 0; k < count && in.Ok(); ++k) {
      const std::uint32_t colour = in.U32();
      // Colours past the eighth are still read, so the next set starts at the right byte, then
      // dropped.
      if (k < set.size()) set[k] = colour;
    }
    read.sets.push_back(set);
  }
  // The counts account for every byte: a damaged set count leaves bytes over (or runs
  // short), and those colours would otherwise be read shifted or not at all.
  if (in.Ok() && !in.AtEnd()) in.Fail(std::to_string(in.Remaining()) + " bytes follow the last preset");
  if (!in.Ok()) {
    if (error) *error = in.Error();
    *presets = ColorPresets{};
    return false;
  }
  *presets = std::move(read);
  return true;
}

PresetsLoad LoadColorPresets(const std::string& path, ColorPresets* presets, std::string* error) {
  *presets = ColorPresets{};
  std::vector<std::uint8_t> bytes;
  std::string why;
  if (!ReadWholeFile(path, &bytes, &why)) {
    // An empty reason is taken as a missing file; any reason makes the result Unreadable.
    if (why.empty()) return PresetsLoad::Missing;
    if (error) *error = std::move(why);
    return PresetsLoad::Unreadable;
  }
  return DecodeColorPresets(bytes.data(), bytes.size(), presets, error) ? PresetsLoad::Loaded
                                                                         : PresetsLoad::Damaged;
}

bool SaveColorPresets(const std::string& path, const ColorPresets& presets) {
  const std::size_t slash = path.find_last_of('/');
  // slash > 0 leaves out a bare name and a file directly under the root.
  if (slash != std::string::npos && slash > 0) plat::EnsureDirectory(path.substr(0, slash));
  const std::vector<std::uint8_t> bytes = EncodeColorPresets(presets);
  return SaveWholeFile(path, bytes.data(), bytes.size());
}
