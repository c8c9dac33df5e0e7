#pragma once
// CGroupFile: a group file (extension SQB; the automatic group "autogrp.sqb"): the user's
// working layout of all settings plus every open sound window with its state. In stored
// order: a setup record (3,618 bytes; 1,570 up to version 16) whose window counts say how
// many records follow; the wave-window state records, each led by its own int16 length
// and, in groups of setup version 28 or later, followed by the window's numbered-marker
// positions (int32 each, as many as the record's count at offset 2760 says); then the
// binary-window state records.
//
// The window-state record itself belongs to the sound windows; here it is a length-led
// block of bytes with the few fields the group reader needs. The main frame fills a
// CGroupFile from its windows and writes it, or reads one and lets OpenWindows call it
// back for each window in the order a group is restored. User-interface thread only.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "storage/SetupRecord.h"

// One sound window's state as a group file stores it.
struct GroupWindowRecord {
  // Record lengths [bytes]: the common part, a wave window's and a binary window's record
  // of the current layout; the old layout ends its common part after 480 bytes.
  static constexpr std::size_t kCommonSize = 2528;
  static constexpr std::size_t kWaveSize = 4796;
  static constexpr std::size_t kBinarySize = 7110;
  static constexpr std::size_t kMinSize = 480;
  static constexpr std::size_t kMaxSize = kBinarySize;
  static constexpr std::int16_t kWaveKind = 87;    // 'W'
  static constexpr std::int16_t kBinaryKind = 66;  // 'B'

  bool wave = true;  // a wave window's record; else a binary window's
  // The record as stored, its int16 length first (written from the size of this block).
  std::vector<std::uint8_t> state;
  // A wave window's numbered-marker positions [frames], stored after its record.
  std::vector<std::int32_t> markers;

  // The layout marker "VERSION 2.0" stands at offset 336.
  bool IsCurrentLayout() const;
  bool IsMinimised() const;  // offset 300
  bool IsMaximised() const;  // offset 482, current layout only
  std::string Path() const;  // the shown file, offset 4, at most 143 characters
  // True when a record of this layout carries its numbered-marker count (offset 2760):
  // a current-layout wave record of revision 27 or later that reaches that field.
  bool HasMarkerCount() const;
};

// What a group reader asks of the main frame.
class IGroupReader {
 public:
  virtual ~IGroupReader() = default;
  // Puts the group's setup record into force, before any window opens.
  virtual void ApplySetup(const CSetupRecord& setup) = 0;
  // Opens a window from its record (restoring a wave window's numbered markers from the
  // record's marker list); answers whether a window opened. One that does not is left
  // out and reading goes on.
  virtual bool OpenWindow(const GroupWindowRecord& record) = 0;
};

class CGroupFile {
 public:
  CSetupRecord setup;
  // The wave windows' records first, then the binary windows'.
  std::vector<GroupWindowRecord> windows;
  // What the last read found after the windows its counts name (a damaged window count):
  // how many bytes, and the paths of the window records among them, which are not restored.
  std::int64_t leftOverBytes = 0;
  std::vector<std::string> leftOutWindows;

  // Reads and checks a whole group file: a setup record of a known version and length,
  // window counts that are not negative, each record's length within 480 to 7,110 bytes
  // and within the file, its kind that of its place, and the marker count within the
  // file. A damaged or short file is refused with "Incorrect setup/group file. Please
  // delete it!" and leaves this object unchanged; answers true when the group was read.
  // Bytes after the counted windows do not refuse it: Read names the windows found there,
  // which are not restored.
  bool Read(const std::string& path);
  bool Decode(const std::uint8_t* data, std::size_t size);

  // Writes the group: the setup record (version 32) with the window counts of the records
  // written, the wave records with their markers, then the binary records. Records whose
  // block is shorter than 480 or longer than 7,110 bytes are left out. The file is saved
  // whole or not at all: a failed save is reported and leaves the old file as it was.
  bool Write(const std::string& path) const;
  std::vector<std::uint8_t> Encode() const;

  // Restores the group through reader: the setup record first, then the windows that were
  // minimised (wave records first, then binary ones), then the others. Answers whether any
  // record says its window was maximised.
  bool OpenWindows(IGroupReader& reader) const;
};

// True when path names a group file (extension SQB in any case); otherwise shows "The
// file must have the SQB extension." and answers false.
bool CheckGroupFileName(const std::string& path);
