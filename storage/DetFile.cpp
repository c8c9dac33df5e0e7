#include "storage/DetFile.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#include "platform/ByteCodec.h"
#include "platform/StringTable.h"
#include "platform/UserServices.h"
#include "platform/WriteFailureWatch.h"
#include "storage/PathUtil.h"

namespace {

constexpr unsigned kMsgMagic = 5004;
constexpr unsigned kMsgBadHeader = 5086;
constexpr unsigned kMsgRead = 5167;
constexpr unsigned kMsgWrite = 5168;
constexpr unsigned kMsgPathReason = 5430;
constexpr unsigned kMsgNotDetFile = 5446;
constexpr unsigned kMsgVersion = 5447;
constexpr unsigned kMsgSlots = 5448;
constexpr unsigned kMsgCounts = 5449;
constexpr unsigned kMsgPagesMissing = 5450;
constexpr unsigned kMsgLengthPastRuns = 5451;
constexpr unsigned kMsgPageOverlap = 5452;
constexpr unsigned kMsgRunCount = 5453;
constexpr unsigned kMsgRunsDisordered = 5454;
constexpr unsigned kMsgDirectory = 5455;
constexpr unsigned kMsgPageCut = 5456;
constexpr unsigned kMsgNotWrittenOver = 5457;

constexpr int kPagesPerGroup = DETDIRECTORY::kEntries;
constexpr int kSlots = DETPAGE::kSlots;
constexpr std::int64_t kGroupBytes = static_cast<std::int64_t>(DETDIRECTORY::kSize) +
                                     kPagesPerGroup * static_cast<std::int64_t>(DETPAGE::kSize);
// Runs an append puts on a page, leaving room for later edits in place.
constexpr int kAppendRuns = 1536;
// Slots a page may fill when an in-place write runs over several pages.
constexpr int kSpreadRuns = 2304;
// Positions are stored as int32.
constexpr std::int64_t kMaxPosition = std::numeric_limits<std::int32_t>::max();

std::int64_t DirectoryOffset(std::int32_t group) {
  return static_cast<std::int64_t>(DETHEADER::kSize) + group * kGroupBytes;
}

std::int64_t PageOffset(std::int32_t page) {
  return DirectoryOffset(page / kPagesPerGroup) + static_cast<std::int64_t>(DETDIRECTORY::kSize) +
         static_cast<std::int64_t>(page % kPagesPerGroup) * static_cast<std::int64_t>(DETPAGE::kSize);
}

std::int32_t I32(std::int64_t v) {
  return static_cast<std::int32_t>(v);
}

// Whole pages a file of the given length holds.
std::int64_t PagesHeld(std::int64_t fileLength) {
  const std::int64_t body = fileLength - static_cast<std::int64_t>(DETHEADER::kSize);
  if (body <= 0) return 0;
  const std::int64_t groups = body / kGroupBytes;
  const std::int64_t rest = body % kGroupBytes - static_cast<std::int64_t>(DETDIRECTORY::kSize);
  return groups * kPagesPerGroup + std::clamp<std::int64_t>(rest / static_cast<std::int64_t>(DETPAGE::kSize), 0,
                                                             kPagesPerGroup);
}

std::string Text(unsigned id) { return plat::LoadString(id); }

}  // namespace

DETHEADER DETHEADER::Initial() {
  DETHEADER h;
  const std::string& magic = plat::LoadString(kMsgMagic);
  for (std::size_t i = 0; i < h.magic.size(); ++i) h.magic[i] = i < magic.size() ? magic[i] : '\0';
  return h;
}

void DETHEADER::Encode(std::uint8_t out[kSize]) const {
  le::Writer w(out, kSize);
  w.Bytes(magic.data(), magic.size(), magic.size()).U8(version).I32(length).I32(pageCount).I32(runSlots);
  w.Zeros(kSize - w.Offset());
}

DETHEADER DETHEADER::Decode(const std::uint8_t in[kSize]) {
  DETHEADER h;
  le::Reader r(in, kSize);
  r.Bytes(h.magic.data(), h.magic.size());
  h.version = r.U8();
  h.length = r.I32();
  h.pageCount = r.I32();
  h.runSlots = r.I32();
  return h;
}

void DETDIRECTORY::Encode(std::uint8_t out[kSize]) const {
  le::Writer w(out, kSize);
  w.I16(count);
  for (std::int32_t f : first) w.I32(f);
}

DETDIRECTORY DETDIRECTORY::Decode(const std::uint8_t in[kSize]) {
  DETDIRECTORY d;
  le::Reader r(in, kSize);
  d.count = r.I16();
  for (std::int32_t& f : d.first) f = r.I32();
  return d;
}

void DETPAGE::Encode(std::uint8_t out[kSize]) const {
  le::Writer w(out, kSize);
  w.I32(first).I32(end).I32(static_cast<std::int32_t>(runs.size())).Zeros(36);
  for (const DETRUN& run : runs) w.I32(run.start).U8(run.length).U8(run.value);
  w.Zeros(kSize - w.Offset());
}

bool DETPAGE::Decode(const std::uint8_t in[kSize], DETPAGE& out) {
  le::Reader r(in, kSize);
  out.first = r.I32();
  out.end = r.I32();
  const std::int32_t count = r.I32();
  r.Skip(36);
  if (count < 0 || count > kSlots) return false;
  out.runs.resize(static_cast<std::size_t>(count));
  for (DETRUN& run : out.runs) {
    run.start = r.I32();
    run.length = r.U8();
    run.value = r.U8();
  }
  return r.Ok();
}

CDetFile::CDetFile() : header_(DETHEADER::Initial()), io_(DETPAGE::kSize) {}

CDetFile::~CDetFile() = default;

// ---------------------------------------------------------------------------------------
// Header

int CDetFile::Open(const std::string& path, unsigned style) {
  valid_ = false;
  damaged_ = false;
  damageWriteReported_ = false;
  damage_.clear();
  refusal_.clear();
  header_ = DETHEADER::Initial();
  detPosition_ = 0;
  DropCaches();
  if (!CBufferedFile::Open(path, style)) return 0;
  if (style & OF_DELETE) return 1;
  if (style & OF_CREATE) {
    // A file whose header could not be written is not reported as created.
    if (!WriteHeader()) return 0;
    valid_ = true;
    return 1;
  }
  if (!CheckHeader()) {
    const std::string text =
        Text(kMsgBadHeader) + "\n" +
        plat::FormatText(Text(kMsgPathReason).c_str(), PathForText(path).c_str(), refusal_.c_str());
    plat::UserServices().MessageBox(text, plat::MB_OK | plat::MB_ICONSTOP);
    return 0;
  }
  if (style & (OF_WRITE | OF_READWRITE)) CheckForWriting();
  return 1;
}

// A file opened for writing is read through once and every page checked as the reader
// checks it (run count, runs inside the length and in order), and the order across pages
// with it, after every group directory. Damage found here refuses every write from the
// start, for the reader's reason, so that no write goes into a damaged file before a read
// would have found the damage.
void CDetFile::CheckForWriting() {
  const std::int32_t pages = header_.pageCount;
  for (std::int32_t group = 0; group * kPagesPerGroup < pages; ++group) {
    if (!LoadDirectory(group)) return;  // reported as damage
  }
  std::int64_t previousEnd = 0;
  std::int32_t previous = -1;  // the last page with runs
  DETPAGE page;
  for (std::int32_t n = 0; n < pages; ++n) {
    if (!ReadPage(n, page)) return;  // reported
    if (page.runs.empty()) continue;
    if (previous >= 0 && page.runs.front().start < previousEnd) {
      ReportDamage(plat::FormatText(Text(kMsgPageOverlap).c_str(), n, previous));
      return;
    }
    previousEnd = page.runs.back().End();
    previous = n;
  }
}

int CDetFile::OpenTemp() {
  const std::string path = MakeTempName("det");
  if (path.empty()) return 0;
  if (Open(path, OF_CREATE | OF_READWRITE)) return 1;
  // A new file whose header could not be written (a full disk) would be left to no one.
  Close();
  plat::DeletePath(path);
  return 0;
}

bool CDetFile::WriteHeader() {
  std::uint8_t bytes[DETHEADER::kSize];
  header_.Encode(bytes);
  if (CBufferedFile::Seek(0, 0) != 0) return false;
  const std::int32_t put = CBufferedFile::Write(bytes, static_cast<std::int32_t>(sizeof bytes));
  if (put > 0) ++stores_;
  return put == static_cast<std::int32_t>(sizeof bytes);
}

// The magic, version 1, 3,072 slots, sane counts, every page the header counts present
// in the file, and a length no greater than the end of the last run: the last position
// an append writes is always stored, so a longer length can only be damage.
std::string CDetFile::HeaderProblem(const DETHEADER& h) {
  if (h.magic != DETHEADER::Initial().magic) return Text(kMsgNotDetFile);
  if (h.version != DETHEADER::kVersion) return plat::FormatText(Text(kMsgVersion).c_str(), static_cast<int>(h.version));
  if (h.runSlots != kSlots) return plat::FormatText(Text(kMsgSlots).c_str(), h.runSlots);
  if (h.length < 0 || h.pageCount < 0 || (h.length > 0 && h.pageCount == 0)) {
    return plat::FormatText(Text(kMsgCounts).c_str(), h.length, h.pageCount);
  }
  const std::int64_t held = PagesHeld(CBufferedFile::GetLength());
  if (h.pageCount > held) {
    return plat::FormatText(Text(kMsgPagesMissing).c_str(), h.pageCount, static_cast<long long>(held));
  }
  std::int64_t runsEnd = 0;
  for (std::int32_t m = h.pageCount - 1; m >= 0; --m) {
    std::int32_t count = 0;
    DETRUN last;
    if (!PeekBoundaryRun(m, false, count, last)) {
      runsEnd = std::numeric_limits<std::int32_t>::max();  // the page itself is refused when it loads
      break;
    }
    if (count > 0) {
      runsEnd = last.End();
      break;
    }
  }
  if (h.length > runsEnd) {
    return plat::FormatText(Text(kMsgLengthPastRuns).c_str(), h.length, static_cast<long long>(runsEnd));
  }
  return {};
}

int CDetFile::CheckHeader() {
  valid_ = false;
  if (!IsBound()) return 0;
  // Pages cached before may no longer be what the file holds.
  DropCaches();
  std::uint8_t bytes[DETHEADER::kSize];
  if (CBufferedFile::Seek(0, 0) != 0 || CBufferedFile::Read(bytes, static_cast<std::int32_t>(sizeof bytes)) !=
                                            static_cast<std::int32_t>(sizeof bytes)) {
    header_ = DETHEADER::Initial();
    refusal_ = Text(kMsgNotDetFile);
    return 0;
  }
  const DETHEADER h = DETHEADER::Decode(bytes);
  refusal_ = HeaderProblem(h);
  if (!refusal_.empty()) {
    header_ = DETHEADER::Initial();
    return 0;
  }
  header_ = h;
  detPosition_ = std::min<std::int64_t>(detPosition_, header_.length);
  valid_ = true;
  return 1;
}

void CDetFile::Reset() {
  CheckHeader();
  DropCaches();
}

void CDetFile::DropCaches() {
  for (CachedPage& slot : pages_) slot.index = -1;
  directoryGroup_ = -1;
  findValid_ = false;
}

// A page or directory that breaks the format is a read error of the file, reported once;
// from then on the file is not written over until it is opened again.
void CDetFile::ReportDamage(const std::string& reason) {
  if (damaged_) return;
  damaged_ = true;
  damage_ = reason;
  ReportError(kMsgRead, reason);
}

bool CDetFile::PeekBoundaryRun(std::int32_t n, bool first, std::int32_t& count, DETRUN& run) {
  run = DETRUN{};
  count = 0;
  for (const CachedPage& slot : pages_) {
    if (slot.index == n) {
      count = static_cast<std::int32_t>(slot.page.runs.size());
      if (count > 0) run = first ? slot.page.runs.front() : slot.page.runs.back();
      return true;
    }
  }
  std::uint8_t fields[12];
  if (CBufferedFile::Seek(PageOffset(n), 0) < 0 || CBufferedFile::Read(fields, 12) != 12) return false;
  count = le::GetI32(fields + 8);
  if (count < 0 || count > kSlots) return false;
  if (count == 0) return true;
  std::uint8_t slot[DETRUN::kSize];
  const std::int64_t at = PageOffset(n) + 48 + static_cast<std::int64_t>(first ? 0 : count - 1) * 6;
  if (CBufferedFile::Seek(at, 0) < 0 || CBufferedFile::Read(slot, 6) != 6) return false;
  run.start = le::GetI32(slot);
  run.length = slot[4];
  run.value = slot[5];
  return true;
}

bool CDetFile::KeepsPageOrder(std::int32_t n, const DETPAGE& page, std::string& reason) {
  if (page.runs.empty()) return true;
  std::int32_t count = 0;
  DETRUN run;
  for (std::int32_t m = n - 1; m >= 0; --m) {
    if (!PeekBoundaryRun(m, false, count, run)) {
      reason = plat::FormatText(Text(kMsgRunCount).c_str(), m, count);
      return false;
    }
    if (count == 0) continue;
    if (run.End() > page.runs.front().start) {
      reason = plat::FormatText(Text(kMsgPageOverlap).c_str(), n, m);
      return false;
    }
    break;
  }
  for (std::int32_t m = n + 1; m < header_.pageCount; ++m) {
    if (!PeekBoundaryRun(m, true, count, run)) {
      reason = plat::FormatText(Text(kMsgRunCount).c_str(), m, count);
      return false;
    }
    if (count == 0) continue;
    if (page.runs.back().End() > run.start) {
      reason = plat::FormatText(Text(kMsgPageOverlap).c_str(), m, n);
      return false;
    }
    break;
  }
  return true;
}

std::int64_t CDetFile::GetLength() {
  return valid_ ? header_.length : 0;
}

std::int64_t CDetFile::Seek(std::int64_t position, int origin) {
  if (!valid_) return -1;
  const std::int64_t length = header_.length;
  constexpr std::int64_t kFar = std::int64_t{1} << 40;  // keeps the sums below from overflowing
  position = std::clamp(position, -kFar, kFar);
  std::int64_t target = position;
  if (origin == 1) target = detPosition_ + position;
  if (origin == 2) target = length - position;
  detPosition_ = std::clamp<std::int64_t>(target, 0, length);
  return detPosition_;
}

// ---------------------------------------------------------------------------------------
// Pages and directories

const DETPAGE* CDetFile::PeekPage(std::int32_t n) {
  if (n < 0 || n >= header_.pageCount) return nullptr;
  for (CachedPage& slot : pages_) {
    if (slot.index == n) {
      slot.used = ++useClock_;
      return &slot.page;
    }
  }
  DETPAGE page;
  if (!ReadPage(n, page)) return nullptr;
  // The order across pages too.
  std::string reason;
  if (!inWrite_ && !KeepsPageOrder(n, page, reason)) {
    ReportDamage(reason);
    return nullptr;
  }
  CachedPage* victim = &pages_[0];
  for (CachedPage& slot : pages_) {
    if (slot.index < 0) {
      victim = &slot;
      break;
    }
    if (slot.used < victim->used) victim = &slot;
  }
  victim->index = n;
  victim->used = ++useClock_;
  victim->page = std::move(page);
  return &victim->page;
}

bool CDetFile::ReadPage(std::int32_t n, DETPAGE& page) {
  const auto size = static_cast<std::int32_t>(DETPAGE::kSize);
  if (CBufferedFile::Seek(PageOffset(n), 0) < 0) return false;
  const std::int32_t got = CBufferedFile::Read(io_.data(), size);
  if (got < 0) return false;  // the base has reported it
  if (got != size) {
    ReportDamage(plat::FormatText(Text(kMsgPageCut).c_str(), n));
    return false;
  }
  if (!DETPAGE::Decode(io_.data(), page)) {
    ReportDamage(plat::FormatText(Text(kMsgRunCount).c_str(), n, le::GetI32(io_.data() + 8)));
    return false;
  }
  // Runs must lie inside the file, in order and without overlaps.
  bool sound = true;
  for (std::size_t i = 0; sound && i < page.runs.size(); ++i) {
    const DETRUN& run = page.runs[i];
    sound = run.start >= 0 && run.End() <= header_.length &&
            (i + 1 == page.runs.size() || run.End() <= page.runs[i + 1].start);
  }
  if (!sound) {
    ReportDamage(plat::FormatText(Text(kMsgRunsDisordered).c_str(), n));
    return false;
  }
  return true;
}

bool CDetFile::LoadPage(std::int32_t n, DETPAGE& out) {
  const DETPAGE* page = PeekPage(n);
  if (!page) return false;
  out = *page;
  return true;
}

bool CDetFile::WritePageBytes(std::int32_t n, const DETPAGE& page) {
  page.Encode(io_.data());
  const auto size = static_cast<std::int32_t>(DETPAGE::kSize);
  if (CBufferedFile::Seek(PageOffset(n), 0) < 0) return false;
  const std::int32_t put = CBufferedFile::Write(io_.data(), size);
  if (put > 0) ++stores_;
  // A short write is no success; a command that watches its writes says it once itself.
  if (put >= 0 && put != size && !plat::WriteFailuresSaidByCaller()) ReportError(kMsgWrite);
  if (put != size) return false;
  // The cached copy follows what is now on disk.
  for (CachedPage& slot : pages_) {
    if (slot.index == n) {
      slot.page = page;
      slot.used = ++useClock_;
    }
  }
  return true;
}

const DETDIRECTORY* CDetFile::LoadDirectory(std::int32_t group) {
  if (directoryGroup_ == group) return &directory_;
  std::uint8_t bytes[DETDIRECTORY::kSize];
  const auto size = static_cast<std::int32_t>(sizeof bytes);
  if (CBufferedFile::Seek(DirectoryOffset(group), 0) < 0) return nullptr;
  const std::int32_t got = CBufferedFile::Read(bytes, size);
  if (got < 0) return nullptr;
  const DETDIRECTORY dir = DETDIRECTORY::Decode(bytes);
  // An append that stopped before the header was rewritten may leave the group counting
  // one page more than the header; fewer pages than the header counts is damage.
  const std::int32_t expected = std::min(kPagesPerGroup, header_.pageCount - group * kPagesPerGroup);
  if (got != size || dir.count < expected || dir.count > kPagesPerGroup) {
    ReportDamage(plat::FormatText(Text(kMsgDirectory).c_str(), group, static_cast<int>(dir.count)));
    return nullptr;
  }
  directory_ = dir;
  directoryGroup_ = group;
  return &directory_;
}

bool CDetFile::StoreDirectory(std::int32_t group, const DETDIRECTORY& dir) {
  std::uint8_t bytes[DETDIRECTORY::kSize];
  dir.Encode(bytes);
  const auto size = static_cast<std::int32_t>(sizeof bytes);
  // A directory written again as it stands changes nothing (a write of runs that leaves every
  // page's first position where it was).
  bool same = false;
  if (directoryGroup_ == group) {
    std::uint8_t stored[DETDIRECTORY::kSize];
    directory_.Encode(stored);
    same = std::memcmp(stored, bytes, sizeof bytes) == 0;
    directoryGroup_ = -1;
  }
  if (CBufferedFile::Seek(DirectoryOffset(group), 0) < 0) return false;
  const std::int32_t put = CBufferedFile::Write(bytes, size);
  if (put > 0 && !same) ++stores_;
  if (put >= 0 && put != size && !plat::WriteFailuresSaidByCaller()) ReportError(kMsgWrite);
  if (put != size) return false;
  directory_ = dir;
  directoryGroup_ = group;
  findValid_ = false;
  return true;
}

bool CDetFile::PageFirst(std::int32_t n, std::int32_t& first) {
  const DETDIRECTORY* dir = LoadDirectory(n / kPagesPerGroup);
  if (!dir) return false;
  first = dir->first[static_cast<std::size_t>(n % kPagesPerGroup)];
  return true;
}

// A new empty page at the end; its first position is where the next bytes will go.
bool CDetFile::AppendPage() {
  const std::int32_t n = header_.pageCount;
  if (n == std::numeric_limits<std::int32_t>::max()) return false;
  const std::int32_t group = n / kPagesPerGroup;
  const int slot = n % kPagesPerGroup;
  DETDIRECTORY dir;  // a page opening a new group starts a zeroed directory
  if (slot != 0) {
    const DETDIRECTORY* stored = LoadDirectory(group);
    if (!stored) return false;
    dir = *stored;
  }
  const std::int32_t first = I32(std::max<std::int64_t>(header_.length, detPosition_));
  dir.first[static_cast<std::size_t>(slot)] = first;
  dir.count = static_cast<std::int16_t>(slot + 1);
  DETPAGE page;
  page.first = first;
  page.end = first;
  if (!StoreDirectory(group, dir) || !WritePageBytes(n, page)) return false;
  header_.pageCount = n + 1;
  findValid_ = false;
  return true;
}

// Writes a page, its end position (end of its last run) and its directory entry.
bool CDetFile::StorePage(std::int32_t n, DETPAGE& page) {
  while (header_.pageCount <= n) {
    if (!AppendPage()) return false;
  }
  if (!page.runs.empty()) page.end = I32(page.runs.back().End());
  if (n == 0) page.first = 0;
  const std::int32_t group = n / kPagesPerGroup;
  const DETDIRECTORY* stored = LoadDirectory(group);
  if (!stored) return false;
  DETDIRECTORY dir = *stored;
  dir.first[static_cast<std::size_t>(n % kPagesPerGroup)] = page.first;
  if (!StoreDirectory(group, dir) || !WritePageBytes(n, page)) return false;
  findValid_ = false;
  return true;
}

// The page with the greatest first position not above the position (the highest such
// page when several share it; page 0 when none), searched group by group.
bool CDetFile::FindPage(std::int64_t position, std::int32_t& page) {
  const std::int32_t count = header_.pageCount;
  page = 0;
  if (count <= 0) return true;
  if (findValid_ && position >= findLo_ && position < findHi_) {
    page = findPage_;
    return true;
  }
  std::int64_t lo = std::numeric_limits<std::int64_t>::min();
  std::int64_t hi = std::numeric_limits<std::int64_t>::max();
  const std::int32_t groups = (count + kPagesPerGroup - 1) / kPagesPerGroup;
  for (std::int32_t g = 0; g < groups; ++g) {
    const DETDIRECTORY* dir = LoadDirectory(g);
    if (!dir) return false;
    const int entries = std::min(kPagesPerGroup, count - g * kPagesPerGroup);
    int a = 0;
    int b = entries;
    while (a < b) {
      const int mid = (a + b) / 2;
      if (dir->first[static_cast<std::size_t>(mid)] <= position) {
        a = mid + 1;
      } else {
        b = mid;
      }
    }
    if (a > 0) {
      page = g * kPagesPerGroup + a - 1;
      lo = dir->first[static_cast<std::size_t>(a - 1)];
    }
    if (a < entries) {
      hi = dir->first[static_cast<std::size_t>(a)];
      break;
    }
  }
  findValid_ = true;
  findPage_ = page;
  findLo_ = lo;
  findHi_ = hi;
  return true;
}

// Index of the last run starting at or before the position, -1 when none.
int CDetFile::FindRun(const DETPAGE& page, std::int64_t position) {
  auto it = std::upper_bound(page.runs.begin(), page.runs.end(), position,
                             [](std::int64_t p, const DETRUN& run) { return p < run.start; });
  return static_cast<int>(it - page.runs.begin()) - 1;
}

// Index of the first run starting at or after the position.
int CDetFile::LowerBound(const DETPAGE& page, std::int64_t position) {
  auto it = std::lower_bound(page.runs.begin(), page.runs.end(), position,
                             [](const DETRUN& run, std::int64_t p) { return run.start < p; });
  return static_cast<int>(it - page.runs.begin());
}

// The page that holds the last run starting at or before the position, and that run
// (-1 when no run starts there or before). The search starts at the page the directory
// names; since a page's runs may begin before or after its first position, it steps back
// while the page has no run at or before the position and forward while the next page
// (past empty ones) has one.
bool CDetFile::LocateRun(std::int64_t position, std::int32_t& page, int& run) {
  std::int32_t k = 0;
  if (header_.pageCount <= 0 || !FindPage(position, k)) return false;
  const DETPAGE* p = PeekPage(k);
  if (!p) return false;
  while (k > 0 && (p->runs.empty() || p->runs.front().start > position)) {
    p = PeekPage(--k);
    if (!p) return false;
  }
  for (;;) {
    std::int32_t j = k + 1;
    const DETPAGE* next = nullptr;
    for (; j < header_.pageCount; ++j) {
      next = PeekPage(j);
      if (!next) return false;
      if (!next->runs.empty()) break;
    }
    if (j >= header_.pageCount || next->runs.front().start > position) break;
    k = j;
  }
  p = PeekPage(k);
  if (!p) return false;
  page = k;
  run = FindRun(*p, position);
  return true;
}

// ---------------------------------------------------------------------------------------
// Runs

// Equal non-zero bytes make a run of at most 255; zero bytes only move the next run's
// start. The run in progress at the end of the bytes, which always includes the last
// byte, is stored even when it is 0. When the free slots run out, stops after the run that
// filled the last one.
CDetFile::EncodeResult CDetFile::EncodeRuns(const std::uint8_t* bytes, std::int64_t count, std::int64_t start,
                                            std::int64_t freeSlots, std::vector<DETRUN>& out) {
  EncodeResult result;
  if (count <= 0) return result;
  if (freeSlots <= 0) {
    result.remain = true;
    return result;
  }
  std::int64_t used = 0;
  bool open = false;
  DETRUN run;
  for (std::int64_t i = 0; i < count; ++i) {
    const std::uint8_t b = bytes[i];
    if (open && b == run.value && run.length < 255) {
      ++run.length;
      continue;
    }
    if (open) {
      out.push_back(run);
      open = false;
      if (++used == freeSlots) {
        result.consumed = i;
        result.remain = true;
        return result;
      }
    }
    if (b != 0) {
      run = DETRUN{I32(start + i), 1, b};
      open = true;
    }
  }
  if (!open) run = DETRUN{I32(start + count - 1), 1, 0};
  out.push_back(run);
  result.consumed = count;
  return result;
}

// Puts the values of the page's runs from fromRun on into out (which holds positions
// start .. end - 1 and was zeroed). reached grows to where the covered part ends. Answers
// true once a run at or beyond the end shows that the range is complete.
bool CDetFile::DecodeRuns(const DETPAGE& page, int fromRun, std::int64_t start, std::int64_t end,
                          std::uint8_t* out, std::int64_t& reached) {
  for (std::size_t i = static_cast<std::size_t>(std::max(fromRun, 0)); i < page.runs.size(); ++i) {
    const DETRUN& run = page.runs[i];
    if (run.start >= end) return true;
    const std::int64_t lo = std::max<std::int64_t>(run.start, start);
    const std::int64_t hi = std::min(run.End(), end);
    if (hi > lo) std::memset(out + (lo - start), run.value, static_cast<std::size_t>(hi - lo));
    reached = std::max(reached, hi);
  }
  return false;
}

// Page n is full: its upper half (run count / 2) becomes a new page n + 1, every later
// page moves up by one, and the file gains a page at the end.
bool CDetFile::SplitPage(std::int32_t n) {
  DETPAGE lower;
  if (!LoadPage(n, lower)) return false;
  const std::int32_t oldCount = header_.pageCount;
  // Every page to be moved is read (and checked) before anything moves: a page refused
  // half-way would leave the file with one page twice and another lost.
  for (std::int32_t m = n + 1; m < oldCount; ++m) {
    if (!PeekPage(m)) return false;
  }
  if (!AppendPage()) return false;
  for (std::int32_t m = oldCount - 1; m > n; --m) {
    DETPAGE moved;
    if (!LoadPage(m, moved) || !StorePage(m + 1, moved)) return false;
  }
  const std::size_t upperCount = lower.runs.size() / 2;
  DETPAGE upper;
  upper.runs.assign(lower.runs.end() - static_cast<std::ptrdiff_t>(upperCount), lower.runs.end());
  lower.runs.resize(lower.runs.size() - upperCount);
  upper.first = upper.runs.empty() ? lower.end : upper.runs.front().start;
  upper.end = upper.first;
  return StorePage(n + 1, upper) && StorePage(n, lower);
}

// Spreads the runs kept on firstPage and the runs of lastPage from end on evenly over the
// pages firstPage .. lastPage (the last one takes the remainder); the runs between them are
// dropped. Each page's first position becomes the start of its first run.
bool CDetFile::RedistributeRuns(std::int32_t firstPage, std::vector<DETRUN> kept, std::int32_t lastPage,
                                std::int64_t end) {
  DETPAGE last;
  if (!LoadPage(lastPage, last)) return false;
  const std::size_t keptCount = kept.size();
  std::vector<DETRUN> all = std::move(kept);
  all.insert(all.end(), last.runs.begin() + LowerBound(last, end), last.runs.end());
  const std::size_t pages = static_cast<std::size_t>(lastPage - firstPage) + 1;
  std::vector<std::size_t> counts(pages, all.size() / pages);
  counts.back() = all.size() - counts.front() * (pages - 1);
  if (counts.back() > static_cast<std::size_t>(kSlots)) {
    // More pages than runs, yet more runs than one page holds: the first page takes the
    // runs kept before the range, the last page the runs after it, the pages between are
    // left empty.
    std::fill(counts.begin(), counts.end(), 0);
    counts.front() = keptCount;
    counts.back() = all.size() - keptCount;
  }
  std::size_t at = 0;
  for (std::size_t i = 0; i < pages; ++i) {
    DETPAGE page;
    page.runs.assign(all.begin() + static_cast<std::ptrdiff_t>(at),
                     all.begin() + static_cast<std::ptrdiff_t>(at + counts[i]));
    at += counts[i];
    // An empty page takes the start of the run that follows it.
    page.first = !page.runs.empty() ? page.runs.front().start
                 : at < all.size()  ? all[at].start
                                    : header_.length;
    page.end = page.first;
    if (!StorePage(firstPage + static_cast<std::int32_t>(i), page)) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------
// Read and Write

std::int32_t CDetFile::Read(void* buffer, std::int32_t count) {
  if (!valid_) return -1;
  const std::int64_t start = detPosition_;
  const std::int64_t n = std::min<std::int64_t>(count, header_.length - start);
  if (n <= 0) return 0;
  auto* out = static_cast<std::uint8_t*>(buffer);
  std::memset(out, 0, static_cast<std::size_t>(n));
  const std::int64_t end = start + n;
  std::int64_t reached = start;
  bool complete = false;
  std::int32_t page = 0;
  int run = -1;
  if (LocateRun(start, page, run)) {
    for (;;) {
      const DETPAGE* p = PeekPage(page);
      if (!p) break;
      if (DecodeRuns(*p, run, start, end, out, reached) || ++page >= header_.pageCount) {
        complete = true;
        break;
      }
      run = 0;
    }
  }
  const std::int64_t delivered = complete ? n : reached - start;
  detPosition_ = start + delivered;
  return I32(delivered);
}

std::int32_t CDetFile::Write(const void* buffer, std::int32_t count) {
  if (!valid_) return -1;
  if (damaged_) {
    if (!damageWriteReported_) {
      damageWriteReported_ = true;
      ReportError(kMsgWrite, plat::FormatText(Text(kMsgNotWrittenOver).c_str(), damage_.c_str()));
    }
    return -1;
  }
  if (count <= 0) return 0;
  const auto* data = static_cast<const std::uint8_t*>(buffer);
  const std::int64_t start = detPosition_;
  const std::int64_t length = header_.length;
  const std::int32_t pages = header_.pageCount;
  const std::int64_t n = std::min<std::int64_t>(count, kMaxPosition - start);
  if (n <= 0) {
    ReportError(kMsgWrite);  // the format holds no position beyond int32
    return -1;
  }
  const std::uint64_t storesBefore = stores_;
  bool ok = true;
  if (start < length) ok = WriteInPlace(data, start, std::min(start + n, length));
  if (ok && start + n > length) ok = WriteAppend(data + (length - start), length, start + n - length);
  if ((header_.length != length || header_.pageCount != pages) && !WriteHeader()) ok = false;
  // A write that failed before anything of it reached the file changed no position.
  if (ok || stores_ != storesBefore) writeReach_ = std::max(writeReach_, start + n);
  if (!ok) {
    // What reached the file is read back from it, not trusted from memory.
    DropCaches();
    return -1;
  }
  detPosition_ = start + n;
  return I32(n);
}

// Appends at the length: the last page takes runs up to 1,536, then new pages follow.
bool CDetFile::WriteAppend(const std::uint8_t* data, std::int64_t from, std::int64_t count) {
  // The last page is checked against its neighbours before anything is stored.
  if (header_.pageCount > 0 && !PeekPage(header_.pageCount - 1)) return false;
  WriteScope scope(*this);
  if (header_.pageCount == 0 && !AppendPage()) return false;
  std::int32_t n = header_.pageCount - 1;
  std::int64_t at = from;
  const std::int64_t end = from + count;
  for (;;) {
    DETPAGE page;
    if (!LoadPage(n, page)) return false;
    const auto used = static_cast<std::int64_t>(page.runs.size());
    if (used < kAppendRuns) {
      const EncodeResult r = EncodeRuns(data + (at - from), end - at, at, kAppendRuns - used, page.runs);
      at += r.consumed;
      if (!StorePage(n, page)) return false;
      header_.length = I32(at);
      if (!r.remain) return true;
    }
    if (!AppendPage()) return false;
    n = header_.pageCount - 1;
  }
}

// Replaces positions start .. end - 1 (all inside the file) by data.
bool CDetFile::WriteInPlace(const std::uint8_t* data, std::int64_t start, std::int64_t end) {
  std::int32_t firstPage = 0;
  std::int32_t lastPage = 0;
  int run = -1;
  int endRun = -1;
  if (!LocateRun(start, firstPage, run) || !LocateRun(end, lastPage, endRun)) return false;
  // Every page the write reads or changes, and its neighbours, must be sound before
  // anything is stored, so that a damaged file is refused as it stands.
  const std::int32_t lo = std::min(firstPage, lastPage);
  const std::int32_t hi = std::max(firstPage, lastPage);
  for (std::int32_t m = std::max(0, lo - 2); m <= std::min(header_.pageCount - 1, hi + 3); ++m) {
    std::int32_t first = 0;
    if (!PageFirst(m, first) || (m >= lo - 1 && m <= hi + 2 && !PeekPage(m))) return false;
  }
  WriteScope scope(*this);

  // Left boundary: a run reaching the start from before is cut there; its part from the
  // end of the range on is kept as a run of its own (of length 0 when it ended there).
  std::optional<DETRUN> rest;
  {
    DETPAGE page;
    if (!LoadPage(firstPage, page)) return false;
    if (run >= 0 && page.runs[static_cast<std::size_t>(run)].start < start &&
        page.runs[static_cast<std::size_t>(run)].End() > start) {
      DETRUN& cut = page.runs[static_cast<std::size_t>(run)];
      const std::int64_t oldEnd = cut.End();
      cut.length = static_cast<std::uint8_t>(start - cut.start);
      if (oldEnd >= end) rest = DETRUN{I32(end), static_cast<std::uint8_t>(oldEnd - end), cut.value};
      if (!StorePage(firstPage, page)) return false;
    }
  }
  // Right boundary: a run reaching the end from inside the range starts at the end.
  {
    DETPAGE page;
    if (!LoadPage(lastPage, page)) return false;
    if (endRun >= 0 && page.runs[static_cast<std::size_t>(endRun)].start < end &&
        page.runs[static_cast<std::size_t>(endRun)].End() > end) {
      DETRUN& trimmed = page.runs[static_cast<std::size_t>(endRun)];
      trimmed.length = static_cast<std::uint8_t>(trimmed.End() - end);
      trimmed.start = I32(end);
      if (!StorePage(lastPage, page)) return false;
    }
  }

  std::int64_t at = start;
  std::int32_t splits = 0;
  bool ok = true;
  if (lastPage <= firstPage) {
    DETPAGE page;
    if (!LoadPage(firstPage, page)) return false;
    ok = FillLastPage(data, start, at, end, firstPage, LowerBound(page, start), rest, splits);
  } else {
    // Over several pages: the first page keeps its runs before the range, and it and the
    // pages up to the last one are filled with the data's runs (up to 2,304 slots each or
    // their former count). When the data end on such a page, the runs are spread over the
    // pages from there to the last; otherwise the rest goes onto the last page. A cut run's
    // remainder can only have length 0 here (its run ended where a later page's runs
    // begin), and goes with the runs it stands among.
    bool spread = false;
    int keep = -1;
    for (std::int32_t n = firstPage; ok && !spread && n < lastPage; ++n) {
      DETPAGE page;
      if (!LoadPage(n, page)) return false;
      if (keep < 0) keep = LowerBound(page, start);
      const auto cap = static_cast<std::int64_t>(std::max<std::size_t>(page.runs.size(), kSpreadRuns));
      page.runs.resize(static_cast<std::size_t>(keep));
      const EncodeResult r = EncodeRuns(data + (at - start), end - at, at, cap - keep, page.runs);
      at += r.consumed;
      keep = 0;
      if (!r.remain) {
        spread = true;
        ok = RedistributeRuns(n, std::move(page.runs), lastPage, end);
      } else {
        ok = StorePage(n, page);
      }
    }
    if (ok && !spread) {
      DETPAGE page;
      if (!LoadPage(lastPage, page)) return false;
      ok = FillLastPage(data, start, at, end, lastPage, LowerBound(page, start), std::nullopt, splits);
    }
  }
  return ok && KeepSearchRule(firstPage, lastPage + splits);
}

// The last page of an in-place write: its runs before the range stay in front, its runs
// from the end on stay behind, and the data go between. A page that fills up is split and
// the write goes on in the half that holds the position reached.
bool CDetFile::FillLastPage(const std::uint8_t* data, std::int64_t start, std::int64_t& at, std::int64_t end,
                            std::int32_t n, int before, std::optional<DETRUN> rest, std::int32_t& splits) {
  for (;;) {
    DETPAGE page;
    if (!LoadPage(n, page)) return false;
    before = std::min(before, static_cast<int>(page.runs.size()));
    std::vector<DETRUN> after(page.runs.begin() + std::max(before, LowerBound(page, end)), page.runs.end());
    page.runs.resize(static_cast<std::size_t>(before));
    const auto room =
        static_cast<std::int64_t>(kSlots) - before - static_cast<std::int64_t>(after.size()) - (rest ? 1 : 0);
    const EncodeResult r = EncodeRuns(data + (at - start), end - at, at, room, page.runs);
    at += r.consumed;
    const auto kept = static_cast<int>(page.runs.size());  // runs before the position reached
    // The cut run's remainder fits whenever the data found room; else it waits for a
    // split to make some.
    if (rest && room > 0) {
      page.runs.push_back(*rest);
      rest.reset();
    }
    page.runs.insert(page.runs.end(), after.begin(), after.end());
    if (!StorePage(n, page)) return false;
    if (!r.remain) return true;
    const int lowerCount = static_cast<int>(page.runs.size() - page.runs.size() / 2);
    if (!SplitPage(n)) return false;
    ++splits;
    if (kept >= lowerCount) {
      ++n;
      before = kept - lowerCount;
    } else {
      before = kept;
    }
  }
}

// A reader finds a position's run on the page whose first position is the greatest not
// above it, or on the page before or after that one. Checks that this holds around the
// pages lo .. hi that a write changed, and where it does not, moves the first positions of
// those pages (and of their neighbours) between the end of the runs before and the start
// of their own runs.
bool CDetFile::KeepSearchRule(std::int32_t lo, std::int32_t hi) {
  const std::int32_t count = header_.pageCount;
  struct Span {
    std::int32_t first = 0;
    bool empty = true;
    std::int64_t runStart = 0;
    std::int64_t runEnd = 0;
  };
  const std::int32_t from = std::max(0, lo - 2);
  const std::int32_t to = std::min(count - 1, hi + 3);
  std::vector<Span> spans;
  for (std::int32_t m = from; m <= to; ++m) {
    Span s;
    if (!PageFirst(m, s.first)) return false;
    if (m >= lo - 1 && m <= hi + 2) {
      const DETPAGE* p = PeekPage(m);
      if (!p) return false;
      s.empty = p->runs.empty();
      if (!s.empty) {
        s.runStart = p->runs.front().start;
        s.runEnd = p->runs.back().End();
      }
    }
    spans.push_back(s);
  }
  auto at = [&](std::int32_t m) -> Span& { return spans[static_cast<std::size_t>(m - from)]; };
  bool holds = true;
  for (std::int32_t m = std::max(0, lo - 1); m <= std::min(count - 1, hi + 1); ++m) {
    const Span& s = at(m);
    if (m + 1 < count && m + 1 <= to && s.first > at(m + 1).first) holds = false;
    if (s.empty) continue;
    if (m > 0 && at(m - 1).first > s.runStart) holds = false;
    if (m + 2 < count && m + 2 <= to && s.runEnd > at(m + 2).first) holds = false;
  }
  if (holds) return true;

  const std::int32_t repairFrom = std::max(0, lo - 1);
  const std::int32_t repairTo = std::min(count - 1, hi + 1);
  std::int64_t prevEnd = 0;
  std::int64_t prevFirst = 0;
  for (std::int32_t m = from; m < repairFrom; ++m) {
    prevEnd = std::max(prevEnd, at(m).empty ? 0 : at(m).runEnd);
    prevFirst = at(m).first;
  }
  for (std::int32_t m = repairFrom; m <= repairTo; ++m) {
    std::int64_t nextStart = header_.length;
    for (std::int32_t k = m; k <= std::min(to, hi + 2); ++k) {
      if (!at(k).empty) {
        nextStart = at(k).runStart;
        break;
      }
    }
    const std::int64_t wanted =
        m == 0 ? 0
               : std::min(std::max({static_cast<std::int64_t>(at(m).first), prevEnd, prevFirst}), nextStart);
    if (wanted != at(m).first) {
      DETPAGE page;
      if (!LoadPage(m, page)) return false;
      page.first = I32(wanted);
      if (!StorePage(m, page)) return false;
      at(m).first = I32(wanted);
    }
    prevFirst = at(m).first;
    if (!at(m).empty) prevEnd = std::max(prevEnd, at(m).runEnd);
  }
  return true;
}
