#pragma once
// CWaveFileInfo: one entry of a playlist: the soundfile, the title the playlist shows, its
// playing time and size, and the gap after the track for CD writing. Stored in playlist
// files as an object of the class "CWaveFileInfo", schema 4. Owned by CBurnletDoc.

#include <cstdint>
#include <string>

class CArchiveReader;
class CArchiveWriter;

class CWaveFileInfo {
 public:
  static constexpr char kClassName[] = "CWaveFileInfo";
  static constexpr std::uint16_t kSchema = 4;
  static constexpr double kDefaultGap = 2.0;  // [s]
  static constexpr double kMaxGap = 30.0;     // [s]

  CWaveFileInfo() = default;
  // An entry as the program creates it: gapFlag 1, gap 2.0; an empty title takes the path.
  CWaveFileInfo(std::string path, std::string title, std::int32_t seconds, std::int64_t bytes);

  // The entry's fields in stored order: path, title, seconds, bytes, gapFlag, gap. The gap
  // always follows, so a gapFlag of 0 or below is stored as 1.
  void Store(CArchiveWriter& archive) const;
  // Reads the fields; the gap only when gapFlag > 0. A gap that is not a number in 0..30
  // becomes the default.
  void Load(CArchiveReader& archive);

  std::string path;            // full path of the soundfile, as the file system spells it
  std::string title;           // 8-bit (Windows-1252) text shown in the playlist
  std::int32_t seconds = 0;    // playing time [s], at least 1 for a file that was checked
  std::int64_t bytes = 0;      // size of the whole soundfile [bytes]; stored as 32 bits
  std::int32_t gapFlag = 1;    // > 0: a gap follows in the file
  double gap = kDefaultGap;    // pause after this track on a CD [s], 0..30
};
