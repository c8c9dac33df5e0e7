#pragma once
// CDetFile: a detection file, one byte of flag bits for every sample position of a
// soundfile. Almost every byte is 0, so the file keeps runs of equal bytes on fixed-size
// pages behind a 64-byte header, with a directory of first positions for every group of
// 128 pages. Callers see a plain stream of bytes, one per position: Read expands the runs,
// Write encodes them (appending at the end, or replacing a range in place), Seek moves
// over positions.
//
// Owned by whoever opened it (the click engines, a binary window, the tools that copy or
// merge detection files); one caller at a time. Every header, directory and page read from
// the file is validated before use: a damaged file is refused with a message and is never
// written over.
//
// Layout (little-endian): header at 0; group g at 64 + g x 2,365,954 holds a 514-byte
// directory followed by 128 page slots of 18,480 bytes; a group's pages exist only as far
// as pages were appended. Taken in page order, the runs of all pages form one sequence
// sorted by start position; a position covered by a run reads as its value, any other
// position as 0.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "storage/BufferedFile.h"

// The 64-byte file header.
struct DETHEADER {
  static constexpr std::size_t kSize = 64;
  static constexpr std::uint8_t kVersion = 1;

  std::array<char, 7> magic{};  // string-table text 5004
  std::uint8_t version = kVersion;
  std::int32_t length = 0;  // positions the file covers [sample positions]
  std::int32_t pageCount = 0;
  std::int32_t runSlots = 3072;  // run slots per page

  // Magic, version 1, length 0, no pages, 3,072 slots.
  static DETHEADER Initial();
  void Encode(std::uint8_t out[kSize]) const;
  static DETHEADER Decode(const std::uint8_t in[kSize]);
};

// One run of equal bytes: 6 bytes on disk.
struct DETRUN {
  static constexpr std::size_t kSize = 6;

  std::int32_t start = 0;   // first position [sample position]
  std::uint8_t length = 0;  // [sample positions]; 0 only for a kept remainder of a cut run
  std::uint8_t value = 0;

  std::int64_t End() const { return std::int64_t{start} + length; }
  bool operator==(const DETRUN&) const = default;
};

// The 514-byte directory in front of every group of 128 pages.
struct DETDIRECTORY {
  static constexpr std::size_t kSize = 514;
  static constexpr int kEntries = 128;

  std::int16_t count = 0;                      // pages of the group
  std::array<std::int32_t, kEntries> first{};  // first position of each page of the group

  void Encode(std::uint8_t out[kSize]) const;
  static DETDIRECTORY Decode(const std::uint8_t in[kSize]);
};

// One 18,480-byte page: 48 bytes of fields, then 3,072 run slots.
struct DETPAGE {
  static constexpr std::size_t kSize = 18480;
  static constexpr int kSlots = 3072;

  std::int32_t first = 0;    // first position of the page [sample position]
  std::int32_t end = 0;      // end of its last run [sample position]
  std::vector<DETRUN> runs;  // the slots in use, in order; at most kSlots

  // Unused slots are written as zeros.
  void Encode(std::uint8_t out[kSize]) const;
  // False when the stored run count is out of range.
  static bool Decode(const std::uint8_t in[kSize], DETPAGE& out);
};

class CDetFile : public CBufferedFile {
 public:
  CDetFile();
  ~CDetFile() override;

  // Virtual operations in the base's order; positions and counts are sample positions.
  // Creating (OF_CREATE) writes a fresh header; opening reads and checks it.
  int Open(const std::string& path, unsigned style) override;  // 1 success, 0 failure
  int OpenTemp() override;  // a new empty detection file "rubo....det" in the temp folder
  // Positions delivered from the current position, clipped at the length; -1 when no
  // detection file is open. A page that cannot be read ends the read early.
  std::int32_t Read(void* buffer, std::int32_t count) override;
  // Positions written (the count), or -1 when a page could not be read or stored.
  // Writing at the length appends; writing inside the file replaces that range.
  std::int32_t Write(const void* buffer, std::int32_t count) override;
  // origin 0 from the start, 1 from the current position, 2 back from the length; the
  // result is clamped to 0 .. length. -1 when no detection file is open.
  std::int64_t Seek(std::int64_t position, int origin) override;
  std::int64_t GetLength() override;  // [sample positions]

  // Re-reads the header from the file; 1 when it is a sound detection-file header (it
  // is then taken over), else 0 and the object refuses reads and writes.
  int CheckHeader();
  // CheckHeader, then both caches marked empty: for when another object changed the file.
  void Reset();

  const DETHEADER& GetHeader() const { return header_; }
  // Why the last open refused the file's header; empty after a success.
  const std::string& GetRefusal() const { return refusal_; }
  // Set once a page or directory was refused as damaged, or when opening for writing
  // found damage in a directory or a page; every write is then refused until the file is
  // opened again. GetDamage says what was found.
  bool IsDamaged() const { return damaged_; }
  const std::string& GetDamage() const { return damage_; }
  // How far the writes through this object reach, for a caller that must know which positions
  // a run of writes may have changed (an edit in place that stopped part way): one past the
  // last position a Write since ForgetWriteReach was asked to write, also a Write that failed
  // after it stored a part of its pages, header or directory; -1 when there was none.
  std::int64_t GetWriteReach() const { return writeReach_; }
  void ForgetWriteReach() { writeReach_ = -1; }

 private:
  struct EncodeResult {
    std::int64_t consumed = 0;  // bytes turned into runs [sample positions]
    bool remain = false;        // the slots ran out before the bytes did
  };
  struct CachedPage {
    std::int32_t index = -1;  // page held, -1 for none
    std::uint64_t used = 0;   // last use, for replacing the oldest
    DETPAGE page;
  };

  bool WriteHeader();
  // The look over a file opened for writing: directories and every page in full, and the
  // order across pages; damage found marks the file damaged (and is reported) at once.
  void CheckForWriting();
  // Empty when the header is usable, else the reason.
  std::string HeaderProblem(const DETHEADER& h);
  void DropCaches();
  // Marks the file damaged and, the first time, shows the read message with the reason.
  void ReportDamage(const std::string& reason);
  // The run count of page n as stored, and its first (first = true) or last run; false
  // when the count cannot be read. run.length is 0 and count 0 for an empty page.
  bool PeekBoundaryRun(std::int32_t n, bool first, std::int32_t& count, DETRUN& run);
  // Checks a page's runs against the runs of the nearest non-empty pages before and
  // after it: taken in page order, all runs are sorted and do not overlap.
  bool KeepsPageOrder(std::int32_t n, const DETPAGE& page, std::string& reason);
  // Pages are stored one after the other during a write, so the order across pages holds
  // again only when it ends; pages loaded meanwhile are checked on their own.
  struct WriteScope {
    explicit WriteScope(CDetFile& f) : file(f), was(f.inWrite_) { f.inWrite_ = true; }
    ~WriteScope() { file.inWrite_ = was; }
    CDetFile& file;
    bool was;
  };

  // Page and directory access; every page and directory read is validated.
  const DETPAGE* PeekPage(std::int32_t n);  // valid until the next page access
  // Reads page n from the file, uncached, and checks it on its own (run count, runs inside
  // the length and in order); damage is reported.
  bool ReadPage(std::int32_t n, DETPAGE& page);
  bool LoadPage(std::int32_t n, DETPAGE& out);
  bool StorePage(std::int32_t n, DETPAGE& page);
  bool WritePageBytes(std::int32_t n, const DETPAGE& page);
  const DETDIRECTORY* LoadDirectory(std::int32_t group);
  bool StoreDirectory(std::int32_t group, const DETDIRECTORY& dir);
  bool PageFirst(std::int32_t n, std::int32_t& first);
  bool AppendPage();
  bool FindPage(std::int64_t position, std::int32_t& page);
  bool LocateRun(std::int64_t position, std::int32_t& page, int& run);
  static int FindRun(const DETPAGE& page, std::int64_t position);
  static int LowerBound(const DETPAGE& page, std::int64_t position);
  static EncodeResult EncodeRuns(const std::uint8_t* bytes, std::int64_t count, std::int64_t start,
                                 std::int64_t freeSlots, std::vector<DETRUN>& out);
  static bool DecodeRuns(const DETPAGE& page, int fromRun, std::int64_t start, std::int64_t end,
                         std::uint8_t* out, std::int64_t& reached);
  bool SplitPage(std::int32_t n);
  bool RedistributeRuns(std::int32_t firstPage, std::vector<DETRUN> kept, std::int32_t lastPage,
                        std::int64_t end);

  bool WriteAppend(const std::uint8_t* data, std::int64_t from, std::int64_t count);
  bool WriteInPlace(const std::uint8_t* data, std::int64_t start, std::int64_t end);
  bool FillLastPage(const std::uint8_t* data, std::int64_t start, std::int64_t& reached, std::int64_t end,
                    std::int32_t page, int before, std::optional<DETRUN> rest, std::int32_t& splits);
  bool KeepSearchRule(std::int32_t lo, std::int32_t hi);

  DETHEADER header_;
  bool valid_ = false;               // a detection file is open and its header was accepted
  bool damaged_ = false;             // a page or directory was refused since the open
  bool damageWriteReported_ = false;
  bool inWrite_ = false;
  std::string damage_;
  std::string refusal_;
  std::int64_t detPosition_ = 0;     // next Read or Write [sample position]
  std::int64_t writeReach_ = -1;     // [sample positions], see GetWriteReach
  // Header, directory and page writes that reached the file, a directory written as it stood
  // not counted.
  std::uint64_t stores_ = 0;
  std::array<CachedPage, 3> pages_;  // the current page and two spares
  std::uint64_t useClock_ = 0;
  DETDIRECTORY directory_;  // cached directory block
  std::int32_t directoryGroup_ = -1;
  // The last directory search: page found for positions in [findLo_, findHi_).
  bool findValid_ = false;
  std::int32_t findPage_ = 0;
  std::int64_t findLo_ = 0;
  std::int64_t findHi_ = 0;
  std::vector<std::uint8_t> io_;  // one page of file bytes
};
