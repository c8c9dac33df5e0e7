#pragma once
// CSoundWndState: the fixed-layout record in which a sound window is written into a group
// file and from which it is recreated. A common part of 2,528 bytes, followed for a wave
// window by its part up to 4,796 bytes and for a binary window by its part up to 7,110
// bytes. Records of the old layout (no "VERSION 2.0" marker at offset 336) are read and
// converted. The windows fill one to save themselves and read one to restore; any thread.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct CSoundWndState {
  static constexpr std::size_t kCommonSize = 2528;  // [bytes]
  static constexpr std::size_t kWaveSize = 4796;    // [bytes]
  static constexpr std::size_t kBinarySize = 7110;  // [bytes]
  static constexpr std::size_t kOldCommonSize = 480;
  static constexpr std::int16_t kRevision = 32;
  static constexpr std::size_t kClickSlots = 32;

  // Common part.
  char kind = 'W';                           // 'W' wave window, 'B' binary window
  std::string path;                          // at most 143 characters are stored
  std::string title;                         // likewise
  std::array<std::int16_t, 4> normalRect{};  // left, top, right, bottom [MDI client pixels]
  bool minimised = false;
  bool maximised = false;
  std::int32_t displayStart = 0;  // [positions]
  std::int32_t cursor = 0;
  bool selectionShown = false;
  std::int32_t selectionLow = 0;
  std::int32_t selectionHigh = 0;
  std::int32_t resolution = 1;  // [positions/column]
  bool toolBarVisible = true;
  std::int32_t blockLow = 0x7FFFFFFF;
  std::int32_t blockHigh = -1;
  std::int16_t revision = kRevision;

  // Wave part.
  std::int16_t lastPlayCommand = 0;
  std::int32_t span = 65536;
  std::int32_t bottom = -32768;
  std::int32_t top = 32767;
  bool keepFile = true;
  bool source = false;
  bool destination = false;
  bool stereo = false;
  std::int16_t shownChannel = 0;
  std::int16_t highestClickSlot = -1;
  std::int16_t clickCompanion = 0;
  std::array<std::int32_t, kClickSlots> clickPositions = MakeEmptySlots();
  std::array<std::int16_t, kClickSlots> clickAmplitudes{};
  std::int32_t frameStart = -1;
  std::int32_t frameEnd = -1;
  std::int32_t frameThird = 0;
  std::int32_t markerCount = 0;

  // Binary part.
  std::int16_t visibleBits = 0;
  std::int16_t visibleMask = 0;
  std::int16_t activeMask = 0;

  // The record of this kind: 4,796 bytes for 'W', 7,110 for 'B'.
  std::vector<std::uint8_t> Encode() const;
  // Reads a record of either layout (an old one is converted); fields past the end of a
  // short record keep their defaults. False when the record is too short to hold the
  // common part of its layout or its kind is neither 'W' nor 'B'.
  bool Decode(const std::vector<std::uint8_t>& record);
  // Pulls positions back into a file of length positions: display start and cursor onto
  // the last position, the selection cut to the file or dropped, resolution 1..32768,
  // shown channel 0..2 and a non-negative marker count.
  void ClampTo(std::int64_t length);

 private:
  static std::array<std::int32_t, kClickSlots> MakeEmptySlots() {
    std::array<std::int32_t, kClickSlots> empty{};
    empty.fill(-1);
    return empty;
  }
};
