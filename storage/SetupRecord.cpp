/*
 * Converts the setup record between its stored little-endian bytes and CSetupRecord, and moves its
 * values into and out of SetupSettings. Encode and Decode walk the same sequence of fields and
 * zero gaps through le::Writer and le::Reader, so moving or resizing one field shifts every later
 * offset in both. Decode copies only the bytes a record's version stores into a zeroed buffer of
 * kSize, so an old record reads as a full one whose later fields are zero. CaptureSetup narrows
 * the settings into the 16-bit fields; ApplySetup copies back only the fields the record's version
 * carries and only values the settings accept.
 */
#include "storage/SetupRecord.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/ByteCodec.h"
#include "platform/StringTable.h"
#include "platform/UserServices.h"

namespace {

// Eight 4-byte colours fill 32 bytes, so Encode writes and Decode skips the other 64 (96 - 4 x 8).
constexpr std::size_t kColourBlock = 96;  // [bytes], of which the eight colours use 32

// A text of a field: at most the field less its terminating zero.
std::string_view FieldText(const std::string& text) {
  // A field of 256 bytes holds at most 255 characters, so the writer always has room for a zero; a
  // 300-character path keeps its first 255.
  return std::string_view(text).substr(0, CSetupRecord::kTextField - 1);
}

// Values outside -32768..32767 wrap under C++20's modular conversion; 40000 becomes -25536.
std::int16_t Narrow(int value) {
  return static_cast<std::int16_t>(value);
}

// Old files may name folders with '\'.
std::string ExistingFolder(const std::string& stored) {
  // Backslashes become slashes before the check. The error_code overload makes a failing check
  // count as "no folder" instead of throwing, and the empty string comes back for an empty or
  // missing folder.
  std::string path = stored;
  std::replace(path.begin(), path.end(), '\\', '/');
  std::error_code ec;
  if (path.empty() || !std::filesystem::is_directory(path, ec)) return {};
  return path;
}

bool PositiveTime(float seconds) {
  // A damaged float field may hold NaN or an infinity; these, zero and negative times are all
  // refused.
  return std::isfinite(seconds) && seconds > 0.0f;
}

}  // namespace

int CSetupRecord::PeekVersion(const void* data, std::size_t size) {
  // Reads the first two bytes as a little-endian int16; 0 is below every accepted version, so
  // Decode refuses input too short to hold one.
  return size < 2 ? 0 : le::GetI16(static_cast<const std::uint8_t*>(data));
}

void CSetupRecord::Encode(std::uint8_t (&out)[kSize]) const {
  le::Writer w(out, kSize);
  // Twelve 2-byte fields fill offsets 0 to 23, and the first text field starts at 24.
  w.I16(version).I16(keepWorkingNames).I16(waveWindowCount).I16(binaryWindowCount).U16(syncSet);
  w.I16(automaticStrip).I16(confirmReopen).I16(ctrlSelectsBlocks).I16(fullPathNames).I16(declickOutputMode);
  w.I16(ignoreFindBitsSettings).I16(autosave);
  w.Text(FieldText(workWave), kTextField).Text(FieldText(workDet), kTextField);
  w.Bytes(clickParams.data(), clickParams.size(), clickParams.size());
  w.I32(undoBufferSize).I16(screenSaver);
  w.Text(FieldText(activeWindowPath), kTextField).Text(FieldText(groupName), kTextField);
  // These two zero bytes are read back by the Skip(2) in Decode.
  w.Zeros(2).I16(currentDrive).Text(FieldText(currentDirectory), kTextField);
  // Offset 1570: the fields of version 17 and later.
  w.I16(oldWaveOutDevice).I16(oldWaveInDevice).I16(playBuffersPerSecond).I16(recordBuffersPerSecond);
  w.I16(fakeVuDisplay);
  for (std::int16_t gain : equalizerGains) w.I16(gain);
  // The 6- and 2-byte gaps must match the Skip(6) and Skip(2) in Decode.
  w.Zeros(6).F32(localPlayTime).Zeros(2).F32(localProcessingTime);
  w.I16(turboPlotting).I16(timeScaleSeconds).I16(fastFormatConversion).I32(timeSync).I32(playAndShow);
  for (std::uint32_t colour : colours) w.U32(colour);
  w.Zeros(kColourBlock - 4 * colours.size());
  for (std::int32_t value : findPatternSettings) w.I32(value);
  w.I32(responseDelay).I32(waveOutDevice).I32(waveInDevice);
  // Fields end at offset 1788, so 1830 zero bytes complete the 3618.
  w.Zeros(kSize - w.Offset());
}

bool CSetupRecord::Decode(const void* data, std::size_t size) {
  const int stored = PeekVersion(data, size);
  // A version-20 record needs 3618 bytes and a version-16 one 1570; a version-20 record of 2000
  // bytes is refused. Nothing has been assigned yet, so a refusal leaves the record as it was.
  if (stored < 1 || stored > kVersion || size < StoredSize(stored)) return false;
  // A record of an old version ends at 1,570 bytes; its later fields read as zeros.
  std::uint8_t bytes[kSize] = {};
  // Bytes past the stored size are never copied. For a version-16 record, offsets 1570 onward stay
  // zero; ApplySetup does not use those fields below version 17.
  std::memcpy(bytes, data, StoredSize(stored));
  le::Reader r(bytes, kSize);
  version = r.I16();
  keepWorkingNames = r.I16();
  waveWindowCount = r.I16();
  binaryWindowCount = r.I16();
  syncSet = r.U16();
  automaticStrip = r.I16();
  confirmReopen = r.I16();
  ctrlSelectsBlocks = r.I16();
  fullPathNames = r.I16();
  declickOutputMode = r.I16();
  ignoreFindBitsSettings = r.I16();
  autosave = r.I16();
  workWave = r.Text(kTextField);
  workDet = r.Text(kTextField);
  r.Bytes(clickParams.data(), clickParams.size());
  undoBufferSize = r.I32();
  screenSaver = r.I16();
  activeWindowPath = r.Text(kTextField);
  groupName = r.Text(kTextField);
  r.Skip(2);
  currentDrive = r.I16();
  currentDirectory = r.Text(kTextField);
  oldWaveOutDevice = r.I16();
  oldWaveInDevice = r.I16();
  playBuffersPerSecond = r.I16();
  recordBuffersPerSecond = r.I16();
  fakeVuDisplay = r.I16();
  for (std::int16_t& gain : equalizerGains) gain = r.I16();
  r.Skip(6);
  localPlayTime = r.F32();
  r.Skip(2);
  localProcessingTime = r.F32();
  turboPlotting = r.I16();
  timeScaleSeconds = r.I16();
  fastFormatConversion = r.I16();
  timeSync = r.I32();
  playAndShow = r.I32();
  for (std::uint32_t& colour : colours) colour = r.U32();
  r.Skip(kColourBlock - 4 * colours.size());
  for (std::int32_t& value : findPatternSettings) value = r.I32();
  responseDelay = r.I32();
  waveOutDevice = r.I32();
  waveInDevice = r.I32();
  return true;
}

void CaptureSetup(const SetupSettings& s, CSetupRecord& r) {
  // Resets every field first, so a field left unset here, such as the group name of an unnamed
  // group, is stored empty.
  r = CSetupRecord{};
  r.version = CSetupRecord::kVersion;
  // Zero makes ApplySetup take the working names back from this record.
  r.keepWorkingNames = 0;
  r.waveWindowCount = Narrow(s.waveWindowCount);
  r.binaryWindowCount = Narrow(s.binaryWindowCount);
  r.syncSet = s.syncSet;
  r.automaticStrip = Narrow(s.automaticStrip);
  r.confirmReopen = Narrow(s.confirmReopen);
  r.ctrlSelectsBlocks = Narrow(s.ctrlSelectsBlocks);
  r.fullPathNames = Narrow(s.fullPathNames);
  r.declickOutputMode = Narrow(s.declickOutputMode);
  r.ignoreFindBitsSettings = Narrow(s.ignoreFindBitsSettings);
  r.autosave = Narrow(s.autosave);
  r.workWave = FieldText(s.workWave);
  r.workDet = FieldText(s.workDet);
  r.clickParams = s.clickParams;
  r.undoBufferSize = s.undoBufferSize;
  r.screenSaver = Narrow(s.screenSaver);
  r.activeWindowPath = FieldText(s.activeWindowPath);
  // An unnamed group stores an empty name, which ApplySetup turns back into an unnamed group.
  if (s.groupNamed) r.groupName = FieldText(s.groupName);
  r.currentDrive = 0;
  r.currentDirectory = FieldText(s.currentDirectory);
  // The 16-bit device fields get the narrowed device numbers as well, beside the 32-bit ones set
  // at the end.
  r.oldWaveOutDevice = Narrow(s.waveOutDevice);
  r.oldWaveInDevice = Narrow(s.waveInDevice);
  r.playBuffersPerSecond = Narrow(s.playBuffersPerSecond);
  r.recordBuffersPerSecond = Narrow(s.recordBuffersPerSecond);
  r.fakeVuDisplay = Narrow(s.fakeVuDisplay);
  GetEqualizerGains(s, r.equalizerGains.data());
  r.localPlayTime = s.localPlayTime;
  r.localProcessingTime = s.localProcessingTime;
  r.turboPlotting = Narrow(s.turboPlotting);
  r.timeScaleSeconds = Narrow(s.timeScaleSeconds);
  r.fastFormatConversion = Narrow(s.fastFormatConversion);
  r.timeSync = s.timeSync;
  r.playAndShow = s.playAndShow;
  r.colours = s.colours;
  std::copy(s.findPatternSettings.begin(), s.findPatternSettings.end(), r.findPatternSettings.begin());
  r.responseDelay = s.responseDelay;
  r.waveOutDevice = s.waveOutDevice;
  r.waveInDevice = s.waveInDevice;
}

void ApplySetup(const CSetupRecord& r, SetupSettings& s) {
  const int v = r.version;
  // The message only warns; the record is applied all the same.
  if (v < 16) plat::UserServices().MessageBox(plat::LoadString(5002), plat::MB_OK | plat::MB_ICONSTOP);

  // Fields of every version.
  s.syncSet = r.syncSet;
  s.automaticStrip = r.automaticStrip;
  s.confirmReopen = r.confirmReopen;
  s.ctrlSelectsBlocks = r.ctrlSelectsBlocks;
  s.fullPathNames = r.fullPathNames;
  if (r.declickOutputMode >= 0 && r.declickOutputMode <= 2) s.declickOutputMode = r.declickOutputMode;
  s.ignoreFindBitsSettings = r.ignoreFindBitsSettings;
  s.autosave = r.autosave;
  // A nonzero value keeps the current working names.
  if (r.keepWorkingNames == 0) {
    s.workWave = r.workWave;
    s.workDet = r.workDet;
  }
  s.clickParams = r.clickParams;
  if (r.undoBufferSize >= 0) s.undoBufferSize = r.undoBufferSize;
  s.screenSaver = r.screenSaver;

  // Fields added version by version.
  if (v >= 17) {
    // -1 is allowed and means the system's default device. For version 32 both these and the
    // 32-bit fields below are applied, and the later 32-bit ones win when they are in range.
    if (r.oldWaveOutDevice >= -1) s.waveOutDevice = r.oldWaveOutDevice;
    if (r.oldWaveInDevice >= -1) s.waveInDevice = r.oldWaveInDevice;
    if (r.playBuffersPerSecond > 0) s.playBuffersPerSecond = r.playBuffersPerSecond;
    if (r.recordBuffersPerSecond > 0) s.recordBuffersPerSecond = r.recordBuffersPerSecond;
    s.fakeVuDisplay = r.fakeVuDisplay;
    SetEqualizerGains(s, r.equalizerGains.data());
  }
  if (v >= 18 && PositiveTime(r.localPlayTime)) s.localPlayTime = r.localPlayTime;
  if (v >= 20 && PositiveTime(r.localProcessingTime)) s.localProcessingTime = r.localProcessingTime;
  if (v >= 21) s.turboPlotting = r.turboPlotting;
  if (v >= 23) s.timeScaleSeconds = r.timeScaleSeconds;
  if (v >= 24) s.fastFormatConversion = r.fastFormatConversion;
  if (v >= 25) s.timeSync = r.timeSync;
  if (v >= 26) s.playAndShow = r.playAndShow;
  if (v >= 28) s.colours = r.colours;
  if (v >= 29)
    std::copy(r.findPatternSettings.begin(), r.findPatternSettings.end(), s.findPatternSettings.begin());
  if (v >= 30 && r.responseDelay >= 0) s.responseDelay = r.responseDelay;
  if (v >= 32) {
    if (r.waveOutDevice >= -1) s.waveOutDevice = r.waveOutDevice;
    if (r.waveInDevice >= -1) s.waveInDevice = r.waveInDevice;
  }

  // Records before version 31 knew no maximum alarm length of their own.
  if (v <= 30) le::PutI16(s.clickParams.data() + CSetupRecord::kMaxAlarmOffset, 60);

  s.groupNamed = !r.groupName.empty();
  // An empty stored name yields an unnamed group titled by string 5019.
  s.groupName = s.groupNamed ? r.groupName : plat::LoadString(5019);

  const std::string folder = ExistingFolder(r.currentDirectory);
  if (!folder.empty()) s.currentDirectory = folder;
}

void GetEqualizerGains(const SetupSettings& settings, std::int16_t* out) {
  if (!out) return;
  // out must have room for all 27 values; each one is narrowed to 16 bits.
  for (std::size_t i = 0; i < settings.equalizerGains.size(); ++i) out[i] = Narrow(settings.equalizerGains[i]);
}

void SetEqualizerGains(SetupSettings& settings, const std::int16_t* in) {
  if (!in) return;
  // in must hold 27 values; each one is widened with its sign.
  for (std::size_t i = 0; i < settings.equalizerGains.size(); ++i) settings.equalizerGains[i] = in[i];
}
