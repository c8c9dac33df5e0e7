#include "storage/BufferedFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/StringTable.h"
#include "platform/UserServices.h"
#include "platform/WriteFailureWatch.h"
#include "storage/PathUtil.h"

int g_showFileErrors = 1;
unsigned g_tempFileCounter = 0;

namespace {

FileFlavor g_fileFlavor = FileFlavor::Sonrest;

constexpr unsigned kMsgOpen = 5165;
constexpr unsigned kMsgClose = 5166;
constexpr unsigned kMsgRead = 5167;
constexpr unsigned kMsgWrite = 5168;
constexpr unsigned kMsgPathReason = 5430;

// Burnlet words its file messages slightly differently and always shows them.
const char* BurnletText(unsigned id) {
  switch (id) {
    case kMsgOpen: return "Couldn't open a file %s.";
    case kMsgClose: return "Error occured while closing file %s.";
    case kMsgRead: return "Error occured while reading file %s.";
    case kMsgWrite: return "Error occured while writing file %s.";
    default: return nullptr;
  }
}

}  // namespace

void SetFileFlavor(FileFlavor flavor) { g_fileFlavor = flavor; }
FileFlavor GetFileFlavor() { return g_fileFlavor; }

CBufferedFile::CBufferedFile() : readAhead_(new std::uint8_t[kReadAheadSize]()) {}

CBufferedFile::~CBufferedFile() {
  if (open_) {
    plat::CloseHandle(handle_);
    open_ = false;
  }
  if (deleteOnClose_ && g_fileFlavor != FileFlavor::Burnlet && !name_.empty() &&
      plat::PathExists(name_)) {
    plat::DeletePath(name_);
  }
}

void CBufferedFile::ReportError(unsigned id) const { ReportError(id, std::string()); }

void CBufferedFile::ReportError(unsigned id, const std::string& reason) const {
  if (quiet_) return;
  const char* burnlet = g_fileFlavor == FileFlavor::Burnlet ? BurnletText(id) : nullptr;
  if (!burnlet && !g_showFileErrors) return;
  const std::string& format = burnlet ? std::string(burnlet) : plat::LoadString(id);
  const std::string shown = PathForText(name_);  // the texts are 8-bit, the name UTF-8
  std::string text = format.find("%s") != std::string::npos
                         ? plat::FormatText(format.c_str(), shown.c_str())
                         : format;
  if (!reason.empty()) text += "\n" + plat::FormatText(plat::LoadString(kMsgPathReason).c_str(), shown.c_str(), reason.c_str());
  plat::UserServices().MessageBox(text, plat::MB_OK | plat::MB_ICONSTOP);
}

std::string CBufferedFile::MakeTempName(const std::string& extension) {
  const std::string dir = plat::TempDirectory();
  std::string path = plat::CreateUniqueTempFile(dir, "rubo", extension, g_tempFileCounter);
  if (path.empty()) {
    const std::string previous = name_;
    name_ = dir + "/rubo*." + extension;
    ReportError(kMsgOpen);
    name_ = previous;
  }
  return path;
}

void CBufferedFile::EmptyReadAhead() {
  raValid_ = false;
  raCount_ = 0;
  raOffset_ = 0;
}

bool CBufferedFile::Reacquire() {
  if (open_) return true;
  plat::FileHandle h = plat::OpenFile(name_, record_, openStyle_ | OF_REOPEN | OF_PROMPT | OF_REGULAR_ONLY);
  if (h == plat::kNoHandle) {
    plat::OpenRecord byName;
    h = plat::OpenFile(name_, byName, openStyle_ | OF_PROMPT | OF_REGULAR_ONLY);
    if (h == plat::kNoHandle) return false;
    record_ = byName;
  }
  handle_ = h;
  open_ = true;
  plat::SeekHandle(handle_, savedHandlePos_, 0);
  return true;
}

void CBufferedFile::ReleaseHandle() {
  if (!open_) return;
  std::int64_t pos = plat::SeekHandle(handle_, 0, 1);
  if (pos >= 0) savedHandlePos_ = pos;
  plat::CloseHandle(handle_);
  handle_ = plat::kNoHandle;
  open_ = false;
}

void CBufferedFile::AcquireHandle() {
  if (bound_) Reacquire();
}

void CBufferedFile::ReleaseIfBetweenAccesses() {
  if (closeBetween_) ReleaseHandle();
}

bool CBufferedFile::SyncHandle() {
  if (handleLead_ == 0) return true;
  if (plat::SeekHandle(handle_, position_, 0) < 0) return false;
  handleLead_ = 0;
  return true;
}

int CBufferedFile::Open(const std::string& path, unsigned style) {
  if (open_) Close();
  plat::OpenRecord record;
  // Every file read, written or created is one of the programs' formats: only a regular
  // file opens, and a named pipe or a device in its place is refused at once instead of
  // being waited on or written into.
  const bool opens = (style & (OF_DELETE | OF_EXIST)) == 0;
  plat::FileHandle h = plat::OpenFile(path, record, opens ? style | OF_REGULAR_ONLY : style);
  openError_ = h == plat::kNoHandle ? record.error : 0;
  if (h == plat::kNoHandle) {
    // The message names the file that failed, not the one bound before.
    std::string previous = name_;
    name_ = path;
    ReportError(kMsgOpen);
    name_ = previous;
    bound_ = false;
    open_ = false;
    ok_ = false;
    EmptyReadAhead();
    return 0;
  }
  if (style & OF_DELETE) return 1;
  record_ = record;
  handle_ = h;
  open_ = true;
  bound_ = true;
  name_ = path;
  ok_ = true;
  openStyle_ = style & ~OF_CREATE;
  position_ = 0;
  handleLead_ = 0;
  savedHandlePos_ = 0;
  EmptyReadAhead();
  GetLength();
  ReleaseIfBetweenAccesses();
  return 1;
}

int CBufferedFile::OpenTemp() {
  const std::string path = MakeTempName("tmp");
  if (path.empty()) return 0;
  return Open(path, OF_CREATE | OF_READWRITE);
}

int CBufferedFile::Close() {
  if (!open_) {
    EmptyReadAhead();
    return bound_ ? 2 : 0;
  }
  // A handle that ran ahead for the read-ahead is reopened at the logical position.
  savedHandlePos_ = position_;
  handleLead_ = 0;
  if (!plat::CloseHandle(handle_)) {
    ReportError(kMsgClose);
    ok_ = false;
    EmptyReadAhead();
    return 0;
  }
  handle_ = plat::kNoHandle;
  open_ = false;
  ok_ = true;
  EmptyReadAhead();
  if (deleteOnClose_ && g_fileFlavor != FileFlavor::Burnlet) {
    if (!name_.empty() && plat::PathExists(name_)) plat::DeletePath(name_);
    name_.clear();
  }
  return 1;
}

int CBufferedFile::Delete() {
  if (name_.empty()) return 1;
  Close();
  plat::OpenRecord record;
  return plat::OpenFile(name_, record, OF_DELETE) != plat::kNoHandle ? 1 : 0;
}

int CBufferedFile::Recreate() {
  if (name_.empty()) return 1;
  Close();
  std::string path = name_;
  return Open(path, openStyle_ | OF_CREATE);
}

void CBufferedFile::FillReadAhead() {
  std::int64_t got = plat::ReadHandle(handle_, readAhead_.get(), kReadAheadSize);
  if (got > 0) {
    raValid_ = true;
    raOffset_ = 0;
    raCount_ = static_cast<int>(got);
    handleLead_ = got;
  }
}

std::int32_t CBufferedFile::Read(void* buffer, std::int32_t count) {
  if (!ok_ || !bound_) return -1;
  if (count <= 0) return 0;
  auto* out = static_cast<std::uint8_t*>(buffer);

  if (!raOn_) {
    // Unbuffered: still reacquires a released handle and keeps the logical position.
    std::int64_t got = -1;
    if (Reacquire() && SyncHandle()) got = plat::ReadHandle(handle_, out, count);
    if (got < 0) {
      ReportError(kMsgRead);
      ok_ = false;
      return -1;
    }
    position_ += got;
    ok_ = true;
    ReleaseIfBetweenAccesses();
    return static_cast<std::int32_t>(got);
  }

  std::int32_t copied = 0;
  if (raValid_) {
    if (raCount_ > count) {
      std::memcpy(out, readAhead_.get() + raOffset_, static_cast<std::size_t>(count));
      raOffset_ += count;
      raCount_ -= count;
      handleLead_ = raCount_;
      position_ += count;
      ok_ = true;
      return count;
    }
    std::memcpy(out, readAhead_.get() + raOffset_, static_cast<std::size_t>(raCount_));
    copied = raCount_;
    EmptyReadAhead();
    // The handle stands right behind the bytes just taken from the buffer.
    position_ += copied;
    handleLead_ = 0;
  }
  const bool usedBuffer = copied > 0;
  const std::int32_t rest = count - copied;
  std::int64_t got = -1;
  if (Reacquire() && SyncHandle()) got = rest > 0 ? plat::ReadHandle(handle_, out + copied, rest) : 0;
  if (got < 0) {
    ReportError(kMsgRead);
    ok_ = false;
    return -1;
  }
  if (!usedBuffer && got == rest) FillReadAhead();
  position_ += got;
  ok_ = true;
  ReleaseIfBetweenAccesses();
  return copied + static_cast<std::int32_t>(got);
}

std::int32_t CBufferedFile::Write(const void* buffer, std::int32_t count) {
  if (!ok_ || !bound_) return -1;
  std::int64_t written = -1;
  // Writes land at the logical position, not where the read-ahead left the handle. A write
  // that cannot start (the file not reopened, the seek refused) is a failed write too: it is
  // noted in the living watches as WriteHandle notes its own failures, so that the command
  // watching its writes says it.
  if (!Reacquire()) {
    plat::NoteWriteFailure(record_.error);
  } else if (!SyncHandle()) {
    plat::NoteWriteFailure(errno);
  } else {
    written = count > 0 ? plat::WriteHandle(handle_, buffer, count) : 0;
  }
  EmptyReadAhead();
  if (written < 0) {
    // A command that watches its writes names its own output and the cause once; the
    // file class then says nothing of its own.
    if (!plat::WriteFailuresSaidByCaller()) ReportError(kMsgWrite);
    ok_ = false;
    return -1;
  }
  position_ += written;
  ok_ = true;
  ReleaseIfBetweenAccesses();
  return static_cast<std::int32_t>(written);
}

std::int64_t CBufferedFile::Seek(std::int64_t offset, int origin) {
  if (!ok_ || !bound_) return -1;
  std::int64_t result = -1;
  if (Reacquire()) {
    if (origin == 1) {
      // Relative to the logical position, wherever the read-ahead left the handle.
      std::int64_t target = position_ + offset;
      result = target < 0 ? -1 : plat::SeekHandle(handle_, target, 0);
    } else {
      result = plat::SeekHandle(handle_, offset, origin == 2 ? 2 : 0);
    }
  }
  EmptyReadAhead();
  if (result < 0) {
    ReportError(kMsgRead);
    ok_ = false;
    return -1;
  }
  handleLead_ = 0;
  position_ = result;
  ok_ = true;
  ReleaseIfBetweenAccesses();
  return result;
}

int CBufferedFile::Truncate(std::int64_t bytes) {
  if (!ok_ || !bound_ || bytes < 0) return 0;
  // A file that cannot be reopened, or whose size cannot be read, is not cut: a failed write,
  // noted as in Write (TruncateHandle notes its own refusal).
  const bool reopened = Reacquire();
  if (!reopened) plat::NoteWriteFailure(record_.error);
  EmptyReadAhead();
  handleLead_ = 0;
  const std::int64_t size = reopened ? plat::HandleSize(handle_) : -1;
  if (reopened && size < 0) plat::NoteWriteFailure(errno);
  if (size >= 0 && size <= bytes) {
    ReleaseIfBetweenAccesses();
    return 1;
  }
  if (size < 0 || !plat::TruncateHandle(handle_, bytes)) {
    if (!plat::WriteFailuresSaidByCaller()) ReportError(kMsgWrite);
    ok_ = false;
    return 0;
  }
  cachedLength_ = bytes;
  position_ = std::min(position_, bytes);
  plat::SeekHandle(handle_, position_, 0);
  ReleaseIfBetweenAccesses();
  return 1;
}

std::int64_t CBufferedFile::GetLength() {
  if (!ok_ || !bound_) return cachedLength_;
  const bool wasOpen = open_;
  if (!Reacquire()) return cachedLength_;
  std::int64_t size = plat::HandleSize(handle_);
  if (size >= 0) cachedLength_ = size;
  if (!wasOpen) ReleaseHandle();
  return cachedLength_;
}

const std::string& CBufferedFile::GetFileName() const { return name_; }

char CBufferedFile::GetKind() const { return 'I'; }

int CBufferedFile::GetUnitSize() const { return 1; }

std::int64_t CBufferedFile::WriteZeros(std::int64_t units) {
  if (units <= 0) return 0;
  static const std::uint8_t zeros[4096] = {};
  const int unitSize = std::max(1, GetUnitSize());
  const std::int64_t perBlock = std::max(1, 4096 / unitSize);
  std::int64_t total = 0;
  while (total < units) {
    const auto ask = static_cast<std::int32_t>(std::min(units - total, perBlock));
    std::int32_t got = Write(zeros, ask);
    if (got > 0) total += got;
    if (got < ask) break;
  }
  return total;
}

int CBufferedFile::SetCloseBetweenAccesses(int on) {
  const int previous = closeBetween_ ? 1 : 0;
  closeBetween_ = on != 0;
  if (bound_) {
    if (closeBetween_ && open_) ReleaseHandle();
    if (!closeBetween_ && !open_) Reacquire();
  }
  return previous;
}

int CBufferedFile::SetReadAhead(int on) {
  const int previous = raOn_ ? 1 : 0;
  raOn_ = on != 0;
  EmptyReadAhead();
  return previous;
}

void CBufferedFile::GetCreationDate(int& year, int& month, int& day, int& hour, int& minute,
                                    int& second) {
  std::int64_t seconds = 0;
  const bool wasOpen = open_;
  bool got = bound_ && Reacquire() && plat::HandleCreationTime(handle_, seconds);
  if (bound_ && !wasOpen) ReleaseHandle();
  if (!got) {
    plat::UserServices().MessageBox("Cannot get file information.", plat::MB_OK | plat::MB_ICONSTOP);
    return;
  }
  // Packed the way the FAT file system stores a time: two-second resolution, years from
  // 1980 (earlier times clamp to 1980-01-01).
  std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  if (tm.tm_year < 80) {
    tm = std::tm{};
    tm.tm_mday = 1;
    tm.tm_year = 80;
  }
  const unsigned date = (static_cast<unsigned>(tm.tm_year - 80) << 9) |
                        (static_cast<unsigned>(tm.tm_mon + 1) << 5) | static_cast<unsigned>(tm.tm_mday);
  const unsigned time = (static_cast<unsigned>(tm.tm_hour) << 11) |
                        (static_cast<unsigned>(tm.tm_min) << 5) | static_cast<unsigned>(tm.tm_sec / 2);
  year = 1980 + static_cast<int>(date >> 9);
  month = static_cast<int>((date >> 5) & 0x0F);
  day = static_cast<int>(date & 0x1F);
  hour = static_cast<int>(time >> 11);
  minute = static_cast<int>((time >> 5) & 0x3F);
  second = 2 * static_cast<int>(time & 0x1F);
}

int CBufferedFile::CloseAndDelete() {
  deleteOnClose_ = true;
  return Close();
}
