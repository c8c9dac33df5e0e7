/*
 * Holds the analysis windows' run-long settings and the shared marker column in function-local
 * statics, and converts "sonrest.svs" to and from a fixed 1,068-byte little-endian record. Encode
 * writes twelve int32 values and pads with zeros. Decode rejects the whole record unless its size
 * and every value fit their ranges, and Load and Save wrap the two with whole-file reads and
 * writes.
 */
#include "analysis/SpectrumSettings.h"

#include <vector>

#include "platform/ByteCodec.h"
#include "platform/SettingsDir.h"
#include "storage/ObjectArchive.h"
#include "storage/WholeFileSave.h"

namespace {
bool InRange(int v, int lo, int hi) { return v >= lo && v <= hi; }
}  // namespace

// Index 2 gives 512; any index outside 0..4, such as 7 or -1, gives 1024 instead of reading past
// the table.
int FrameSizeFromIndex(int index) {
  static constexpr int kSizes[] = {128, 256, 512, 1024, 2048};
  return InRange(index, 0, 4) ? kSizes[index] : 1024;
}

// Created on first use and kept until the program ends, so every window of the run sees the same
// values.
SpectrumSettings& GetSpectrumSettings() {
  static SpectrumSettings settings;
  return settings;
}

SpectralViewSettings& GetSpectralViewSettings() {
  static SpectralViewSettings settings;
  return settings;
}

// Stays -1 until the spectrum plot first places the marker.
int& SpectrumMarkerColumn() {
  static int column = -1;
  return column;
}

// Twelve int32 values take 48 bytes, and the remaining 1,020 are zeros.
void CSpectrumSettingsFile::Encode(const SpectrumFileValues& v, std::uint8_t out[kSize]) {
  le::Writer w(out, kSize);
  w.I32(1);
  w.I32(v.frames);
  w.I32(v.methodFft ? 1 : 0);
  w.I32(v.windowing);
  w.I32(v.dbMinIndex);
  w.I32(v.arOrderIndex);
  w.I32(v.arFrameIndex);
  w.I32(v.fftFrameIndex);
  // The method is written twice, as an FFT flag and as its complement.
  w.I32(v.methodFft ? 0 : 1);
  w.I32(v.linear);
  w.I32(v.zoom);
  w.I32(v.frequencyMarking);
  w.Zeros(kSize - 12 * 4);
}

// Decoding goes into a local copy, so *values changes only when every check passes.
bool CSpectrumSettingsFile::Decode(const std::uint8_t* bytes, std::size_t size, SpectrumFileValues* values) {
  if (size != kSize) return false;
  le::Reader r(bytes, size);
  r.I32();  // the leading 1 is not checked
  SpectrumFileValues v;
  v.frames = r.I32();
  const int fftFlag = r.I32();
  v.windowing = r.I32();
  v.dbMinIndex = r.I32();
  v.arOrderIndex = r.I32();
  v.arFrameIndex = r.I32();
  v.fftFrameIndex = r.I32();
  const int arFlag = r.I32();
  v.linear = r.I32();
  v.zoom = r.I32();
  v.frequencyMarking = r.I32();
  // Every value is used as a count, a divisor or an index: one out of range makes the
  // whole file untrustworthy.
  const bool ok = r.Ok() && InRange(v.frames, 15, 61) && (v.frames % 2) == 1 && InRange(fftFlag, 0, 1) &&
                  InRange(arFlag, 0, 1) && fftFlag != arFlag && InRange(v.windowing, 0, 1) &&
                  InRange(v.dbMinIndex, 0, 6) && InRange(v.arOrderIndex, 0, 5) && InRange(v.arFrameIndex, 0, 4) &&
                  InRange(v.fftFrameIndex, 0, 4) && InRange(v.linear, 0, 1) && InRange(v.zoom, 1, 1000) &&
                  InRange(v.frequencyMarking, 0, 1);
  // The two method flags must differ, frames must be odd in 15..61, and the reader must report no
  // overrun.
  if (!ok) return false;
  v.methodFft = fftFlag;
  *values = v;
  return true;
}

std::string CSpectrumSettingsFile::PathIn(const std::string& folder) {
  return (folder.empty() ? plat::SettingsDirectory() : folder) + "/" + kFileName;
}

bool CSpectrumSettingsFile::Load(const std::string& path, SpectrumFileValues* values) {
  std::vector<std::uint8_t> bytes;
  if (!ReadWholeFile(path, &bytes)) return false;
  return Decode(bytes.data(), bytes.size(), values);
}

bool CSpectrumSettingsFile::Save(const std::string& path, const SpectrumFileValues& values) {
  std::uint8_t bytes[kSize];
  Encode(values, bytes);
  // A path whose only slash is the leading one has no folder to create.
  const std::size_t slash = path.find_last_of('/');
  if (slash != std::string::npos && slash > 0) plat::EnsureDirectory(path.substr(0, slash));
  // A save that fails says so itself, naming the file and why.
  return SaveWholeFile(path, bytes, kSize);
}
