#pragma once
// CSoundInfo: the info file beside a soundfile that belongs to a soundtree (the soundfile's
// name with the extension INF). It records the soundfile's format and playing time, when
// it was recorded or processed, the file it was made from, the operation that made it with
// its parameter block, the operations applied to parts of it, the history of the steps
// that led to it and the user's notes.
//
// The stored form is a fixed part of 5,680 bytes followed, in layout 3, by the history
// entries (a 2-byte code and a 2,048-byte block each). Layouts 1 and 2 and the first layout
// of all (1,582 bytes, without the "VERSION 2.0" header) are read; layout 3 is written.
// Integers are little-endian, texts zero-terminated in fields of fixed size, dates packed
// as yymmdd and times as hhmmsscc.
//
// A plain value: whoever loads or builds one owns it (the registration of a derived file,
// the info dialog, the soundtree check); user-interface thread only, since Load and Save
// report failures through the message boxes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "storage/ProcessRecord.h"

// The sound card text a new info record starts with; empty until the program sets it.
extern std::string g_infoSoundCard;

class CSoundInfo {
 public:
  static constexpr std::size_t kFixedSize = 5680;             // [bytes]
  static constexpr std::size_t kFirstLayoutSize = 1582;       // [bytes], the layout without header
  static constexpr std::size_t kBlockField = 2048;            // parameter block field [bytes]
  static constexpr std::size_t kEntrySize = 2 + kBlockField;  // history entry [bytes]
  static constexpr std::size_t kMaxLocalOperations = 32;
  static constexpr std::int16_t kSavedLayout = 3;

  using Block = std::array<std::uint8_t, kBlockField>;

  struct HistoryEntry {
    std::int16_t code = 0;
    Block block{};  // the record's block in its first GetSize bytes, the rest 0
    bool operator==(const HistoryEntry&) const = default;
  };

  CSoundInfo();

  // Reads an info file of any layout. A file that cannot be read whole, or whose counts do
  // not fit it, is refused with a message naming the file and the reason and leaves the
  // record unchanged; answers true when the record now holds the file.
  bool Load(const std::string& path);
  // Writes the record in layout 3 (and sets its layout version to 3). The file is written
  // whole or not at all: a failed save is reported and leaves the old file as it was.
  bool Save(const std::string& path);

  // The stored bytes Save writes (layout 3, as the record stands) and Load reads. Decode
  // answers false for damaged bytes, with the reason when asked, and then leaves the
  // record unchanged.
  std::vector<std::uint8_t> Encode() const;
  bool Decode(const std::uint8_t* data, std::size_t size, std::string* reason = nullptr);

  // Stores path and refreshes format, length, playing time and dates from the soundfile;
  // a soundfile that cannot be opened changes nothing but the path (answers false).
  bool UpdateFromWave(const std::string& path);

  void SetProducingOperation(std::int16_t code, const CProcessRecord& record);
  // Adds code to the local operations unless it is there or the list is full; answers
  // whether it was added.
  bool AddLocalOperation(int code);
  // Appends a history entry with the record's block; answers its index.
  int AddHistoryEntry(std::int16_t code, const CProcessRecord& record);

  // Texts of the info dialog.
  // "Processing parameters:" of a derived file: the producing record's description, each
  // history entry by name and description, and the local operations; a file without a
  // producing code describes the DeClick statistics of the first layout.
  std::string ParametersText() const;
  // "Processing tool:": the name of the producing operation (code 0 reads as DeClick).
  std::string ToolName() const;
  // "Playing time:" of the packed playing time.
  std::string PlayingTimeText() const;
  // "yy-mm-dd, hh:mm" of the recording or processing date and time.
  std::string RecordingDateText() const;
  std::string ProcessingDateText() const;

  // The fixed part, in stored order. Texts hold at most their field size - 1 characters.
  std::string header = "VERSION 2.0";  // 144-byte field
  std::int16_t rootFlag = 0;           // 1 for the root of a soundtree
  std::int16_t stereoFlag = 0;
  std::int32_t sampleRate = 0;  // [Hz]
  std::int16_t bitsPerSample = 0;
  std::uint32_t lengthFrames = 0;  // [frames]
  std::int32_t playingTime = 0;    // hhmmsscc
  std::string soundCard;           // 32-byte field
  std::string recordingSource;     // 32-byte field
  std::string contents;            // 64-byte field
  std::array<std::uint8_t, 64> reserved290{};
  std::int32_t recordingDate = 941020;    // yymmdd
  std::int32_t recordingTime = 12202310;  // hhmmsscc
  std::string sourceFile;                 // 144-byte field: the file this one was made from
  std::int16_t sourceIsRoot = 1;
  std::int32_t processingDate = 0;  // yymmdd
  std::int32_t processingTime = 0;  // hhmmsscc
  // DeClick statistics of the first layout: the first 36 bytes of a code-1 block.
  std::array<std::uint8_t, 36> firstLayoutStatistics{};
  std::string comments;  // 1024-byte field
  std::int16_t firstLayoutDetectionOff = 0;
  std::int16_t firstLayoutSmoothingOff = 0;
  std::int16_t firstLayoutPostfilteringOff = 0;
  std::int16_t reserved1582 = 0;
  std::int16_t layoutVersion = 2;
  std::string path;  // 256-byte field: the soundfile's path
  std::int16_t producingCode = 0;
  Block producingBlock{};
  std::vector<std::uint8_t> localOperations;  // at most kMaxLocalOperations codes
  std::uint8_t reserved3925 = 0;
  std::array<std::uint8_t, 1750> reserved3930{};
  std::vector<HistoryEntry> history;
};

// The info file of path: path up to and including the last '.' of its file name followed
// by "INF", or the file of that name in another letter case when one exists. False (out
// unchanged) when the file name has no '.'.
bool GetInfoFileName(const std::string& path, std::string& out);

// The soundfile at path has its info file beside it, so it belongs to a soundtree; the info
// file's name goes to infoPath when one is given.
bool HasInfoFile(const std::string& path, std::string* infoPath = nullptr);

// The node number of a node file: the 6th and 5th characters from the end (tens, units),
// the two digits before ".WAV". -1 when they are not two digits.
int GetNodeNumber(const std::string& path);
