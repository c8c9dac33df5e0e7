#pragma once
// The program-wide settings of the analysis windows, kept while the program runs:
// SpectrumSettings (the spectrum window and the analysis values the spectral view starts
// from) and SpectralViewSettings (the spectral view), and the settings file "sonrest.svs"
// in the settings folder that the spectral view reads once per run and its settings dialog
// writes. User-interface thread only.
//
// "sonrest.svs": 1,068 bytes of little-endian int32: 1, frames, FFT flag, windowing, dB
// minimum index, AR order index, AR frame index, FFT frame index, AR flag, linear, zoom,
// frequency marking, then zeros. A file of another length or with a value out of its range
// is ignored as a whole.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

// Frame index 0..4 -> 128, 256, 512, 1024, 2048 samples; any other index reads as 1024.
int FrameSizeFromIndex(int index);
// dB minimum index 0..6 -> -40 .. -100 dB.
inline double DbMinimumFromIndex(int index) { return -40.0 - 10.0 * index; }

struct SpectrumSettings {
  int fftFrameIndex = 3;
  int arFrameIndex = 1;
  int linear = 0;
  int fftOn = 1;
  int arOn = 1;
  int autoUpdate = 1;
  int normalize = 1;
  int formatChanged = 1;
  int mono = 1;
  int bits16 = 1;
  int dbMinIndex = 3;
  int arOrderIndex = 0;  // 0 Auto, 1..5 order 4 x index
  int windowing = 1;
  int info = 1;
  int line = 1;
  int form = 1;  // 1 full, 2 compact
  // Last screen rectangles (left, top, right, bottom); left 9999 = never placed.
  std::array<int, 4> fullRect = {9999, 9999, 0, 0};
  std::array<int, 4> compactRect = {9999, 9999, 0, 0};
  std::array<float, 2> reference = {0.0f, 0.0f};  // left, right
};

struct SpectralViewSettings {
  int fftFrameIndex = 3;
  int arFrameIndex = 1;
  int arOrderIndex = 0;
  int windowing = 1;
  int linear = 0;
  int dbMinIndex = 3;
  int methodFft = 1;  // 1 FFT, 0 AR
  int frames = 31;    // F, odd, 15..61
  int points = 64;    // W
  int zoom = 32;      // Z [ms], 1..1000
  int scale = 1;      // overview gain 1..32
  int normalize = 1;
  int channel = 0;             // 0 left, 1 right
  int crossSection = 0;        // 0 none, 1 time, 2 frequency
  int frequencyMarking = 0;    // 0 line, 1 points
  int frequencyColumn = -1;    // -1: from the spectrum window's marker
  int settingsFilePending = 1; // the file has not been read in this run
};

SpectrumSettings& GetSpectrumSettings();
SpectralViewSettings& GetSpectralViewSettings();
// The spectrum plot's marker column (-1 not placed), shared with the spectral view.
int& SpectrumMarkerColumn();

// The values "sonrest.svs" holds.
struct SpectrumFileValues {
  int frames = 31;
  int methodFft = 1;
  int windowing = 1;
  int dbMinIndex = 3;
  int arOrderIndex = 0;
  int arFrameIndex = 1;
  int fftFrameIndex = 3;
  int linear = 0;
  int zoom = 32;
  int frequencyMarking = 0;
};

class CSpectrumSettingsFile {
 public:
  static constexpr std::size_t kSize = 1068;  // [bytes]
  static constexpr char kFileName[] = "sonrest.svs";

  static void Encode(const SpectrumFileValues& values, std::uint8_t out[kSize]);
  // False (values untouched) for a record of another size or with a value out of range.
  static bool Decode(const std::uint8_t* bytes, std::size_t size, SpectrumFileValues* values);
  // The file in folder (the settings folder when empty).
  static std::string PathIn(const std::string& folder);
  // Reads the file; false, silently, when it is missing, unreadable or refused.
  static bool Load(const std::string& path, SpectrumFileValues* values);
  // Writes the file beside the old one and renames it over it; reports failures with
  // "Cannot save the file." and answers false.
  static bool Save(const std::string& path, const SpectrumFileValues& values);
};
