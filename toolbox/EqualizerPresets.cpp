/*
 * Holds up to kMaxEqualizerPresets presets as fixed tables with separate 10-, 9- and 8-band values
 * and a flag word per row that records the band counts explicitly stored. Encodes them as a 16-bit
 * count, count fixed-width names, the three full tables and the flags. Decoding demands the exact
 * size for its count and values within -15..15, and resets the output on any failure. Loading
 * tells a missing file from an unreadable or damaged one, and ProgramEqualizerPresets returns the
 * program's single store.
 */
#include "toolbox/EqualizerPresets.h"

#include <algorithm>

#include "platform/ByteCodec.h"
#include "platform/SettingsDir.h"
#include "storage/ObjectArchive.h"
#include "storage/WholeFileSave.h"

namespace {

constexpr int kSettingLimit = 15;

template <std::size_t N>
void PutTable(le::Writer& w, const std::array<std::array<std::int16_t, N>, kMaxEqualizerPresets>& table) {
  for (const auto& row : table)
    for (std::int16_t v : row) w.I16(v);
}

// Reads every value even after a bad one so the reader stays aligned for the next table; ok only
// records the range failure.
template <std::size_t N>
bool GetTable(le::Reader& r, std::array<std::array<std::int16_t, N>, kMaxEqualizerPresets>& table) {
  bool ok = true;
  for (auto& row : table) {
    for (std::int16_t& v : row) {
      v = r.I16();
      if (v < -kSettingLimit || v > kSettingLimit) ok = false;
    }
  }
  return ok;
}

}  // namespace

int EqualizerSetFlag(int bandCount) {
  // The same mapping as the dialog's TemplateFor: 10 or more, exactly 9, anything else.
  return bandCount >= 10 ? kPresetHas10 : bandCount == 9 ? kPresetHas9 : kPresetHas8;
}

int EqualizerPresets::Find(const std::string& name) const {
  for (int i = 0; i < count; ++i)
    if (names[static_cast<std::size_t>(i)] == name) return i;
  return -1;
}

// i must be a valid row; bandCount picks the table as EqualizerSetFlag does.
std::vector<int> EqualizerPresets::Row(int i, int bandCount) const {
  const auto row = static_cast<std::size_t>(i);
  if (bandCount >= 10) return {bands10[row].begin(), bands10[row].end()};
  if (bandCount == 9) return {bands9[row].begin(), bands9[row].end()};
  return {bands8[row].begin(), bands8[row].end()};
}

// Values are clamped to -15..15. A new row fills all three tables: the first eight values go
// everywhere, and the extra 9- and 10-band slots take bands 8 and 9 when given, otherwise repeat
// band 7. So an 8-band save with 5 at band 7 sets bands9[8], bands10[8] and bands10[9] to 5. Then
// the given count's table is written and its flag set, so a new row's flags name only that count.
bool EqualizerPresets::Store(int i, const int* v, int bandCount, bool isNew) {
  if (i < 0 || i >= kMaxEqualizerPresets) return false;
  const auto row = static_cast<std::size_t>(i);
  if (!isNew && IsFactory(i)) return false;
  const auto s = [v](int k) { return static_cast<std::int16_t>(std::clamp(v[k], -kSettingLimit, kSettingLimit)); };
  // Counts above 10 use the 10-band table and below 9 the 8-band table, so v must hold at least
  // that many values.
  bandCount = bandCount >= 10 ? 10 : bandCount == 9 ? 9 : 8;
  if (isNew) {
    flags[row] = 0;
    for (int k = 0; k < 8; ++k) bands10[row][k] = bands9[row][k] = bands8[row][k] = s(k);
    if (bandCount == 10) {
      bands9[row][8] = bands10[row][8] = s(8);
      bands10[row][9] = s(9);
    } else if (bandCount == 9) {
      bands9[row][8] = bands10[row][8] = s(8);
      bands10[row][9] = s(7);
    } else {
      bands9[row][8] = bands10[row][8] = bands10[row][9] = s(7);
    }
  }
  for (int k = 0; k < bandCount; ++k) {
    if (bandCount == 10) bands10[row][k] = s(k);
    if (bandCount == 9) bands9[row][k] = s(k);
    if (bandCount == 8) bands8[row][k] = s(k);
  }
  flags[row] = static_cast<std::int16_t>(flags[row] | EqualizerSetFlag(bandCount));
  return true;
}

bool EqualizerPresets::Add(const std::string& name, const int* settings, int bandCount) {
  if (count >= kMaxEqualizerPresets) return false;
  // Names are cut to kEqualizerPresetName - 1 bytes so a terminating zero fits the field, as
  // decoding requires.
  names[static_cast<std::size_t>(count)] = name.substr(0, kEqualizerPresetName - 1);
  Store(count, settings, bandCount, true);
  ++count;
  return true;
}

bool EqualizerPresets::Remove(int i) {
  if (i < 0 || i >= count || IsFactory(i)) return false;
  // Shifts later rows down one to keep the presets contiguous, then clears the freed last row.
  for (int j = i; j + 1 < count; ++j) {
    const auto a = static_cast<std::size_t>(j);
    names[a] = names[a + 1];
    bands10[a] = bands10[a + 1];
    bands9[a] = bands9[a + 1];
    bands8[a] = bands8[a + 1];
    flags[a] = flags[a + 1];
  }
  const auto last = static_cast<std::size_t>(count - 1);
  names[last].clear();
  bands10[last] = {};
  bands9[last] = {};
  bands8[last] = {};
  flags[last] = 0;
  --count;
  return true;
}

std::vector<std::uint8_t> EncodeEqualizerPresets(const EqualizerPresets& p) {
  // Size is the fixed part plus one name field per preset; the tables and flags are written for
  // all kMaxEqualizerPresets rows, used or not.
  const int n = std::clamp(p.count, 0, kMaxEqualizerPresets);
  std::vector<std::uint8_t> bytes(kEqualizerPresetsFixedSize + kEqualizerPresetName * static_cast<std::size_t>(n));
  le::Writer w(bytes.data(), bytes.size());
  w.I16(static_cast<std::int16_t>(n));
  for (int i = 0; i < n; ++i) {
    const std::string& name = p.names[static_cast<std::size_t>(i)];
    w.Text(name.substr(0, kEqualizerPresetName - 1), kEqualizerPresetName);
  }
  PutTable(w, p.bands10);
  PutTable(w, p.bands9);
  PutTable(w, p.bands8);
  for (std::int16_t f : p.flags) w.I16(f);
  return bytes;
}

bool DecodeEqualizerPresets(const std::uint8_t* data, std::size_t size, EqualizerPresets* presets,
                            std::string* error) {
  *presets = EqualizerPresets{};
  const auto fail = [&](const std::string& why) {
    *presets = EqualizerPresets{};
    if (error) *error = why;
    return false;
  };
  // At least the 16-bit count must be present.
  if (size < 2) return fail("too short");
  le::Reader r(data, size);
  const int n = r.I16();
  if (n < 0 || n > kMaxEqualizerPresets) return fail("a preset count outside 0..30");
  // The file is exactly as long as its count says: a longer one (a damaged count, or
  // another program's layout) would read every table shifted.
  const std::size_t needed = kEqualizerPresetsFixedSize + kEqualizerPresetName * static_cast<std::size_t>(n);
  if (size < needed) return fail("shorter than its presets need");
  if (size > needed) {
    return fail(std::to_string(size - needed) + " bytes longer than its " + std::to_string(n) + " presets need");
  }
  EqualizerPresets p;
  p.count = n;
  for (int i = 0; i < n; ++i) {
    // A name must end with a zero byte inside its field; the bytes before it become the name.
    const std::uint8_t* field = data + r.Offset();
    const auto* end = std::find(field, field + kEqualizerPresetName, std::uint8_t{0});
    if (end == field + kEqualizerPresetName) return fail("a name without its end");
    p.names[static_cast<std::size_t>(i)].assign(reinterpret_cast<const char*>(field), static_cast<std::size_t>(end - field));
    r.Skip(kEqualizerPresetName);
  }
  bool ok = GetTable(r, p.bands10);
  ok = GetTable(r, p.bands9) && ok;
  ok = GetTable(r, p.bands8) && ok;
  // Flags are taken as read, without a range check.
  for (std::int16_t& f : p.flags) f = r.I16();
  if (!r.Ok()) return fail("shorter than its presets need");
  if (!ok) return fail("a band setting outside -15..15");
  *presets = p;
  return true;
}

std::string GetEqualizerPresetsPath(const std::string& folder) {
  return folder + "/sonrest.eql";
}

EqualizerPresetsLoad LoadEqualizerPresets(const std::string& path, EqualizerPresets* presets, std::string* error) {
  *presets = EqualizerPresets{};
  std::vector<std::uint8_t> bytes;
  std::string why;
  // A read failure with no reason text counts as a missing file: an empty store, not an error.
  if (!ReadWholeFile(path, &bytes, &why)) {
    if (why.empty()) return EqualizerPresetsLoad::Missing;
    if (error) *error = std::move(why);
    return EqualizerPresetsLoad::Unreadable;
  }
  return DecodeEqualizerPresets(bytes.data(), bytes.size(), presets, error) ? EqualizerPresetsLoad::Loaded
                                                                            : EqualizerPresetsLoad::Damaged;
}

bool SaveEqualizerPresets(const std::string& path, const EqualizerPresets& presets) {
  const std::size_t slash = path.find_last_of('/');
  // Creates the parent folder first, except when the path has no slash or only a leading one.
  if (slash != std::string::npos && slash > 0) plat::EnsureDirectory(path.substr(0, slash));
  const std::vector<std::uint8_t> bytes = EncodeEqualizerPresets(presets);
  return SaveWholeFile(path, bytes.data(), bytes.size());
}

// One store for the whole program, shared by every presets dialog.
EqualizerPresetStore& ProgramEqualizerPresets() {
  static EqualizerPresetStore store;
  return store;
}
