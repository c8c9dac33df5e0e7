#pragma once
// The setup record: all of the program's settings in one stored record of 3,618 bytes
// (1,570 bytes up to version 16). It is the whole setup file and the head of every group
// file. CSetupRecord is its field-by-field codec; SetupSettings holds the values the main
// frame and the program-wide settings keep; CaptureSetup fills a record from them and
// ApplySetup puts a record into force on them, field by field as far as the record's
// version carries the field. The shell owns one SetupSettings, fills it from its live
// values before capturing and takes the values back after applying; all of it runs on the
// user-interface thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

// The values a setup record carries, as the frame keeps them: 16-bit fields are widened to
// int with their sign.
struct SetupSettings {
  static constexpr std::size_t kClickParamsSize = 256;  // [bytes]

  int waveWindowCount = 0;    // wave-window records that follow the record in a group
  int binaryWindowCount = 0;  // binary-window records after them
  std::uint16_t syncSet = 0x8000;
  int automaticStrip = 1;
  int confirmReopen = 0;
  int ctrlSelectsBlocks = 1;
  int fullPathNames = 1;
  int declickOutputMode = 0;  // 0, 1 or 2
  int ignoreFindBitsSettings = 1;
  int autosave = 1;
  std::string workWave = "RADOV.WAV";
  std::string workDet = "RADOV.DET";
  // The stored DeClick and ReTouch parameters (their own codec reads the first 54 bytes);
  // the shell fills them from the live parameters.
  std::array<std::uint8_t, kClickParamsSize> clickParams{};
  int undoBufferSize = 40000;
  int screenSaver = 1;
  std::string activeWindowPath;  // empty when no window is active
  std::string groupName = "NoName.sqb";
  bool groupNamed = false;
  // The current folder. After ApplySetup: the folder to make current (the stored one when
  // it exists, else unchanged).
  std::string currentDirectory;
  int waveOutDevice = 0;  // -1 = the system's default device
  int waveInDevice = 0;
  int playBuffersPerSecond = 16;
  int recordBuffersPerSecond = 8;
  int fakeVuDisplay = 0;
  // Equalizer gains [dB]: the 10-band set, the 9-band set, the 8-band set.
  std::array<int, 27> equalizerGains{};
  float localPlayTime = 1.0f;        // [s]
  float localProcessingTime = 5.0f;  // [s]
  int turboPlotting = 0;
  int timeScaleSeconds = 1;
  int fastFormatConversion = 1;
  int timeSync = 0;
  int playAndShow = 0;
  // The eight sound-window colours (0x00BBGGRR) in element order.
  std::array<std::uint32_t, 8> colours = {0x000000, 0xFFFFFF, 0x808080, 0x808080,
                                          0xC0C0C0, 0x00FFFF, 0x00FF00, 0x0000FF};
  std::array<int, 4> findPatternSettings = {2, 2, 2, -1};
  int responseDelay = 400;  // [ms]

  bool operator==(const SetupSettings&) const = default;
};

// The stored record, field by field in stored order and type.
struct CSetupRecord {
  static constexpr std::size_t kSize = 3618;     // [bytes]
  static constexpr std::size_t kOldSize = 1570;  // [bytes], versions up to 16
  static constexpr std::int16_t kVersion = 32;
  static constexpr std::size_t kTextField = 256;  // [bytes], every text field
  // Offset of the maximum length of detection alarms (int16) in the click parameters.
  static constexpr std::size_t kMaxAlarmOffset = 52;

  std::int16_t version = kVersion;
  std::int16_t keepWorkingNames = 0;
  std::int16_t waveWindowCount = 0;
  std::int16_t binaryWindowCount = 0;
  std::uint16_t syncSet = 0;
  std::int16_t automaticStrip = 0;
  std::int16_t confirmReopen = 0;
  std::int16_t ctrlSelectsBlocks = 0;
  std::int16_t fullPathNames = 0;
  std::int16_t declickOutputMode = 0;
  std::int16_t ignoreFindBitsSettings = 0;
  std::int16_t autosave = 0;
  std::string workWave;
  std::string workDet;
  std::array<std::uint8_t, SetupSettings::kClickParamsSize> clickParams{};
  std::int32_t undoBufferSize = 0;
  std::int16_t screenSaver = 0;
  std::string activeWindowPath;
  std::string groupName;
  std::int16_t currentDrive = 0;  // 1 = A:; 0 where paths have no drive letter
  std::string currentDirectory;
  std::int16_t oldWaveOutDevice = 0;  // versions 17 to 31
  std::int16_t oldWaveInDevice = 0;
  std::int16_t playBuffersPerSecond = 0;
  std::int16_t recordBuffersPerSecond = 0;
  std::int16_t fakeVuDisplay = 0;
  std::array<std::int16_t, 27> equalizerGains{};
  float localPlayTime = 0.0f;
  float localProcessingTime = 0.0f;
  std::int16_t turboPlotting = 0;
  std::int16_t timeScaleSeconds = 0;
  std::int16_t fastFormatConversion = 0;
  std::int32_t timeSync = 0;
  std::int32_t playAndShow = 0;
  std::array<std::uint32_t, 8> colours{};
  std::array<std::int32_t, 4> findPatternSettings{};
  std::int32_t responseDelay = 0;
  std::int32_t waveOutDevice = 0;  // from version 32
  std::int32_t waveInDevice = 0;

  // The stored length of a record of the version [bytes].
  static std::size_t StoredSize(int version) { return version <= 16 ? kOldSize : kSize; }
  // The version of stored bytes (their first int16); 0 when there are fewer than 2 bytes.
  static int PeekVersion(const void* data, std::size_t size);

  // Writes all kSize bytes; every byte no field sets is 0.
  void Encode(std::uint8_t (&out)[kSize]) const;
  // Reads a stored record of size bytes. Refuses (false, record unchanged) a damaged one:
  // a version below 1 or above kVersion, or fewer bytes than its version stores. Texts
  // end at their first zero or at the end of their field.
  bool Decode(const void* data, std::size_t size);
};

// Fills record from settings: version 32, keep-working-names 0; the group name only while
// the group is named; texts cut to their field with room for the terminating zero.
void CaptureSetup(const SetupSettings& settings, CSetupRecord& record);

// Puts record into force on settings: a version below 16 is reported (5002) and applied
// all the same; each field from the version that introduced it; the working names only
// while keep-working-names is 0; an empty group name gives "NoName.sqb" and an unnamed
// group; a stored folder that does not exist is ignored. Values outside what the settings
// accept (negative sizes and delays, non-positive buffer counts and times, device numbers
// below -1, an output mode outside 0..2) leave the current value. The equalizer gains are
// kept as stored; the equalizer holds each to -15..15 where it uses it.
void ApplySetup(const CSetupRecord& record, SetupSettings& settings);

// The live equalizer band sets of the settings as 27 int16 (the 10-band set, the 9-band
// set, the 8-band set), and back (each value sign-extended, kept as it is). A null pointer
// does nothing.
void GetEqualizerGains(const SetupSettings& settings, std::int16_t* out);
void SetEqualizerGains(SetupSettings& settings, const std::int16_t* in);
